#pragma once
// The non-confirmed applications window's list kinds and statements, and the refusal letter
// of kind 4, without widgets.

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace zvk::odf { class TextDocument; }

namespace zvk::familyinfo {

/// Number of list kinds (items of the kind selector).
inline constexpr int kAppInfoKindCount = 12;
/// The kind whose rows get refusal letters.
inline constexpr int kRefusalKind = 4;
/// Bit of APPLICATIONS_V3_ARC.IS_PRINTED that records a written refusal letter.
inline constexpr int kLetterWrittenBit = 32;

/// The items of the kind selector ("0 ყველა არარეაგირებული", ...).
QStringList appInfoKindCaptions();
/// Kinds 1, 2 and 7 have no list; kind 0 is shown disabled too (searched only at opening).
bool appInfoKindSelectable(int kind);
/// Whether the kind has a statement (every kind but 1, 2 and 7).
bool appInfoKindHasList(int kind);

/// The statement of a kind: its query, then the area condition when the area is not 0, then
/// "and <FID column> = :FID" when `withFid`.  The area is the program's own number, written
/// into the text: a department ID matches the area column; a region ID (below 100) matches
/// the region and its departments (region * 100 + n); kinds 10 and 11 compare DIST for a
/// district (above 19) and REGION_ID for a region.  Empty for kinds without a list.
QString appInfoStatement(int kind, int areaId, bool withFid);

/// Members named in the refusal letter: the family's archived V3 application members in a
/// non-zero state.  Parameter :FID.
QString refusalMembersStatement();
/// Marks the family's archived V3 applications as answered by letter.  Parameter :FID.
QString markLetterStatement();
/// Whether an IS_PRINTED value carries the letter bit (NULL never does).
bool letterWritten(const QVariant &isPrinted);

/// "<folder>/<FID>_letter_yyyy-mm-dd__hh_mm_ss.odt".
QString letterFileName(const QString &folder, const QString &fid, const QDateTime &moment);

struct RefusalMember {
    QString firstName;
    QString lastName;
    QString pid;
    QString stateText;
};

struct RefusalLetter {
    QString fid;
    QString firstName;
    QString lastName;
    QStringList addressParts;  ///< CITY, REGION, GOVERNMENT, ADDRESS, ADDRESS_NO, HOME_1, HOME_2
    QDate docDate;
    QString region;
    QList<RefusalMember> members;
};

/// The agency's own wording of the paragraph on the application (%1 the application date,
/// %2 the branch's region) and of the legal ground: section "General" of the configuration
/// file, keys REFUSAL_LETTER_APPLICATION and REFUSAL_LETTER_LEGAL_GROUND, with a standard
/// wording when they are not set.
QString refusalApplicationText();
QString refusalLegalGroundText();

/// Types the letter: outgoing number, addressee block on the right, the application paragraph,
/// the finding, one hanging-indented line per member, the legal ground and the signature.
void writeRefusalLetter(odf::TextDocument &doc, const RefusalLetter &letter);

} // namespace zvk::familyinfo
