#pragma once
// The two Georgian text encodings of the system and the conversion between them.
//
// Legacy encoding: Latin-1 code points that a Georgian-mapped font ("Courier New Ge") draws as
// Georgian letters (0xC0 'À' = ა, ...).  Stored data, labels and messages often use it.
// Unicode: the Georgian block U+10D0..U+10F0.

#include <QString>

namespace zvk {

/// Replaces each legacy-encoded Georgian letter by its Unicode letter; everything else is copied.
QString fnGeoToUnicode(const QString &text);
/// Whether a text holds legacy-encoded Georgian: no Unicode Georgian, and a word (a run without
/// blanks) with at least two legacy letters and no fewer of them than ASCII letters.  Server
/// errors, file paths and texts in other languages with a few accented letters ("é", "Ó") are
/// not legacy texts.
bool isLegacyGeorgianText(const QString &text);
/// The text with its legacy words (as above) converted to Unicode; everything else as it is.
/// A text that already holds Unicode Georgian is returned unchanged.
QString legacyToUnicodeIfLegacy(const QString &text);

/// Replaces each Unicode Georgian letter (of the 33 modern ones) by its legacy character.
QString fnUnicodeToGeo(const QString &text);

/// Text in the workstation's 8-bit code page (Windows-1252, whose letters 0xC0-0xFF equal
/// Latin-1's); characters it cannot hold become '?'.
QByteArray toAnsi(const QString &text);

/// MD5 (RFC 1321) of the text's 8-bit form as 32 upper-case hexadecimal digits.
QString fnMD5Hex(const QString &text);

/// The stored password digest of a user: fnMD5Hex(upper(trim(name)) + ":" + upper(trim(password))).
/// Upper-casing touches ASCII letters only, so legacy-encoded letters keep their identity.
QString passwordDigest(const QString &userName, const QString &password);

/// Upper-cases ASCII letters only (a-z); every other character is kept.
QString asciiUpper(const QString &text);

} // namespace zvk
