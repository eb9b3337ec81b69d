#include "GeoText.h"

#include <QCryptographicHash>
#include <algorithm>
#include <array>

namespace zvk {

namespace {

// Legacy code point -> Unicode letter, the 33 letters of the modern alphabet.
constexpr std::pair<char16_t, char16_t> kLetters[] = {
    {0xC0, 0x10D0}, {0xC1, 0x10D1}, {0xC2, 0x10D2}, {0xC3, 0x10D3}, {0xC4, 0x10D4}, {0xC5, 0x10D5},
    {0xC6, 0x10D6}, {0xC8, 0x10D7}, {0xC9, 0x10D8}, {0xCA, 0x10D9}, {0xCB, 0x10DA}, {0xCC, 0x10DB},
    {0xCD, 0x10DC}, {0xCF, 0x10DD}, {0xD0, 0x10DE}, {0xD1, 0x10DF}, {0xD2, 0x10E0}, {0xD3, 0x10E1},
    {0xD4, 0x10E2}, {0xD6, 0x10E3}, {0xD7, 0x10E4}, {0xD8, 0x10E5}, {0xD9, 0x10E6}, {0xDA, 0x10E7},
    {0xDB, 0x10E8}, {0xDC, 0x10E9}, {0xDD, 0x10EA}, {0xDE, 0x10EB}, {0xDF, 0x10EC}, {0xE0, 0x10ED},
    {0xE1, 0x10EE}, {0xE3, 0x10EF}, {0xE4, 0x10F0},
};

struct Tables {
    std::array<char16_t, 256> toUnicode{};   // indexed by legacy code point
    std::array<char16_t, 0x21> toLegacy{};   // indexed by Unicode - 0x10D0
    Tables()
    {
        for (int i = 0; i < 256; ++i)
            toUnicode[i] = char16_t(i);
        for (auto [legacy, uni] : kLetters) {
            toUnicode[legacy] = uni;
            toLegacy[uni - 0x10D0] = legacy;
        }
    }
};

const Tables &tables()
{
    static const Tables t;
    return t;
}

} // namespace

QString fnGeoToUnicode(const QString &text)
{
    const auto &t = tables();
    QString out(text);
    for (QChar &c : out)
        if (c.unicode() < 256)
            c = QChar(t.toUnicode[c.unicode()]);
    return out;
}

QString fnUnicodeToGeo(const QString &text)
{
    const auto &t = tables();
    QString out(text);
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        if (u >= 0x10D0 && u <= 0x10F0 && t.toLegacy[u - 0x10D0] != 0)
            c = QChar(t.toLegacy[u - 0x10D0]);
    }
    return out;
}

QByteArray toAnsi(const QString &text)
{
    // Windows-1252 differs from Latin-1 only in 0x80-0x9F; those characters never occur in
    // names and passwords, so Latin-1 with '?' for the rest is the same result.
    QByteArray out;
    out.reserve(text.size());
    for (QChar c : text)
        out.append(c.unicode() < 256 ? char(c.unicode()) : '?');
    return out;
}

QString fnMD5Hex(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(toAnsi(text), QCryptographicHash::Md5).toHex().toUpper());
}

QString asciiUpper(const QString &text)
{
    QString out(text);
    for (QChar &c : out)
        if (c.unicode() >= 'a' && c.unicode() <= 'z')
            c = QChar(c.unicode() - 32);
    return out;
}

QString passwordDigest(const QString &userName, const QString &password)
{
    return fnMD5Hex(asciiUpper(userName.trimmed()) + u':' + asciiUpper(password.trimmed())).trimmed();
}

namespace {

bool hasUnicodeGeorgian(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() >= 0x10A0 && c.unicode() <= 0x10FF)
            return true;
    return false;
}

// A word (a run without blanks) in the legacy encoding: at least two legacy letters and no
// fewer of them than ASCII letters.
bool isLegacyWord(QStringView word)
{
    int legacy = 0, ascii = 0;
    for (QChar c : word) {
        const char16_t u = c.unicode();
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z'))
            ++ascii;
        else if (u >= 0x80 && u <= 0xFF && fnGeoToUnicode(QString(c)) != QString(c))
            ++legacy;
    }
    return legacy >= 2 && legacy >= ascii;
}

} // namespace

bool isLegacyGeorgianText(const QString &text)
{
    if (hasUnicodeGeorgian(text))
        return false;
    int start = -1;
    for (int i = 0; i <= text.size(); ++i) {
        const bool blank = i == text.size() || text.at(i).isSpace();
        if (!blank && start < 0)
            start = i;
        else if (blank && start >= 0) {
            if (isLegacyWord(QStringView(text).mid(start, i - start)))
                return true;
            start = -1;
        }
    }
    return false;
}

namespace {

bool isLegacyLetter(QChar c)
{
    return c.unicode() >= 0xC0 && c.unicode() <= 0xFF && tables().toUnicode[c.unicode()] != c.unicode();
}

// A word that is not legacy as a whole ("FID-ÉÓ", the FID's) in a legacy text: its runs of
// legacy letters between other characters ("ÉÓ") are converted, runs mixing them with other
// letters ("café") stay.
QString convertLegacyRuns(const QString &word)
{
    QString out;
    out.reserve(word.size());
    qsizetype i = 0;
    while (i < word.size()) {
        const bool inRun = word.at(i).isLetter() || isLegacyLetter(word.at(i));
        qsizetype j = i + 1;
        while (j < word.size() && (word.at(j).isLetter() || isLegacyLetter(word.at(j))) == inRun)
            ++j;
        const QString part = word.mid(i, j - i);
        const bool allLegacy = inRun && std::all_of(part.begin(), part.end(), isLegacyLetter);
        out += allLegacy ? fnGeoToUnicode(part) : part;
        i = j;
    }
    return out;
}

} // namespace

QString legacyToUnicodeIfLegacy(const QString &text)
{
    if (!isLegacyGeorgianText(text))
        return text;
    // Word by word: legacy words are converted, server messages, paths and names in other
    // languages around them stay as they are.
    QString out;
    out.reserve(text.size());
    int start = -1;
    for (int i = 0; i <= text.size(); ++i) {
        const bool blank = i == text.size() || text.at(i).isSpace();
        if (!blank && start < 0) {
            start = i;
        } else if (blank) {
            if (start >= 0) {
                const QString word = text.mid(start, i - start);
                out += isLegacyWord(word) ? fnGeoToUnicode(word) : convertLegacyRuns(word);
                start = -1;
            }
            if (i < text.size())
                out += text.at(i);
        }
    }
    return out;
}

} // namespace zvk
