#pragma once
// The generation kinds of the generation printing window and the statements that read them:
// dates of one kind and area, the families of one date, and all members of those families in
// one statement.  Widget-free, so the rules can be checked without a display.

#include <QDate>
#include <QString>
#include <QStringList>

namespace zvk::family {

inline constexpr int kGenKindCount = 11;
/// The kind that has no source: choosing it loads and prints nothing new.
inline constexpr int kKindTwoYears = 2;

struct GenerationKind {
    int index = 0;
    QString caption;          ///< item text of the kind selector (also REP_TITLE)
    QString table;            ///< family rows; empty for kind 2
    QString membersTable;     ///< member rows keyed by the family's REC_ID; empty when none
    QString dateColumn;       ///< "[DATE]" or "GEN_DATE"
};

/// Kind by index 0..10; an out-of-range index gives kind 2 (nothing to load).
const GenerationKind &generationKind(int index);
QStringList generationKindCaptions();
bool kindHasSource(int kind);
bool kindHasMembers(int kind);

/// Distinct generation dates (column GEN_DATE, newest first) of the kind for an area.  The
/// area ID is the program's own number (a tree node's data) and is written in decimal.
/// Empty for kind 2.
QString datesStatement(int kind, int areaId);
/// The families of one date: parameters :REGION_ID (area) and :GEN_DATE.  Empty for kind 2.
QString familiesStatement(int kind);
/// Every member of the families that familiesStatement(kind) returns, ordered by family and
/// item: the same parameters.  Empty for kinds without members.
QString membersStatement(int kind);

/// The report template for a kind and the selected generation date (a date exactly at
/// midnight of a threshold day takes the later template).  Empty for kind 2.
QString reportNameFor(int kind, const QDateTime &generationDate);

/// Columns of a kind's family rows that hold legacy-encoded text.
QStringList legacyColumnsOf(int kind);

} // namespace zvk::family
