// Procedures and functions of the bank information windows (record-level and benefit-level
// bank data).  The benefit-level tables live in the attached database ORVEK2005_BANK.
//
//   fn_get_vali(@FID)                      the debt carried into the month: VALI of the family's
//                                          current bank record (SOCIAL_PRC_BANK_NEW), 0 when the
//                                          family has none or it is NULL
//   PR_ZVK_ADD_GET_FID_BANK_TRANSFERED @FID
//                                          the family's transfer months from
//                                          ORVEK2005_BANK.SOCIAL_PRC_BANK_TRANSFERS, newest first:
//                                          months not yet transferred (TRANSFERED_DATE NULL) lead,
//                                          then by TRANSFERED_DATE descending.  Columns:
//                                          TRANSFERED_DATE, FAMILY_MONEY, CHILD_MONEY, CHILD_CARD,
//                                          TOTAL_MONEY (their sum, NULLs as 0), ID
//   SP_ADD_EDIT_BANK_AUTODAKAVEBA @USER_ID, @FID, @SUL_DASAKAVEBELI, @DAKAVEBA_PROC, @COMMENT
//                                          writes the family's automatic withholding: updates
//                                          its row of SOCIAL_PRC_BANK_NEW_DETAIL_BENEFITS_AUTODAKAVEBA
//                                          (DARCHENILI = the total still to withhold, DAKAVEBA_PROC,
//                                          COMMENT, USER_ID, OP_DATE = now) or inserts one.
//                                          Refuses (fails the call, nothing written) a FID that is
//                                          not twelve digits, a percentage outside 0..100 and a
//                                          negative or missing total.

#include "Procedures.h"

#include "Engine.h"

#include <QRegularExpression>

namespace zvk::procedures {

namespace {

using tsql::ProcContext;

QString fidArgument(const QVariant &v)
{
    return isNullValue(v) ? QString() : v.toString().trimmed();
}

QVariant getVali(ProcContext &ctx, const QList<QVariant> &args)
{
    const QString fid = fidArgument(args.value(0));
    const ResultSet rs = ctx.query(QStringLiteral("SELECT coalesce(VALI, 0) FROM SOCIAL_PRC_BANK_NEW WHERE FID = ?"),
                                   {fid});
    if (rs.rows.isEmpty() || rs.rows.first().isEmpty())
        return 0.0;
    return rs.rows.first().first().toDouble();
}

std::optional<ResultSet> bankTransfered(ProcContext &ctx, const QList<QVariant> &args)
{
    const QString fid = fidArgument(args.value(0));
    return ctx.query(QStringLiteral(
        "SELECT TRANSFERED_DATE, FAMILY_MONEY, CHILD_MONEY, CHILD_CARD, "
        "coalesce(FAMILY_MONEY, 0) + coalesce(CHILD_MONEY, 0) + coalesce(CHILD_CARD, 0) AS TOTAL_MONEY, ID "
        "FROM ORVEK2005_BANK.SOCIAL_PRC_BANK_TRANSFERS WHERE FID = ? "
        "ORDER BY TRANSFERED_DATE IS NOT NULL, TRANSFERED_DATE DESC, ID DESC"),
        {fid});
}

std::optional<ResultSet> addEditAutoDakaveba(ProcContext &ctx, const QList<QVariant> &args)
{
    if (args.size() != 5)
        throw tsql::Error("SP_ADD_EDIT_BANK_AUTODAKAVEBA expects USER_ID, FID, SUL_DASAKAVEBELI, DAKAVEBA_PROC, COMMENT");
    const QVariant userId = args[0];
    const QString fid = fidArgument(args[1]);
    static const QRegularExpression twelveDigits(QStringLiteral("^[0-9]{12}$"));
    if (!twelveDigits.match(fid).hasMatch())
        throw tsql::Error("SP_ADD_EDIT_BANK_AUTODAKAVEBA: the FID must be twelve digits");
    if (isNullValue(args[2]) || args[2].toDouble() < 0)
        throw tsql::Error("SP_ADD_EDIT_BANK_AUTODAKAVEBA: the total to withhold must not be negative");
    if (isNullValue(args[3]) || args[3].toDouble() < 0 || args[3].toDouble() > 100)
        throw tsql::Error("SP_ADD_EDIT_BANK_AUTODAKAVEBA: the percentage must lie between 0 and 100");
    const QVariant comment = isNullValue(args[4]) || args[4].toString().trimmed().isEmpty()
        ? QVariant() : QVariant(args[4].toString().trimmed());
    const qint64 changed = ctx.exec(QStringLiteral(
        "UPDATE ORVEK2005_BANK.SOCIAL_PRC_BANK_NEW_DETAIL_BENEFITS_AUTODAKAVEBA "
        "SET DARCHENILI = ?, DAKAVEBA_PROC = ?, COMMENT = ?, USER_ID = ?, OP_DATE = tsql_now() WHERE FID = ?"),
        {args[2], args[3], comment, userId, fid});
    if (changed == 0)
        ctx.exec(QStringLiteral(
            "INSERT INTO ORVEK2005_BANK.SOCIAL_PRC_BANK_NEW_DETAIL_BENEFITS_AUTODAKAVEBA "
            "(FID, DARCHENILI, DAKAVEBA_PROC, COMMENT, USER_ID, OP_DATE) VALUES (?, ?, ?, ?, ?, tsql_now())"),
            {fid, args[2], args[3], comment, userId});
    return std::nullopt;
}

} // namespace

void registerBank(tsql::ProcedureRegistry &registry)
{
    registry.addFunction(QStringLiteral("fn_get_vali"), 1, getVali);
    registry.add(QStringLiteral("PR_ZVK_ADD_GET_FID_BANK_TRANSFERED"), bankTransfered);
    registry.add(QStringLiteral("SP_ADD_EDIT_BANK_AUTODAKAVEBA"), addEditAutoDakaveba);
}

} // namespace zvk::procedures
