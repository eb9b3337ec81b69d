// Procedures of the field-work windows (monitoring results, written acts, social agents).
//
//   PR_AUTORIZE_MONITORINGIS_SHEDEGI @REC_ID
//                      authorises a monitoring result: its STATE becomes 100 (the registers
//                      paint such rows silver).  A result already authorised stays so; a key
//                      that names no row changes nothing (the list's refresh drops a row deleted
//                      meanwhile).
//   [PR_AUTORIZE_CERILOBUTI AQTI] @REC_ID
//                      the same for a written act (SOCIAL_AGENT_CERILOBITI_AQTI).  The name holds
//                      a blank and is called in brackets.
//   AGENTS_INCOMING @DATE_FROM, @DATE_TO, @SACODE
//                      the agents' work in a period, one row per agent contract
//                      (SOCIAL_AGENTS) that was running during the period or has work in it:
//                      SACODE, FULL_NAME, RAION (of the local agent register, when the code has
//                      a row there), CONTRACT_START_DATE, CONTRACT_END_DATE, DECLARATIONS
//                      (declarations visited, by VISIT_DATE), MONITORING_RESULTS, WRITTEN_ACTS,
//                      VISIT_FORMS (by OP_DATE) and TOTAL_VISITS (their sum), ordered by code
//                      and contract.  Both dates count whole days and are inclusive; a missing
//                      date leaves that end open.  @SACODE (a four-digit code) narrows the list
//                      to one agent; NULL lists every agent.

#include "Procedures.h"

#include "Engine.h"

namespace zvk::procedures {

namespace {

using tsql::ProcContext;

/// Sets STATE 100 on the row of `table` keyed by the first argument.
tsql::Procedure authoriseIn(const QString &table, const QString &procName)
{
    return [table, procName](ProcContext &ctx, const QList<QVariant> &args) -> std::optional<ResultSet> {
        if (args.size() != 1 || isNullValue(args[0]))
            throw tsql::Error(QStringLiteral("%1 expects the record's REC_ID").arg(procName).toStdString());
        bool ok = false;
        const qint64 recId = args[0].toLongLong(&ok);
        if (!ok)
            throw tsql::Error(QStringLiteral("%1: REC_ID must be a number").arg(procName).toStdString());
        ctx.exec(QStringLiteral("UPDATE %1 SET STATE = 100 WHERE REC_ID = ?").arg(table), {recId});
        return std::nullopt;
    };
}

/// The day part of a date argument ("yyyy-MM-dd..."), or null.
QVariant dayOf(const QVariant &v)
{
    if (isNullValue(v))
        return QVariant();
    const QString s = v.toString().trimmed();
    return s.isEmpty() ? QVariant() : QVariant(s.left(10));
}

std::optional<ResultSet> agentsIncoming(ProcContext &ctx, const QList<QVariant> &args)
{
    if (args.size() < 2 || args.size() > 3)
        throw tsql::Error("AGENTS_INCOMING expects DATE_FROM, DATE_TO and an agent code (or NULL)");
    const QVariant from = dayOf(args[0]);
    const QVariant to = dayOf(args[1]);
    const QVariant code = args.size() > 2 && !isNullValue(args[2]) && !args[2].toString().trimmed().isEmpty()
        ? QVariant(args[2].toString().trimmed()) : QVariant();
    // In the period: ?1 = from (or NULL), ?2 = to (or NULL).
    const QString inPeriod = QStringLiteral("(?1 IS NULL OR date(%1) >= date(?1)) AND (?2 IS NULL OR date(%1) <= date(?2))");
    auto count = [&](const QString &table, const QString &dateCol) {
        return QStringLiteral("(SELECT COUNT(*) FROM %1 X WHERE X.SACODE = A.REC_ID AND %2)")
            .arg(table, inPeriod.arg(QStringLiteral("X.") + dateCol));
    };
    const QString declarations = count(QStringLiteral("vw_DEC_V1_AND_V2"), QStringLiteral("VISIT_DATE"));
    const QString results = count(QStringLiteral("MONITORINGIS_SHEDEGI"), QStringLiteral("OP_DATE"));
    const QString acts = count(QStringLiteral("SOCIAL_AGENT_CERILOBITI_AQTI"), QStringLiteral("OP_DATE"));
    const QString forms = count(QStringLiteral("SOCIAL_AGENT_VISIT_FORM"), QStringLiteral("OP_DATE"));
    // Contracts that ended before the period still count when they have work in it.
    const QString withWork = QStringLiteral(
        "SELECT SACODE, FULL_NAME, RAION, CONTRACT_START_DATE, CONTRACT_END_DATE, DECLARATIONS, MONITORING_RESULTS, "
        "WRITTEN_ACTS, VISIT_FORMS, DECLARATIONS + MONITORING_RESULTS + WRITTEN_ACTS + VISIT_FORMS AS TOTAL_VISITS "
        "FROM (SELECT A.REC_ID, A.SACODE, A.FULL_NAME, "
        "(SELECT L.RAION FROM SOCIAL_AGENTS_VURT L WHERE L.SACODE = A.SACODE) AS RAION, "
        "A.CONTRACT_START_DATE, A.CONTRACT_END_DATE, %1 AS DECLARATIONS, %2 AS MONITORING_RESULTS, "
        "%3 AS WRITTEN_ACTS, %4 AS VISIT_FORMS, "
        "((?2 IS NULL OR A.CONTRACT_START_DATE IS NULL OR date(A.CONTRACT_START_DATE) <= date(?2)) "
        " AND (?1 IS NULL OR A.CONTRACT_END_DATE IS NULL OR date(A.CONTRACT_END_DATE) >= date(?1))) AS RUNNING, "
        "A.REC_ID AS CONTRACT "
        "FROM SOCIAL_AGENTS A WHERE (?3 IS NULL OR A.SACODE = ?3)) S "
        "WHERE RUNNING OR DECLARATIONS + MONITORING_RESULTS + WRITTEN_ACTS + VISIT_FORMS > 0 "
        "ORDER BY SACODE, CONTRACT")
        .arg(declarations, results, acts, forms);
    return ctx.query(withWork, {from, to, code});
}

} // namespace

void registerFieldWork(tsql::ProcedureRegistry &registry)
{
    registry.add(QStringLiteral("PR_AUTORIZE_MONITORINGIS_SHEDEGI"),
                 authoriseIn(QStringLiteral("MONITORINGIS_SHEDEGI"), QStringLiteral("PR_AUTORIZE_MONITORINGIS_SHEDEGI")));
    registry.add(QStringLiteral("PR_AUTORIZE_CERILOBUTI AQTI"),
                 authoriseIn(QStringLiteral("SOCIAL_AGENT_CERILOBITI_AQTI"), QStringLiteral("PR_AUTORIZE_CERILOBUTI AQTI")));
    registry.add(QStringLiteral("AGENTS_INCOMING"), agentsIncoming);
}

} // namespace zvk::procedures
