/*
 * Builds the search statement for one of three registers. The date range is always bound as
 * DATE_FROM and DATE_TO, after being corrected against today. Exactly one further condition is
 * appended: a typed FID, else a typed private number matched against the member table, else the
 * checked region list. The FID and private number are bound as parameters, while the region list
 * is pasted into the text after being reduced to integers.
 */
#include "RegisterQuery.h"

#include "ApplicationV3Logic.h"

#include <QRegularExpression>
#include <QStringList>

namespace zvk::applications {

QDate registerEpoch()
{
    return QDate(2006, 7, 1);
}

QDate correctedDateFrom(const QDate &from, const QDate &today)
{
    // An invalid from-date or one later than today becomes today itself, so the range never starts
    // in the future.
    if (!from.isValid() || from > today)
        return today;
    return from;
}

QDate correctedDateTo(const QDate &to, const QDate &today)
{
    // An empty or pre-epoch to-date becomes tomorrow, so rows dated today still fall inside
    // BETWEEN.
    if (!to.isValid() || to < registerEpoch())
        return today.addDays(1);
    return to;
}

FilterUsed filterInUse(const RegisterFilter &f)
{
    if (!isEmptyFid(f.fidText))
        return FilterUsed::Fid;
    if (!isEmptyPid(f.pidText))
        return FilterUsed::Pid;
    return FilterUsed::Regions;
}

QString sanitizedCheckedIn(const QString &checkedIn)
{
    // Only optionally signed integers survive: " (3, 301); drop" gives " (-1,3,301) ", and text
    // with no number gives " (-1) ", so the IN list is never empty.
    static const QRegularExpression number(QStringLiteral("-?\\d+"));
    QStringList ids;
    auto it = number.globalMatch(checkedIn);
    while (it.hasNext())
        ids << it.next().captured(0);
    // -1 is put first unless it is already the first number, so a list already starting with -1
    // does not get a second one.
    if (ids.isEmpty() || ids.first() != QLatin1String("-1"))
        ids.prepend(QStringLiteral("-1"));
    return QStringLiteral(" (") + ids.join(u',') + QStringLiteral(") ");
}

RegisterQuery buildRegisterQuery(RegisterKind kind, const RegisterFilter &f, const QDate &today)
{
    QString table, members;
    switch (kind) {
    case RegisterKind::Applications:
        table = QStringLiteral("dbo.APPLICATIONS_V3");
        members = QStringLiteral("dbo.APPLICATIONS_V3_FAMILY_MEMBERS");
        break;
    case RegisterKind::ApplicationsArchive:
        table = QStringLiteral("dbo.APPLICATIONS_V3_ARC");
        members = QStringLiteral("dbo.APPLICATIONS_V3_FAMILY_MEMBERS_ARC");
        break;
    case RegisterKind::Declarations:
        // A declaration's members are its own rows, keyed by the declaration's REC_ID.
        table = QStringLiteral("dbo.DECLARATIONS_V3");
        members = QStringLiteral("dbo.DECLARATIONS_V3_FAMILY_MEMBERS");
        break;
    }

    RegisterQuery q;
    q.sql = QStringLiteral("SELECT P.*, U.USER_NAME FROM %1 P (NOLOCK) "
                           "INNER JOIN USERS U (NOLOCK) ON P.OWNER = U.USER_ID "
                           "WHERE (P.REC_DATE BETWEEN :DATE_FROM AND :DATE_TO)").arg(table);
    q.used = filterInUse(f);
    switch (q.used) {
    case FilterUsed::Fid:
        q.sql += QStringLiteral(" AND (P.FID = :FID)");
        q.params.append(Param{QStringLiteral("FID"), ValueType::Text, f.fidText.trimmed()});
        break;
    case FilterUsed::Pid:
        q.sql += QStringLiteral(" AND EXISTS (SELECT 1 FROM %1 F (NOLOCK) "
                                "WHERE F.REC_ID = P.REC_ID AND F.PID = :PID)").arg(members);
        q.params.append(Param{QStringLiteral("PID"), ValueType::Text, f.pidText.trimmed()});
        break;
    case FilterUsed::Regions:
        q.sql += QStringLiteral(" AND (P.REGION_ID IN") + sanitizedCheckedIn(f.checkedIn) + u')';
        break;
    }
    // Prepending DATE_TO and then DATE_FROM puts the dates ahead of any FID or PID parameter,
    // giving the order DATE_FROM, DATE_TO, filter.
    q.params.prepend(Param{QStringLiteral("DATE_TO"), ValueType::Date, correctedDateTo(f.dateTo, today)});
    q.params.prepend(Param{QStringLiteral("DATE_FROM"), ValueType::Date, correctedDateFrom(f.dateFrom, today)});
    return q;
}

} // namespace zvk::applications
