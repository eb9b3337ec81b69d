/*
 * Builds the report statements as text and decides which cells are highlighted. Region or
 * department numbers are written into the statement with arg. A private number is added only when
 * withPid is set, as a clause on :PID that the caller binds. Each highlight function receives the
 * name of the field being painted and a RowValue callback that reads other fields of the same row,
 * so a cell can be coloured by another cell's value. The revenue helpers build the exclusion
 * message, read the IT contact from the environment first and then the configuration, and derive
 * the workstation name from the host name.
 */
#include "ReportsLogic.h"

#include "AppConfig.h"
#include "Helpers.h"

#include <QSysInfo>

namespace zvk::reports {

namespace {

QString pidCondition(const QString &column, bool withPid)
{
    // Blanks on both sides keep the clause apart from the text it is appended to. A false withPid
    // adds nothing.
    return withPid ? QStringLiteral(" and (%1 = :PID) ").arg(column) : QString();
}

/// The tolerant comparison of two names: equal within their first (average length - 1)
/// letters.  The count is never negative (T-SQL refuses a negative LEFT length).
QString tolerantDiffers(const QString &registry, const QString &stored)
{
    // Example: names of 7 and 6 letters give (7+6)/2-1 = 5, so five letters are compared. An empty
    // name beside a one-letter name gives (0+1)/2-1 = -1.
    const QString count = QStringLiteral("(LEN(%1) + LEN(%2))/2 - 1").arg(registry, stored);
    // The count expression appears twice in the CASE, once in the test and once as the result.
    const QString guarded = QStringLiteral("CASE WHEN %1 < 0 THEN 0 ELSE %1 END").arg(count);
    // The guarded count fills %3 in both LEFT calls; the result is true when the prefixes differ.
    return QStringLiteral("(LEFT(%1, %3) <> LEFT(%2, %3))").arg(registry, stored, guarded);
}

bool isEmptyValue(const QVariant &v)
{
    // A non-null value whose text is empty also counts as empty.
    return isNullValue(v) || fnVarToStr(v).isEmpty();
}

} // namespace

// ---- payments ----------------------------------------------------------------------------

QString changedTransesSql()
{
    // This covers the whole country with no region or PID filter, and a row qualifies when any one
    // of the four conditions holds.
    return QStringLiteral(
        "SELECT     FID, REGION_ID, ZIP_CODE, DISTRICT, FULL_ADDRESS, LAST_NAME, FIRST_NAME, BIRTH_DATE, PID, MONEY, "
        "TRANS, ACCEPT, VALI, COMMENT, VERSION, DAKAVEBA, SUL_DASAKAVEBELI, DAKAVEBA_PROC FROM SOCIAL_PRC_BANK_NEW AS B "
        "WHERE (MONEY <> TRANS) OR (COMMENT IS NOT NULL) OR (SUL_DASAKAVEBELI <> 0) OR (ACCEPT <> 0)");
}

bool changedTransesHighlight(const QString &field, const RowValue &value)
{
    // Field names are compared upper-cased, so the painter's letter case does not matter.
    const QString f = field.toUpper();
    if (f == u"MONEY" || f == u"TRANS")
        return fnVarToFloat(value(QStringLiteral("TRANS"))) != fnVarToFloat(value(QStringLiteral("MONEY")));
    if (f == u"COMMENT")
        return !isNullValue(value(QStringLiteral("COMMENT")));
    if (f == u"ACCEPT")
        return fnVarToFloat(value(QStringLiteral("ACCEPT"))) != 0;
    // All three withholding cells follow SUL_DASAKAVEBELI alone, not their own values.
    if (f == u"DAKAVEBA" || f == u"SUL_DASAKAVEBELI" || f == u"DAKAVEBA_PROC")
        return fnVarToFloat(value(QStringLiteral("SUL_DASAKAVEBELI"))) != 0;
    return false;
}

// ---- persons -----------------------------------------------------------------------------

QString stoppedPersonsSql(int node, bool withPid)
{
    return QStringLiteral(
               "select P.FID, P.FULL_ADDRESS, D.PID, D.FIRST_NAME,  D.LAST_NAME, D.BIRTH_DATE, BC.*, F.ACTION_TYPE, "
               "D.CHANGE_DATE, J.* from SOCIAL_PRC P inner join SOCIAL_PRC_DETAILS D on D.REC_ID = P.REC_ID "
               "inner join SOCIAL_PRC_PERSONS_BLOCK_CODES BC on BC.CODE=D.CODE "
               "inner join FAMILY_DATA_PERSONS F ON F.FID=P.FID and F.PASS_ID=D.PID "
               "inner join JUST.dbo.VW_JUST_SDB J on J.P_PRIVATE_NUMBER=F.PASS_ID collate Latin1_General_BIN "
               "where (P.REC_VERSION=3) and (D.CODE is not null) and (P.REGION_ID = %1) ")
               .arg(node)
           + pidCondition(QStringLiteral("D.PID"), withPid);
}

bool stoppedPersonsHighlight(const QString &field, const RowValue &value)
{
    // FID is compared case-insensitively and is never red; every other cell follows ACTION_TYPE.
    if (field.compare(QLatin1String("FID"), Qt::CaseInsensitive) == 0)
        return false;
    return isEmptyValue(value(QStringLiteral("ACTION_TYPE")));
}

QString nonComparedPersonsSql(int node, bool withPid)
{
    // The two name tests fill %1 and %2 first, and the region then fills %3, because arg replaces
    // the lowest remaining marker.
    return QStringLiteral(
               "select P.FID, P.PASS_ID, P.FIRST_NAME, P.LAST_NAME, P.BIRTH_DATE, J.P_FIRST, J.P_LAST, "
               "J.P_BIRTH_DATE as BIRTH, P.ACTION_TYPE,  J.P_DEATH_DATE, F.LEGAL_FAMILY_SCORE, F.FULL_ADDRESS, "
               "F.ACTIVE_VISIT_DATE, CASE WHEN ISNULL(P_DEATH_STATUS, 0) <> 0 THEN N'გარდაცვალება' else '' END as "
               "CONDITION_DESCRIPTION   from FAMILY_DATA_PERSONS P  inner join FAMILY_DATA F on F.FID=P.FID  "
               "left outer join JUST.dbo.VW_JUST_SDB J on (P.PASS_ID=J.P_PRIVATE_NUMBER )  where (%1 or  %2 or  "
               "(J.P_BIRTH_DATE <> P.BIRTH_DATE) or (ACTION_TYPE is NULL and ISNULL(P_DEATH_STATUS, 0) <> 0) or "
               "(J.P_PRIVATE_NUMBER is NULL))   and F.REGION_ID=%3")
               .arg(tolerantDiffers(QStringLiteral("J.P_FIRST"), QStringLiteral("P.FIRST_NAME")),
                    tolerantDiffers(QStringLiteral("J.P_LAST"), QStringLiteral("P.LAST_NAME")))
               .arg(node)
           + pidCondition(QStringLiteral("P.PASS_ID"), withPid) + QStringLiteral(" order by PASS_ID ");
}

bool nonComparedHighlight(const QString &field, const RowValue &value)
{
    const QString f = field.toUpper();
    // The cell comparison is strict text equality, unlike the tolerant SQL test, so a row chosen
    // for a name can show its name cells uncoloured.
    auto textsDiffer = [&](const char *a, const char *b) {
        return fnVarToStr(value(QString::fromLatin1(a))) != fnVarToStr(value(QString::fromLatin1(b)));
    };
    if (f == u"FIRST_NAME" || f == u"P_FIRST")
        return textsDiffer("FIRST_NAME", "P_FIRST");
    if (f == u"LAST_NAME" || f == u"P_LAST")
        return textsDiffer("LAST_NAME", "P_LAST");
    if (f == u"BIRTH_DATE" || f == u"BIRTH") {
        const QVariant a = value(QStringLiteral("BIRTH_DATE"));
        const QVariant b = value(QStringLiteral("BIRTH"));
        // The cell is red when exactly one date is null, or when both are set and differ.
        return isNullValue(a) != isNullValue(b) || a.toDate() != b.toDate();
    }
    if (f == u"CONDITION_DESCRIPTION" || f == u"P_DEATH_DATE")
        return !isNullValue(value(QStringLiteral("P_DEATH_DATE")));
    return false;
}

QString outOfCountrySql(int node, bool withPid)
{
    // A department matches its region through integer division by 100. For example, node 12 takes
    // REGION_ID 12 and 1205.
    return QStringLiteral("select * from BORDER.dbo.REP_OUT_OF_COUNTRY_PERSONS P where ((P.REGION_ID = %1) or "
                          "(CONVERT(INT, P.REGION_ID/100) = %1)) and (P.OP_DATE < CURRENT_TIMESTAMP - 90) ")
               .arg(node)
           + pidCondition(QStringLiteral("P.PID"), withPid);
}

QString vhlOwnersSql(int node, bool withPid)
{
    // This is the same match as outOfCountrySql, plus a (node = 0) test that lets every row
    // through.
    return QStringLiteral("select * from VHL_OWNERS.dbo.VW_PEOPLE_VHL_OWNERS P where ((P.REGION_ID = %1) or "
                          "(CONVERT(INT, P.REGION_ID/100) = %1) or (%1 = 0))")
               .arg(node)
           + pidCondition(QStringLiteral("P.PERSONAL_NOM"), withPid);
}

// ---- revenue -----------------------------------------------------------------------------

QString revenueExclusionMessage(const QString &pid, const QString &contact)
{
    // The contact follows the fixed text, so an unset contact leaves the message ending in a
    // blank.
    return pid + QStringLiteral(" -  ამ პიროვნებაზე შემოსავლის ინფორმაციის გადამოწმებისთვის დაუკავშირდით IT დეპარტამენტს ")
           + contact;
}

QString itContact()
{
    // A non-empty environment value wins, and an empty one falls through to the configuration.
    const QString env = qEnvironmentVariable("ZVK_IT_CONTACT");
    if (!env.isEmpty())
        return env;
    return AppConfig::current().value(QStringLiteral("IT_CONTACT"));
}

QString computerNameOf(const QString &hostName)
{
    // A fully qualified host name contributes its first label, as a computer name would.
    const QString name = hostName.section(QLatin1Char('.'), 0, 0);
    // Example: host reception-computer.local gives reception-computer, which is cut to
    // reception-compu (15 characters).
    return name.left(15);
}

QString workstationName()
{
    // An empty host name gives an empty result.
    return computerNameOf(QSysInfo::machineHostName());
}

} // namespace zvk::reports
