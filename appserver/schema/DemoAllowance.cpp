// Demo data: the allowance register, suspensions, stops and pauses, removal queues, bank rows.
#include "DemoModel.h"

namespace zvk::schema::demo {

namespace {

// Which families receive the allowance: the documented families by their role, the others
// at random but the same in every group (derived from the family's index and the seed).
bool inRegister(const Context &ctx, const Family &f)
{
    // The first five families, the documented ones, are always in the register. The others are
    // tested by a hash of their index and the seed rather than by rng, so writeAllowance and
    // writeBank get the same answer without sharing draws; about 70 in 100 pass. With seed 0,
    // index 5 gives 13272178805 % 100 = 5, which is in.
    if (f.index < 5)
        return true;
    return (quint64(f.index) * 2654435761ULL + ctx.seed) % 100 < 70;
}

bool assigned(const Context &ctx, const Family &f)
{
    // Index 1 is in the register but gets no SOCIAL_PRC row; the other four of the first five
    // always do.
    if (f.index == 1) // 100000000002: in the register without an assignment
        return false;
    if (f.index < 5)
        return true;
    // Assignment needs the register test plus a second hash test with a different multiplier,
    // which about 85 in 100 of the registered others pass.
    return inRegister(ctx, f) && (quint64(f.index) * 40503ULL + ctx.seed) % 100 < 85;
}

QDate firstOfMonth(const QDate &d)
{
    return QDate(d.year(), d.month(), 1);
}

// The branches of the suspension registers on the documented families, written without the
// group's random numbers so that the other rows stay as they are:
//   100000000002  archived declaration V3 with members, under moratorium (deletion refused)
//   100000000005  archived declaration V3 with members and a pending deletion request
//                 (a second request is refused); an open stop with code 041 (not restorable,
//                 a pause refused), a pause restored yesterday and a cancelled stop
//   100000000004  a deletion request the processing left undeleted (NEW 2)
//   100000000001  a processed (deleted) deletion request (NEW 1); may be requested again
void writeSuspensionBranches(Context &ctx, detail::Statement &stops)
{
    // The branches index families 0 to 4, so with fewer than five nothing is written.
    if (ctx.families.size() < 5)
        return;
    const QVariant null;
    const QDate monthStart = firstOfMonth(ctx.today);
    const QDate nextStop = monthStart.addMonths(1);
    // A moment daysBack days before today at hour:15; at(1, 10) is yesterday at 10:15.
    auto at = [&](int daysBack, int hour) { return QDateTime(ctx.today.addDays(-daysBack), QTime(hour, 15)); };

    QStringList arcCols = {"FID", "REGION_ID", "CITY", "REGION", "FO_FIRST_NAME", "FO_LAST_NAME", "OWNER", "REC_DATE"};
    auto arc = ctx.insert(QStringLiteral("DECLARATIONS_V3_ARC"), arcCols);
    auto arcMembers = ctx.insert(QStringLiteral("DECLARATION_FAMILY_V3_ARC"),
                                 {"DID", "ITEM_NO", "FIRST_NAME", "LAST_NAME", "BIRTH_DATE", "SEX", "PID"});
    auto moratorium = ctx.insert(QStringLiteral("FID_MORATORIUM"), {"FID"});
    auto del = ctx.insert(QStringLiteral("FIDS_FOR_DELETE"),
                          {"FID", "FAMILY_OWNER_PID", "OWNER", "REASON", "COMMENT", "NEW", "REC_DATE", "OP_DATE"});

    // Indexes 1 and 4 get archived V3 declarations, each with its members copied as the
    // declaration's family rows.
    for (int index : {1, 4}) {
        const Family &f = ctx.families.at(index);
        const Person &owner = f.members.first();
        arc.run({f.fid, f.deptId, f.geoCity, geo(ctx.regions.at(f.regionId).name), owner.geoFirst, owner.geoLast,
                 f.ownerUserId, QDateTime(ctx.today.addYears(-2), QTime(11, 0))});
        // The archive row's id is read right after its insert and before any member insert, which
        // would change lastId.
        const qint64 did = ctx.lastId();
        for (const Person &p : f.members)
            arcMembers.run({did, p.itemNo, p.geoFirst, p.geoLast, p.birth, p.sex, p.pid});
    }
    const Family &f1 = ctx.families.at(0), &f2 = ctx.families.at(1), &f4 = ctx.families.at(3),
                 &f5 = ctx.families.at(4);
    moratorium.run({f2.fid});
    // NEW and OP_DATE carry the state: index 4 has NEW 0 with no OP_DATE, inserted today at 9:15;
    // index 3 has NEW 2, inserted at 10:15 and handled at 12:15 today; index 0 has NEW 1, inserted
    // and handled yesterday at 10:15 and 16:15. The reasons are 1, 5 and 0.
    del.run({f5.fid, f5.members.first().pid, f5.ownerUserId, 1, null, 0, at(0, 9), null});
    del.run({f4.fid, f4.members.first().pid, f4.ownerUserId, 5, null, 2, at(0, 10), at(0, 12)});
    del.run({f1.fid, f1.members.first().pid, f1.ownerUserId, 0, null, 1, at(1, 10), at(1, 16)});

    const QString pid5 = f5.members.first().pid;
    // Index 4's restored pause: ACTION_TYPE 2 with the head's PID, stopped from the first of last
    // month, inserted yesterday at 9:15, restored yesterday at 11:15 by the same user, with
    // RESTORE_DATE the first of this month.
    stops.run({f5.fid, f5.deptId, 2, pid5, f5.ownerUserId, QStringLiteral("002"), monthStart.addMonths(-1),
               QStringLiteral("ბანკის ანგარიში აღდგა"), 0, at(1, 9), at(1, 11), f5.ownerUserId, null, monthStart});
    // ACTION_TYPE 11 with code 011 from the first of next month, with no PID and no restore data.
    stops.run({f5.fid, f5.deptId, 11, null, f5.ownerUserId, QStringLiteral("011"), nextStop, null, 0, at(0, 9), null,
               null, null, null});
    // ACTION_TYPE 1 with code 041 from the first of next month, inserted today at 11:15 and never
    // restored.
    stops.run({f5.fid, f5.deptId, 1, null, f5.ownerUserId, QStringLiteral("041"), nextStop,
               QStringLiteral("ყალბი ინფორმაცია"), 0, at(0, 11), null, null, null, null});
}

} // namespace

// Walks every family once. Each family in the register gets its print rows; one without an
// assignment may get a SOCIALS_PRN_WITHOUT_PRC row and nothing more, while an assigned one gets
// its SOCIAL_PRC row with member details, optional history, stops and pauses and a possible change
// of money receiver. All random choices come from the one "allowance" stream in family order, so
// adding, removing or reordering a draw shifts every later family's data.
void writeAllowance(Context &ctx)
{
    Rng rng = ctx.rngFor("allowance");
    auto prn = ctx.insert(QStringLiteral("SOCIALS_PRN"),
                          {"FID", "REGION_ID", "ACCR_DATE", "COMMENT", "PRN_LST_TIME", "PRN_TIME", "REC_STATE"});
    auto prnHist = ctx.insert(QStringLiteral("SOCIALS_PRN_HISTORY"), {"FID", "FID_VERSION", "PRN_LST_TIME", "PRN_TIME", "OP_DATE"});
    auto prc = ctx.insert(QStringLiteral("SOCIAL_PRC"),
                          {"FID", "REGION_ID", "REAL_PERSON_COUNT", "ACCR_DATE", "FULL_ADDRESS", "REC_VERSION"});
    auto prcHist = ctx.insert(QStringLiteral("SOCIAL_PRC_HISTORY"),
                              {"REC_ID", "FID", "FID_VERSION", "REGION_ID", "REAL_PERSON_COUNT", "ACCR_DATE",
                               "FULL_ADDRESS", "REC_VERSION", "OP_DATE"});
    auto details = ctx.insert(QStringLiteral("SOCIAL_PRC_DETAILS"),
                              {"REC_ID", "ITEM_NO", "PID", "MAIN_PERSON", "FIRST_NAME", "LAST_NAME", "BIRTH_DATE", "CODE",
                               "CHANGE_DATE"});
    auto without = ctx.insert(QStringLiteral("SOCIALS_PRN_WITHOUT_PRC"),
                              {"FID", "OWNER", "REC_DATE", "FORM", "MIZEZI_5", "MIZEZI_6", "MIZEZI_7", "MIZEZI_8",
                               "MIZEZI_9", "COMMENT", "OP_DATE", "STATE"});
    auto stops = ctx.insert(QStringLiteral("SOCIAL_STOPS_AND_PAUSES"),
                            {"FID", "REGION_ID", "ACTION_TYPE", "PID", "STOP_USER_ID", "STOP_CODE", "STOP_DATE", "COMMENT",
                             "STATE", "REC_DATE", "REC_DATE_RESTORE", "RESTORE_USER_ID", "RESTORE_CODE", "RESTORE_DATE"});
    auto receiver = ctx.insert(QStringLiteral("CHANGE_MONEY_RECIVER"), {"FID", "PID_OLD", "PID_NEW", "OWNER", "STATE", "REC_DATE"});

    const QVariant null;
    for (const Family &f : ctx.families) {
        if (!inRegister(ctx, f))
            continue;
        // The accrual date is the first of the month after registration: a family registered on
        // the 17th of a month is accrued from the 1st of the next.
        const QDate accr = firstOfMonth(f.registered.date().addMonths(1));
        // Printed on a day 1 to 40 days before today; the previous print time is put 30 days
        // earlier.
        const QDateTime printed = ctx.onDay(rng, ctx.today.addDays(-rng.range(1, 40)));
        prn.run({f.fid, f.deptId, accr, null, printed.addDays(-30), printed, 0});
        // About 20 in 100 also get a version-1 print history row, with print times 370 to 400 days
        // before the current print.
        if (rng.chance(20))
            prnHist.run({f.fid, 1, printed.addDays(-400), printed.addDays(-370), printed.addDays(-360)});

        // Of the first five families only index 1 lands here.
        if (!assigned(ctx, f)) {
            // Families waiting for the assignment: some suspended.
            if (f.index < 5 || rng.chance(50)) {
                // The showcase families' suspensions are of today or yesterday (the register's
                // first view); every fourth of the others has been processed already.
                const int form = f.index == 1 ? 1 : rng.range(1, 4);
                const QDateTime drawn = ctx.recentMoment(rng);
                // For the first five, the date moves to today for an even index and to yesterday
                // for an odd one, keeping the drawn time; index 1 is the only one of them that
                // reaches this branch, so its row is dated yesterday.
                const QDateTime at = f.index < 5 ? QDateTime(ctx.today.addDays(-(f.index % 2)), drawn.time()) : drawn;
                // Among the other families, those whose index is divisible by 4 are marked
                // processed (STATE 1): index 8 and 12 are, 9 is not.
                const int state = f.index >= 5 && f.index % 4 == 0 ? 1 : 0;
                // Form 1 always sets MIZEZI_5 and sets MIZEZI_6 about half the time; OP_DATE is
                // the start of the row's day.
                without.run({f.fid, f.ownerUserId, at, form, form == 1 ? QVariant(1) : null,
                             form == 1 && rng.chance(50) ? QVariant(1) : null, null, null, null, null,
                             at.date().startOfDay(), state});
            }
            // Unassigned families get no SOCIAL_PRC, stop or receiver rows.
            continue;
        }

        const QString address = f.geoAddress;
        // About 9 in 10 assignments are REC_VERSION 3, the rest 2.
        const int version = rng.chance(90) ? 3 : 2;
        prc.run({f.fid, f.deptId, int(f.members.size()), accr, address, version});
        // REC_ID for the detail and history rows below; it is read before any of them is inserted.
        const qint64 id = ctx.lastId();
        for (const Person &p : f.members) {
            // The head (ITEM_NO 1) is never blocked; any other member is, about 4 times in 100,
            // with a code B1 to B3 and a change date up to 200 days back.
            const bool blocked = p.itemNo > 1 && rng.chance(4);
            details.run({id, p.itemNo, p.pid, p.itemNo == 1 ? 1 : 0, p.geoFirst, p.geoLast, p.birth,
                         blocked ? QVariant(QStringLiteral("B%1").arg(rng.range(1, 3))) : null,
                         blocked ? QVariant(ctx.onDay(rng, ctx.today.addDays(-rng.range(1, 200)))) : null});
        }
        // About 15 in 100 get a version-1 history row with one person more, the accrual a year
        // earlier, REC_VERSION 2 and an operation date 20 days before the current accrual.
        if (rng.chance(15))
            prcHist.run({id, f.fid, 1, f.deptId, int(f.members.size()) + 1, accr.addYears(-1), address, 2,
                         ctx.onDay(rng, accr.addDays(-20))});

        // Pauses, stops and restorations: 100000000003 has an open pause, 100000000004 a
        // restorable stop (code 031).
        const int stopUser = f.ownerUserId;
        // Index 2: ACTION_TYPE 0 with code 001 and the head's PID, dated yesterday and never
        // restored, so it stays open.
        if (f.index == 2) {
            const QDateTime at = ctx.onDay(rng, ctx.today.addDays(-1));
            stops.run({f.fid, f.deptId, 0, f.members.first().pid, stopUser, QStringLiteral("001"), at.date(),
                       QStringLiteral("გადამოწმება"), 0, at, null, null, null, null});
        } else if (f.index == 3) {
            const QDateTime at = ctx.onDay(rng, ctx.today);
            stops.run({f.fid, f.deptId, 1, null, stopUser, QStringLiteral("031"), at.date(), null, 0, at, null, null,
                       null, null});
        } else if (f.index >= 5 && rng.chance(10)) {
            // Kind 0 is a pause with a code from 001 to 003 and the head's PID, kind 1 a stop with
            // one of the four listed codes and no PID, and kind 2 a pause that was restored.
            const int kind = rng.range(0, 2);
            const QDateTime at = ctx.recentMoment(rng);
            const QString code = kind == 0 ? QStringLiteral("00%1").arg(rng.range(1, 3))
                                           : QStringList{"011", "021", "031", "041"}.at(rng.range(0, 3));
            if (kind == 2) {
                // A pause that was restored later.
                const QDateTime back = at.addDays(rng.range(5, 60));
                stops.run({f.fid, f.deptId, 2, f.members.first().pid, stopUser, QStringLiteral("002"), at.date(), null,
                           0, at, back, stopUser, QStringLiteral("101"), back.date()});
            } else {
                stops.run({f.fid, f.deptId, kind, kind == 0 ? QVariant(f.members.first().pid) : null, stopUser, code,
                           at.date(), null, 0, at, null, null, null, null});
            }
        }
        // Needs at least two members, since the money moves from member 0 to member 1. Index 0
        // always gets a change dated today; the others get one about 4 times in 100, with STATE 1
        // about 30 times in 100.
        if (f.members.size() > 1 && (f.index == 0 || rng.chance(4))) {
            const QDateTime at = f.index == 0 ? ctx.onDay(rng, ctx.today) : ctx.recentMoment(rng);
            receiver.run({f.fid, f.members.at(0).pid, f.members.at(1).pid, f.ownerUserId, rng.chance(30) ? 1 : 0, at});
        }
    }
    // Runs after the loop and reuses the stops statement, so the fixed rows follow all the random
    // ones in the table.
    writeSuspensionBranches(ctx, stops);
}

void writeRemovalBranches(Context &ctx); // DemoRemoval.cpp

// Writes random rows into three removal queues from the "removals" stream; each queue is drawn
// separately, so one family may sit in several. The first five families are skipped here and left
// to the fixed branches.
void writeRemovals(Context &ctx)
{
    Rng rng = ctx.rngFor("removals");
    auto del = ctx.insert(QStringLiteral("FIDS_FOR_DELETE"),
                          {"FID", "FAMILY_OWNER_PID", "OWNER", "REASON", "COMMENT", "NEW", "REC_DATE", "OP_DATE"});
    auto delApp2 = ctx.insert(QStringLiteral("FIDS_FOR_DELETE_APP2"),
                              {"FID", "OWNER", "REASON", "COMMENT", "NEW", "REC_DATE", "OP_DATE"});
    auto delAll = ctx.insert(QStringLiteral("FIDS_FOR_DELETE_ALL"),
                             {"FID", "REGION_ID", "OWNER", "COMMENT", "NEW", "REC_DATE", "OP_DATE"});
    const QVariant null;
    for (const Family &f : ctx.families) {
        if (f.index < 5)
            continue;
        // About 4 in 100 families: NEW is a state from 0 to 2, the reason from 0 to 12, a comment
        // only for reason 10, and OP_DATE the next day whenever the state is not 0.
        if (rng.chance(4)) {
            const int state = rng.range(0, 2);
            const QDateTime at = ctx.recentMoment(rng);
            const int reason = rng.range(0, 12);
            del.run({f.fid, f.members.first().pid, f.ownerUserId, reason,
                     reason == 10 ? QVariant(geo(QStringLiteral("ოჯახმა დატოვა ქვეყანა"))) : null, state, at,
                     state ? QVariant(at.addDays(1)) : null});
        }
        // The App2 and all-removal queues each take about 2 in 100 families, with the same rule of
        // an OP_DATE only for a nonzero state.
        if (rng.chance(2)) {
            const int state = rng.range(0, 2);
            const QDateTime at = ctx.recentMoment(rng);
            delApp2.run({f.fid, f.ownerUserId, rng.range(0, 6), null, state, at, state ? QVariant(at.addDays(1)) : null});
        }
        if (rng.chance(2)) {
            const int state = rng.range(0, 2);
            const QDateTime at = ctx.recentMoment(rng);
            delAll.run({f.fid, f.regionId, f.ownerUserId, QStringLiteral("ორმაგი რეგისტრაცია"), state, at,
                        state ? QVariant(at.addDays(1)) : null});
        }
    }
    // The fixed branches are written after the random rows.
    writeRemovalBranches(ctx);
}

// The fixed cases of the bank and monitor windows (DemoBank.cpp).
void writeBankCases(Context &ctx);

// Bank data exists only for assigned families. It uses the same assigned() test that decides the
// SOCIAL_PRC rows in writeAllowance, so every bank row has an assignment. It draws from its own
// "bank" stream, and writeBankCases runs last to edit rows written here.
void writeBank(Context &ctx)
{
    Rng rng = ctx.rngFor("bank");
    const QStringList bankCols = {"FID", "REGION_ID", "ZIP_CODE", "DISTRICT", "CITY", "REGION", "GOVERNMENT", "VILLAGE",
                                  "FULL_ADDRESS", "LAST_NAME", "FIRST_NAME", "BIRTH_DATE", "PID", "AT_HOME", "BREAKED",
                                  "BREAKED_DATE", "ACCOUNT", "TOTAL_MONEY", "MONEY", "TRANS", "ACCEPT", "VALI",
                                  "DAKAVEBA", "SUL_DASAKAVEBELI", "DAKAVEBA_PROC", "COMMENT", "FROM_BANK_COMMENT",
                                  "VERSION"};
    auto bank = ctx.insert(QStringLiteral("SOCIAL_PRC_BANK_NEW"), bankCols);
    auto bankHist = ctx.insert(QStringLiteral("SOCIAL_PRC_BANK_NEW_HISTORY"), QStringList(bankCols) << "FID_VERSION" << "OP_DATE");
    const QStringList detailCols = {"FID", "OP_DATE", "MONEY", "TRANS", "ACCEPT", "VALI", "DAKAVEBA",
                                    "SUL_DASAKAVEBELI", "DAKAVEBA_PROC", "CALCULATED", "COMMENT", "FROM_BANK_COMMENT"};
    auto detail = ctx.insert(QStringLiteral("SOCIAL_PRC_BANK_NEW_DETAIL"), detailCols);
    auto detailHist = ctx.insert(QStringLiteral("SOCIAL_PRC_BANK_NEW_DETAIL_HISTORY"), QStringList(detailCols) << "FID_VERSION");
    auto benefits = ctx.insert(QStringLiteral("ORVEK2005_BANK.SOCIAL_PRC_BANK_NEW_DETAIL_BENEFITS"),
                               {"FID", "PID", "OP_DATE", "TRANSFERED_DATE", "BENEFIT_TYPE", "BEN_MONEY", "COMMENT",
                                "TRANSFER_COMMENT", "SOURCE", "USER_ID", "DEC_REC_ID"});
    auto auto_ = ctx.insert(QStringLiteral("ORVEK2005_BANK.SOCIAL_PRC_BANK_NEW_DETAIL_BENEFITS_AUTODAKAVEBA"),
                            {"FID", "DARCHENILI", "DAKAVEBA_PROC", "COMMENT", "USER_ID", "OP_DATE"});
    auto transfers = ctx.insert(QStringLiteral("ORVEK2005_BANK.SOCIAL_PRC_BANK_TRANSFERS"),
                                {"FID", "TRANSFERED_DATE", "FAMILY_MONEY", "CHILD_MONEY", "CHILD_CARD"});
    auto devnMain = ctx.insert(QStringLiteral("DEVN_COMPACT_MAIN"),
                               {"FAM_NO", "FID", "PID", "FAM_OWNER", "FNAME", "LNAME", "MNAME", "BIRTH_DATE", "ADDRESS",
                                "STATE", "STATE_INT"});
    auto devnDetail = ctx.insert(QStringLiteral("DEVN_COMPACT_DETAIL"),
                                 {"FAM_NO", "OP_DATE", "PID", "FNAME", "LNAME", "MNAME", "BIRTH_DATE", "ADDRESS", "AMOUNT"});
    const QStringList benefitNames = {"საარსებო შემწეობა", "ბავშვის დახმარება", "ბავშვის ბარათი", "ერთჯერადი დახმარება"};
    const QVariant null;
    const QDate month = QDate(ctx.today.year(), ctx.today.month(), 1);

    for (const Family &f : ctx.families) {
        if (!assigned(ctx, f))
            continue;
        const Person &p = f.members.first();
        // Monthly money is 60, plus 30 per member after the head, plus 50 when the score is under
        // 57000: three members scored 50000 get 60 + 60 + 50 = 170, and TOTAL_MONEY is six times
        // that, 1020.
        const double money = 60.0 + 30.0 * (f.members.size() - 1) + (f.score < 57000 ? 50 : 0);
        const bool differs = f.index == 0 || rng.chance(8);
        // A differing transfer is 10 to 50 lower, and VALI keeps the difference: 170 with a draw
        // of 3 transfers 140, with VALI 30.
        const double trans = differs ? money - 10 * rng.range(1, 5) : money;
        // Withholding sets DAKAVEBA 10, SUL_DASAKAVEBELI 120 and DAKAVEBA_PROC 10; index 0 always
        // has it, together with a differing transfer.
        const bool withholding = f.index == 0 || rng.chance(5);
        // Values follow bankCols one for one. DISTRICT and CITY both carry the city, GOVERNMENT
        // and VILLAGE are filled only when the family has a village, and ACCOUNT is a random
        // GE...TB... number.
        const QList<QVariant> row = {
            f.fid, f.deptId, f.zip, f.geoCity, f.geoCity, geo(ctx.regions.at(f.regionId).name),
            f.village.isEmpty() ? null : QVariant(f.geoCity), f.village.isEmpty() ? null : QVariant(f.geoVillage),
            f.geoAddress, p.geoLast, p.geoFirst, p.birth, p.pid, rng.chance(5) ? 1 : 0, 0, null,
            QStringLiteral("GE%1TB%2").arg(rng.range(10, 99)).arg(rng.range(100000000, 999999999)),
            money * 6, money, trans, 0.0, differs ? money - trans : 0.0, withholding ? 10.0 : 0.0,
            withholding ? 120.0 : 0.0, withholding ? 10.0 : 0.0,
            f.index == 0 ? QVariant(QStringLiteral("ანგარიში განახლდა")) : null, null, 1};
        bank.run(row);
        if (rng.chance(20)) {
            // A history row is the bank row plus FID_VERSION 1 and an OP_DATE six months back,
            // matching bankCols with its two extra columns.
            QList<QVariant> h = row;
            h << 1 << ctx.onDay(rng, month.addMonths(-6));
            bankHist.run(h);
        }
        // Six monthly detail rows, oldest first (m = 5 down to 0), at 10:00 on the first of each
        // month; only the current month transfers trans, the earlier ones the full money.
        for (int m = 5; m >= 0; --m) {
            const QDateTime at = QDateTime(month.addMonths(-m), QTime(10, 0));
            const QList<QVariant> d = {f.fid, at, money, m == 0 ? trans : money, 0.0, 0.0, withholding ? 10.0 : 0.0,
                                       withholding ? 120.0 : 0.0, withholding ? 10.0 : 0.0, money, null, null};
            detail.run(d);
            // Only the oldest month may get a history copy, about 20 in 100.
            if (m == 5 && rng.chance(20)) {
                QList<QVariant> h = d;
                h << 1;
                detailHist.run(h);
            }
        }

        // Benefit-level rows: 100000000005 and about a third of the others.
        if (f.index == 4 || (f.index >= 5 && rng.chance(30))) {
            // Four monthly benefit rounds; the current month's transfer date is left empty about
            // half the time, otherwise it is 5 to 12 days after the first.
            for (int m = 3; m >= 0; --m) {
                const QDateTime op = QDateTime(month.addMonths(-m), QTime(9, 0));
                const QVariant transferred = m == 0 && rng.chance(50) ? null : QVariant(op.addDays(rng.range(5, 12)));
                benefits.run({f.fid, p.pid, op, transferred, benefitNames.at(0), money, null, null,
                              QStringLiteral("AUTO"), 268, null});
                int children = 0;
                // Members born less than 16 years before today count as children: two children
                // give a child benefit of 20 and a card of 50.
                for (const Person &c : f.members)
                    if (c.birth.addYears(16) > ctx.today)
                        ++children;
                if (children > 0) {
                    benefits.run({f.fid, null, op, transferred, benefitNames.at(1), 10.0 * children, null, null,
                                  QStringLiteral("AUTO"), 268, null});
                    benefits.run({f.fid, null, op, transferred, benefitNames.at(2), 50.0, null, null,
                                  QStringLiteral("AUTO"), 268, null});
                }
                // Each month's transfer row sums up the month: family money, 10 per child, and the
                // card's 50 only when there are children.
                transfers.run({f.fid, transferred, money, 10.0 * children, children ? 50.0 : 0.0});
            }
            // Index 4 always gets an automatic withholding with 120 remaining at 10 percent; the
            // others get one about 10 in 100 times.
            if (f.index == 4 || rng.chance(10))
                auto_.run({f.fid, 120.0, 10.0, null, 268, ctx.onDay(rng, month)});
        }

        // Displaced persons' allowance for a few families.
        if (f.index == 4 || rng.chance(3)) {
            // FAM_NO is 50000 plus the family index (50004 for index 4), which ties the main row
            // to its detail rows.
            const int famNo = 50000 + f.index;
            const QString mname = geo(QStringLiteral("გიორგის"));
            devnMain.run({famNo, f.fid, p.pid, geo(p.first + QLatin1Char(' ') + p.last), p.geoFirst, p.geoLast,
                          mname, p.birth, f.geoAddress, geo(QStringLiteral("აქტიური")), 1});
            // Three monthly detail rows of 45 each, oldest first, at 12:00 on the first of each
            // month.
            for (int m = 2; m >= 0; --m)
                devnDetail.run({famNo, QDateTime(month.addMonths(-m), QTime(12, 0)), p.pid, p.geoFirst, p.geoLast,
                                mname, p.birth, f.geoAddress, 45.0});
        }
    }
    // Runs after the loop because its UPDATEs and DELETEs act by FID on rows that must already
    // exist.
    writeBankCases(ctx);
}

} // namespace zvk::schema::demo
