/*
 * Holds the eleven generation kinds in one table, built on first use, and turns a kind index into
 * SQL text: the list of dates, the families of one date and, for kinds 6 to 10, their members. All
 * statements share areaCondition, so the families filter and the members filter select the same
 * rows. reportNameFor and legacyColumnsOf pick the print template and the legacy-encoded columns
 * for the loaded rows. Any index outside 0..10 is treated as kind 2, which has no table and yields
 * empty statements.
 */
#include "GenerationKinds.h"

#include <QDateTime>
#include <QList>

namespace zvk::family {

namespace {

// Each entry gives the index, caption, family table, members table and date column. The index
// equals the entry's list position, which generationKind relies on when it reads the list by
// position. Only kind 4 reads its date from GEN_DATE; every other kind uses [DATE].
QList<GenerationKind> makeKinds()
{
    const QString date = QStringLiteral("[DATE]");
    return {
        {0, QStringLiteral("0. პირველადი გენერაცია"), QStringLiteral("PRINTEDAPPLICATIONS"), QString(), date},
        {1, QStringLiteral("1. განმეორებითი გენერაცია"), QStringLiteral("PRINTEDAPPLICATIONS2"), QString(), date},
        {2, QStringLiteral("2. 2 წლიანები"), QString(), QString(), date},
        {3, QStringLiteral("3. კონტროლის გენერაცია"), QStringLiteral("PRINTEDCONTROL"), QString(), date},
        {4, QStringLiteral("4. სოციალურად დაუცველი ოჯახების მონაცემთა ერთიან ბაზაში რეგისტრირებული ოჯახების "
                           "სია, რომელთა სარეიტინგო ქულა არ აღემატება 57000"),
         QStringLiteral("PRINTED_FOR_GOVERNMENTS_MONEY"), QString(), QStringLiteral("GEN_DATE")},
        {5, QStringLiteral("5. v2 განაცხადების გენერაცია"), QStringLiteral("PRINTEDAPPLICATIONS_V2"), QString(), date},
        {6, QStringLiteral("6. v3 განაცხადების გენერაცია"), QStringLiteral("PRINTEDAPPLICATIONS_V3"),
         QStringLiteral("PRINTEDAPPLICATIONS_V3_FAMILY_MEMBERS"), date},
        {7, QStringLiteral("7. ახალი კონტროლის გენერაცია"), QStringLiteral("PRINTEDCONTROL_V2"),
         QStringLiteral("PRINTEDCONTROL_V2_FAMILY_MEMBERS"), date},
        {8, QStringLiteral("8. 4 წლიანების გენერაცია"), QStringLiteral("PRINTED_4_YEARS"),
         QStringLiteral("PRINTED_4_YEARS_FAMILY_MEMBERS"), date},
        {9, QStringLiteral("9. წევრის ცვლილება"), QStringLiteral("PRINTED_CHANGE_PERSON"),
         QStringLiteral("PRINTED_CHANGE_PERSON_FAMILY_MEMBERS"), date},
        {10, QStringLiteral("10. NEW"), QStringLiteral("PRINTED_NEW_201503"),
         QStringLiteral("PRINTED_NEW_201503_FAMILY_MEMBERS"), date},
    };
}

const QList<GenerationKind> &kinds()
{
    // A function-local static is built once, on the first call, and the returned reference stays
    // valid for the rest of the program.
    static const QList<GenerationKind> k = makeKinds();
    return k;
}

/// The area condition of a kind's rows (alias prefix included), with `area` standing for the
/// area: a literal number in the dates statement, :REGION_ID in the others.
QString areaCondition(int kind, const QString &area, const QString &p, bool forFamilies)
{
    // Example: kind 3 with area "7" and prefix "P." gives "(P.DISTRICT_ID = 7 or P.DISTRICT_ID /
    // 100 = 7) and P.ETAPI > 35".
    switch (kind) {
    case 0:
    case 1:
    case 4:
        return QStringLiteral("(%1REGION_ID = %2 or %1REGION_ID / 100 = %2)").arg(p, area);
    case 3:
        return QStringLiteral("(%1DISTRICT_ID = %2 or %1DISTRICT_ID / 100 = %2) and %1ETAPI > 35").arg(p, area);
    case 5:
    case 6:
        // The dates of kinds 5 and 6 have no "all areas" case; their families do.
        if (!forFamilies)
            return QStringLiteral("(%1REGION_ID = %2 or %1DIST = %2)").arg(p, area);
        return QStringLiteral("(%1REGION_ID = %2 or %1DIST = %2 or %2 = 0)").arg(p, area);
    // Kinds 7 to 10 take this form. With area 0 the last term is true and every row qualifies;
    // this holds for the dates statement too, e.g. "(REGION_ID = 0 or DIST = 0 or 0 = 0)".
    default:
        return QStringLiteral("(%1REGION_ID = %2 or %1DIST = %2 or %2 = 0)").arg(p, area);
    }
}

} // namespace

const GenerationKind &generationKind(int index)
{
    // A negative or too-large index falls back to kind 2 instead of failing, so the caller gets
    // empty statements and no template.
    if (index < 0 || index >= kinds().size())
        return kinds().at(kKindTwoYears);
    return kinds().at(index);
}

QStringList generationKindCaptions()
{
    // Captions come in index order, so a selector's item position equals the kind index.
    QStringList out;
    for (const GenerationKind &k : kinds())
        out.append(k.caption);
    return out;
}

// Kind 2 is the only kind without a family table; only kinds 6 to 10 have a members table.
bool kindHasSource(int kind) { return !generationKind(kind).table.isEmpty(); }
bool kindHasMembers(int kind) { return !generationKind(kind).membersTable.isEmpty(); }

QString datesStatement(int kind, int areaId)
{
    const GenerationKind &k = generationKind(kind);
    if (k.table.isEmpty())
        return QString();
    // The control generation's dates are read with locks, every other list without.
    const QString hint = kind == 3 ? QString() : QStringLiteral(" with (nolock)");
    // The area is written into the text as a literal number, not bound as a parameter. Example:
    // kind 0, area 12 gives "select distinct [DATE] as GEN_DATE from PRINTEDAPPLICATIONS with
    // (nolock) where (REGION_ID = 12 or REGION_ID / 100 = 12) order by GEN_DATE desc".
    return QStringLiteral("select distinct %1 as GEN_DATE from %2%3 where %4 order by GEN_DATE desc")
        .arg(k.dateColumn, k.table, hint, areaCondition(kind, QString::number(areaId), QString(), false));
}

QString familiesStatement(int kind)
{
    const GenerationKind &k = generationKind(kind);
    if (k.table.isEmpty())
        return QString();
    // :REGION_ID stays a named parameter for the caller to bind, together with :GEN_DATE.
    const QString area = QStringLiteral(":REGION_ID");
    switch (kind) {
    // The control kind joins DEPTS to supply REGION_NAME, the region field its template prints,
    // and prefixes the area condition with P.
    case 3:
        return QStringLiteral("select D.DESCRIP as REGION_NAME, P.* from PRINTEDCONTROL P with (nolock) "
                              "inner join DEPTS D with (nolock) on P.REGION = D.DEPT_ID "
                              "where %1 and P.[DATE] = :GEN_DATE order by P.DISTRICT_ID, P.ZIP_CODE")
            .arg(areaCondition(kind, area, QStringLiteral("P."), true));
    // Kind 4 compares its own GEN_DATE column and uses its own address ordering.
    case 4:
        return QStringLiteral("select * from PRINTED_FOR_GOVERNMENTS_MONEY with (nolock) where %1 and [GEN_DATE] = :GEN_DATE "
                              "order by REGION_ID, CITY, ADDRESS, ADDRESS_NO, HOME_1, GOVERNMENT, VILLAGE")
            .arg(areaCondition(kind, area, QString(), true));
    default:
        // Kinds 0, 1 and 5 to 10 share this form. Kind 10 is also ordered by ADDR within each
        // ZIP_CODE.
        return QStringLiteral("select * from %1 with (nolock) where %2 and [DATE] = :GEN_DATE order by %3")
            .arg(k.table, areaCondition(kind, area, QString(), true),
                 kind == 10 ? QStringLiteral("ZIP_CODE, ADDR") : QStringLiteral("ZIP_CODE"));
    }
}

QString membersStatement(int kind)
{
    const GenerationKind &k = generationKind(kind);
    if (k.membersTable.isEmpty())
        return QString();
    // The subquery repeats the families filter with prefix F., so the members belong exactly to
    // the families familiesStatement(kind) returns. They are read in one statement, and ordering
    // by REC_ID keeps each family's members together.
    return QStringLiteral("select M.* from %1 M with (nolock) where M.REC_ID in "
                          "(select F.REC_ID from %2 F with (nolock) where %3 and F.[DATE] = :GEN_DATE) "
                          "order by M.REC_ID, M.ITEM_NO")
        .arg(k.membersTable, k.table, areaCondition(kind, QStringLiteral(":REGION_ID"), QStringLiteral("F."), true));
}

QString reportNameFor(int kind, const QDateTime &generationDate)
{
    // An invalid date becomes 1899-12-30, which is before both thresholds, so it takes the oldest
    // template of a dated kind. Only the calendar day is compared: a kind 6 date on the
    // october2013 day itself, at any hour, gives frxGenV3_NEW.
    const QDate d = generationDate.isValid() ? generationDate.date() : QDate(1899, 12, 30);
    const QDate october2013(2013, 10, 1);
    const QDate may2015(2015, 5, 26);
    switch (kind) {
    case 0:
    case 1: return QStringLiteral("frxGenerations");
    case 3: return QStringLiteral("frxControlGen");
    case 4: return QStringLiteral("frxGovGens1");
    case 5: return QStringLiteral("frxNewGen");
    case 6:
        if (d < october2013)
            return QStringLiteral("frxGenV3");
        return d < may2015 ? QStringLiteral("frxGenV3_NEW") : QStringLiteral("frxGenV3_20150520");
    case 7: return d < october2013 ? QStringLiteral("frxControlV2") : QStringLiteral("frxControlV2_NEW");
    case 8: return d < october2013 ? QStringLiteral("frx4Years") : QStringLiteral("frx4Years_NEW");
    case 9: return QStringLiteral("frxChangePerson");
    case 10: return QStringLiteral("frxNEW_Gen201503");
    default: return QString();
    }
}

QStringList legacyColumnsOf(int kind)
{
    // Only kinds 0, 1, 3 and 4 report legacy-encoded columns; their templates also use LatinKeyed
    // column headings.
    switch (kind) {
    case 0:
    case 1:
        return {"ADDR", "FAMILY_OWNER", "FAMEMBERS", "REGION", "DISTRICT"};
    case 3:
        return {"REGION_NAME", "CONTROL_REASONS", "FULL_ADDRESS", "FO_OLD_FO", "FAMILY_MEMBERS", "FULL_NAME", "DISTRICT"};
    case 4:
        return {"REGION_NAME", "CITY", "ADDRESS", "GOVERNMENT", "VILLAGE", "FULL_ADDRESS", "FO_NAME", "DISTRICT"};
    default:
        return {};
    }
}

} // namespace zvk::family
