/*
 * Builds the SQL text of the bank window, its editor and the displaced families' lists, maps a
 * session's top region to the bank list's region filter, and recomputes the editor's withholding
 * from Money values. The statements are plain strings with named placeholders that the caller
 * binds. The two list builders append optional conditions to a fixed base statement. computeBank
 * is a pure function: it takes the five amounts and returns the derived amounts together with two
 * flags, one saying the percentage may be edited and one saying the percentage was refused.
 * bankAuditText formats the old and new values of a save for the audit log.
 */
#include "BankInfoLogic.h"

namespace zvk::bank {

QString bankListSql(bool byRegion, bool byFid)
{
    // The base ends in "where 1 = 1", so each optional condition can be appended with a leading
    // "and" whichever of them is present. With both flags false, every record joined to a
    // department row is listed.
    QString sql = QStringLiteral(
        "select B.*, dbo.fn_get_vali(B.FID) as OLD_VALI from SOCIAL_PRC_BANK_NEW B (NOLOCK) "
        "inner join DEPTS D (NOLOCK) on B.REGION_ID = D.DEPT_ID where 1 = 1");
    if (byRegion)
        sql += QStringLiteral(" and D.REGION_ID = :REGION_ID");
    if (byFid)
        sql += QStringLiteral(" and B.FID = :FID");
    return sql;
}

const QString kBankDetailSql = QStringLiteral(
    "select * from SOCIAL_PRC_BANK_NEW_DETAIL (NOLOCK) where FID = :FID order by OP_DATE desc");

const QString kBankPrepareSql = QStringLiteral(
    "select MONEY as MON, ACCEPT, dbo.fn_get_vali(FID) as VALI_OLD, COMMENT, DAKAVEBA, SUL_DASAKAVEBELI, "
    "DAKAVEBA_PROC, FROM_BANK_COMMENT from SOCIAL_PRC_BANK_NEW where FID = :FID");

const QString kBankUpdateSql = QStringLiteral(
    "UPDATE SOCIAL_PRC_BANK_NEW SET ACCEPT = :ACCEPT, SUL_DASAKAVEBELI = :SUL_DASAKAVEBELI, "
    "DAKAVEBA_PROC = :DAKAVEBA_PROC, COMMENT = :COMMENT, FROM_BANK_COMMENT = :FROM_BANK_COMMENT WHERE FID = :FID");

QString devnListSql(bool filtered)
{
    QString sql = QStringLiteral(
        "select FAM_NO, FID, PID, FAM_OWNER, FNAME, LNAME, MNAME, BIRTH_DATE, ADDRESS, STATE, STATE_INT "
        "from DEVN_COMPACT_MAIN (NOLOCK)");
    // ISNULL keeps one null column from turning the whole concatenated search text into null. The
    // FAM_NO alternative matches a typed family number; devnFamilyNumber yields 0 for text that is
    // not a number. For example, "1234" finds families whose text contains 1234, or whose FAM_NO
    // is 1234.
    if (filtered)
        sql += QStringLiteral(
            " where CHARINDEX(:TXT, ISNULL(PID, '') + ' ' + ISNULL(FID, '') + ' ' + ISNULL(FNAME, '') + ' ' + "
            "ISNULL(LNAME, '') + ' ' + ISNULL(ADDRESS, '')) > 0 or FAM_NO = :NUM");
    return sql;
}

const QString kDevnDetailSql = QStringLiteral(
    "select FAM_NO, OP_DATE, PID, FNAME, LNAME, MNAME, BIRTH_DATE, ADDRESS, AMOUNT from DEVN_COMPACT_DETAIL (NOLOCK) "
    "where FAM_NO = :FAM_NO order by OP_DATE desc");

RegionLimit regionLimitFor(int topRegionId)
{
    // Traces: top region 5 gives {5, 5}, which selects item 5 and filters on region 5. Top region
    // 0 gives {0, 0}. Top region 20 gives {-1, 20}, so no item is selected but the list is still
    // filtered on 20.
    if (topRegionId >= 0 && topRegionId < kRegionItems)
        return {topRegionId, topRegionId};
    return {-1, topRegionId};
}

int devnFamilyNumber(const QString &text)
{
    bool ok = false;
    // The text is trimmed, so surrounding spaces still parse. Empty text or text like "12a" fails
    // and gives 0.
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : 0;
}

const QString kPercentRangeMessage = QStringLiteral("დაკავების პროცენტი უნდა იყოს 0-დან 100-მდე!");
const QString kNotANumberMessage = QStringLiteral("შეიყვანეთ რიცხვი!");

BankResult computeBank(const BankInput &in)
{
    BankResult r;
    r.proc = in.proc;
    r.sul = in.sul;
    // This first TRANS is only the base for the percentage. It is computed again once the
    // withholding is known.
    Money trans = in.valiOld - in.accept + in.money;
    if (in.sul > Money()) {
        r.procEditable = true;
        // Both bounds are inclusive, so 0 and 100 are accepted.
        if (in.proc >= Money() && in.proc <= Money::fromInt(100)) {
            // Example: debt in 0, correction 0, money 250 and percentage 20 give TRANS 250 and a
            // withholding of 50. A total of 30 then lowers the withholding to 30.
            r.dakaveba = trans.percent(in.proc);
            if (r.dakaveba > in.sul)
                r.dakaveba = in.sul;
        } else {
            // Nothing is withheld, and r.proc keeps the typed value.
            r.procOutOfRange = true;
        }
    } else {
        // Without a positive total the percentage goes back to 0, nothing is withheld and
        // procEditable stays false.
        r.proc = Money();
        if (in.sul.isNegative())
            r.sul = Money();
    }
    // Continuing the example: 250 - 30 = 220, which is not negative, so the debt out is 0. With a
    // debt in of -300, money 250 and no total, TRANS is -50 and the debt out is -50.
    trans = in.valiOld - in.accept + in.money - r.dakaveba;
    r.trans = trans;
    r.valiNew = trans.isNegative() ? trans : Money();
    return r;
}

QString bankAuditText(const QString &fid, const QString &oldAccept, const QString &newAccept,
                      const QString &oldSul, const QString &newSul)
{
    return QStringLiteral("FID: [") + fid + QStringLiteral("], OLD_ACCEPT = [") + oldAccept
        + QStringLiteral("], NEW_ACCEPT = [") + newAccept + QStringLiteral("], OLD_SUL_DASAKAVEBELI = [") + oldSul
        + QStringLiteral("], NEW_SUL_DASAKAVEBELI = [") + newSul + QStringLiteral("]");
}

} // namespace zvk::bank
