// Demo cases of the bank information and monitor windows, on fixed families so that the
// walk-through and the tests can name them:
//   100000000003  bank record whose withholding is capped at the total still to withhold
//   100000000004  bank record whose manual correction exceeds the month's money (negative transfer)
//   100000000005  benefit-level months: one not yet transferred, one transferred this month,
//                 older ones; a manual correction row (light green), older rows (grey); an
//                 automatic withholding capped at the remaining total
//   100000000001  a second monitor row in an older group; monitor group with a family scored
//                 70001 and one taken into another generation (neither listed)
// Runs at the end of the bank group; draws no random numbers, so no other table changes.
#include "DemoModel.h"

namespace zvk::schema::demo {

namespace {

const Family *familyByFid(const Context &ctx, const QString &fid)
{
    for (const Family &f : ctx.families)
        if (f.fid == fid)
            return &f;
    return nullptr;
}

} // namespace

void writeBankCases(Context &ctx)
{
    const QVariant null;
    const QDate month = QDate(ctx.today.year(), ctx.today.month(), 1);

    // Record level: TRANS = VALI - ACCEPT + MONEY - DAKAVEBA, as the bank editor computes it.
    detail::execOn(ctx.db, QStringLiteral(
        "UPDATE SOCIAL_PRC_BANK_NEW SET VALI = 0, ACCEPT = 0, SUL_DASAKAVEBELI = 5, DAKAVEBA_PROC = 20, "
        "DAKAVEBA = 5, TRANS = MONEY - 5, COMMENT = 'დაკავება შეზღუდულია დარჩენილი თანხით' "
        "WHERE FID = '100000000003'"));
    detail::execOn(ctx.db, QStringLiteral(
        "UPDATE SOCIAL_PRC_BANK_NEW SET VALI = 0, ACCEPT = MONEY + 25, SUL_DASAKAVEBELI = 0, DAKAVEBA_PROC = 0, "
        "DAKAVEBA = 0, TRANS = -25, COMMENT = 'ზედმეტად ჩარიცხული თანხის კორექტირება' WHERE FID = '100000000004'"));

    // Benefit level for 100000000005: fixed transfer months (newest first: not yet
    // transferred, this month, then older months).
    if (const Family *f = familyByFid(ctx, QStringLiteral("100000000005"))) {
        detail::execOn(ctx.db, QStringLiteral(
            "DELETE FROM ORVEK2005_BANK.SOCIAL_PRC_BANK_TRANSFERS WHERE FID = '100000000005'"));
        auto transfers = ctx.insert(QStringLiteral("ORVEK2005_BANK.SOCIAL_PRC_BANK_TRANSFERS"),
                                    {"FID", "TRANSFERED_DATE", "FAMILY_MONEY", "CHILD_MONEY", "CHILD_CARD"});
        transfers.run({f->fid, null, 150.0, 20.0, 50.0});
        transfers.run({f->fid, QDateTime(month, QTime(0, 30)), 150.0, 20.0, 0.0});
        for (int m = 1; m <= 3; ++m)
            transfers.run({f->fid, QDateTime(month.addMonths(-m).addDays(9), QTime(11, 0)), 150.0, 20.0, 50.0});

        auto benefits = ctx.insert(QStringLiteral("ORVEK2005_BANK.SOCIAL_PRC_BANK_NEW_DETAIL_BENEFITS"),
                                   {"FID", "PID", "OP_DATE", "TRANSFERED_DATE", "BENEFIT_TYPE", "BEN_MONEY", "COMMENT",
                                    "TRANSFER_COMMENT", "SOURCE", "USER_ID", "DEC_REC_ID"});
        const QString pid = f->members.first().pid;
        benefits.run({f->fid, pid, QDateTime(month, QTime(0, 0)), null, QStringLiteral("საარსებო შემწეობა"), -15.0,
                      QStringLiteral("ზედმეტად ჩარიცხული თანხის დაკავება"), null, QStringLiteral("CORRECT"), 91, null});
        benefits.run({f->fid, null, QDateTime(month.addMonths(-3), QTime(0, 0)),
                      QDateTime(month.addMonths(-3).addDays(9), QTime(11, 0)), QStringLiteral("ერთჯერადი დახმარება"),
                      30.0, QStringLiteral("ერთჯერადი დახმარება"), null, QStringLiteral("CORRECT"), 91, null});
        detail::execOn(ctx.db, QStringLiteral(
            "DELETE FROM ORVEK2005_BANK.SOCIAL_PRC_BANK_NEW_DETAIL_BENEFITS_AUTODAKAVEBA WHERE FID = '100000000005'"));
        auto autoDak = ctx.insert(QStringLiteral("ORVEK2005_BANK.SOCIAL_PRC_BANK_NEW_DETAIL_BENEFITS_AUTODAKAVEBA"),
                                  {"FID", "DARCHENILI", "DAKAVEBA_PROC", "COMMENT", "USER_ID", "OP_DATE"});
        autoDak.run({f->fid, 15.0, 20.0, QStringLiteral("ვალის დაფარვა"), 268, QDateTime(month, QTime(9, 0))});
    }

    // Monitors: a monitor whose only contract has ended (its code is refused), and a printed
    // group with rows the group list leaves out.
    auto agents = ctx.insert(QStringLiteral("SOCIAL_AGENTS"),
                             {"REC_ID", "SACODE", "FULL_NAME", "REGION_ID", "PHONE", "CONTRACT_START_DATE",
                              "CONTRACT_END_DATE"});
    const Family *first = familyByFid(ctx, QStringLiteral("100000000001"));
    if (!first || ctx.agents.isEmpty())
        return;
    agents.run({4900, QStringLiteral("9990"), QStringLiteral("ნანა კაპანაძე"), first->deptId, null,
                QDateTime(QDate(2008, 1, 1), QTime(0, 0)), QDateTime(QDate(2010, 12, 31), QTime(0, 0))});
    auto monitors = ctx.insert(QStringLiteral("PRINTED_MONITORS"),
                               {"GEN_DATE", "FID_REC_ID", "FID", "DISTRICT_ID", "ZIP_CODE", "VISIT_DATE", "SACODE",
                                "FULL_ADDRESS", "FAMILY_SCORE", "FAMILY_MEMBERS", "SA_RESULT", "SA_SANDOOBA", "OTHER_GEN",
                                "OTHER_FAMILIES", "START_INSURANCE_DATE", "FAMILY_B", "FAMILY_C", "FAMILY_D", "FAMILY_E",
                                "FAMILY_F"});
    const QDateTime gen(ctx.today.addDays(-120), QTime(10, 0));
    const int agent = ctx.agents.at(first->agentIndex).recId;
    const auto row = [&](const Family &f, double score, const QVariant &otherGen) {
        monitors.run({gen, f.index + 1, f.fid, first->deptId, first->zip, gen.addDays(-90), agent, f.geoAddress, score,
                      int(f.members.size()), 1, 0, otherGen, 0, QDateTime(month.addMonths(-4), QTime(0, 0)), 1, 0,
                      int(f.members.size()) - 1, 0, 0});
    };
    row(*first, double(first->score % 70000), null);
    if (const Family *f = familyByFid(ctx, QStringLiteral("100000000003")))
        row(*f, 70001.0, null);
    if (const Family *f = familyByFid(ctx, QStringLiteral("100000000004")))
        row(*f, 42000.0, 1);
}

} // namespace zvk::schema::demo
