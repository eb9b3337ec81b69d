// Procedures of the report dialogs.
#include "Procedures.h"

#include "Engine.h"

namespace zvk::procedures {

namespace {

using tsql::ProcContext;

// ---- REVENUE.dbo.PR_GET_REVENUE_BY_PID @USER_ID, @COMP, @PID ---------------------------
//
// The incomes the revenue service reports for one private number, newest period first:
// PERIODI, PIROVNEBA_PN, PIROVNEBA, GANACEMIS_TANXA, DAKAVEBULI_TANXA, GANACEMIS_SAXE,
// DAMSAQMEBELI_SK, DAMSAQMEBELI.  Each request is recorded in REVENUE.REQUEST_LOG with the
// asking user and workstation.  A person on the exclusion list REVENUE.NOT_SHOW is refused
// with an error whoever asks, so that such a person's incomes never leave the server (the
// client checks the list first and shows its own message).
std::optional<ResultSet> getRevenueByPid(ProcContext &ctx, const QList<QVariant> &args)
{
    const QVariant userId = args.value(0);
    const QString comp = args.value(1).toString().left(15);
    const QString pid = args.value(2).toString().trimmed();

    const ResultSet excluded = ctx.query(
        QStringLiteral("SELECT 1 FROM REVENUE.NOT_SHOW WHERE trim(PIROVNEBA_PN) = ?"), {pid});
    if (!excluded.rows.isEmpty())
        throw tsql::Error(QStringLiteral("%1 - ამ პიროვნებაზე შემოსავლის ინფორმაცია არ გაიცემა").arg(pid).toStdString());

    ctx.exec(QStringLiteral("INSERT INTO REVENUE.REQUEST_LOG (USER_ID, COMP, PID) VALUES (?, ?, ?)"),
             {isNullValue(userId) ? QVariant() : QVariant(userId.toLongLong()), comp, pid});
    return ctx.query(QStringLiteral(
                         "SELECT PERIODI, PIROVNEBA_PN, PIROVNEBA, GANACEMIS_TANXA, DAKAVEBULI_TANXA, GANACEMIS_SAXE, "
                         "DAMSAQMEBELI_SK, DAMSAQMEBELI FROM REVENUE.INCOMES WHERE PIROVNEBA_PN = ? "
                         "ORDER BY PERIODI DESC, REC_ID"),
                     {pid});
}

} // namespace

void registerReports(tsql::ProcedureRegistry &registry)
{
    registry.add(QStringLiteral("PR_GET_REVENUE_BY_PID"), getRevenueByPid);
}

} // namespace zvk::procedures
