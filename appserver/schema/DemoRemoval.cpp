// Demo data: the branches of the removal windows on the documented families, written without
// the group's random numbers so that every other row stays as it is.
//
//   applications removal queue (today): 100000000005 pending (a second entry is refused),
//       100000000001 processed (NEW 1, may be queued again), 100000000004 left by the
//       processing (NEW 2) with the reason "other" and its comment
//   FIDs removal queue (today): 100000000005 pending (can be withdrawn), 100000000002
//       processed, 100000000004 left by the processing
//   FID utilities: 100000000002 has an application V2, an application V3 and a declaration V3
//       in the history (the restore utilities bring them back); 100000000004 has a blocked
//       allowance register row (status removal) and a cancellation form of a year ago
//       (Del F3, Change CANCEL_3_Year)
//   control data (added today in district 101): an open row per family 100000000001-3, a row
//       of 100000000004 confirmed outside the review (sky blue) and a reviewed row of
//       100000000005 (grey)
#include "DemoModel.h"

namespace zvk::schema::demo {

void writeRemovalBranches(Context &ctx)
{
    if (ctx.families.size() < 5)
        return;
    const QVariant null;
    auto at = [&](int hour) { return QDateTime(ctx.today, QTime(hour, 5)); };
    const Family &f1 = ctx.families.at(0), &f2 = ctx.families.at(1), &f4 = ctx.families.at(3), &f5 = ctx.families.at(4);

    auto app2 = ctx.insert(QStringLiteral("FIDS_FOR_DELETE_APP2"), {"FID", "OWNER", "REASON", "COMMENT", "NEW", "REC_DATE", "OP_DATE"});
    app2.run({f5.fid, f5.ownerUserId, 1, null, 0, at(9), null});
    app2.run({f1.fid, f1.ownerUserId, 0, null, 1, at(8), at(12)});
    app2.run({f4.fid, f4.ownerUserId, 6, geo(QStringLiteral("ოჯახი საზღვარგარეთ გადავიდა")), 2, at(8), at(12)});

    auto all = ctx.insert(QStringLiteral("FIDS_FOR_DELETE_ALL"), {"FID", "REGION_ID", "OWNER", "COMMENT", "NEW", "REC_DATE", "OP_DATE"});
    all.run({f5.fid, f5.regionId, f5.ownerUserId, geo(QStringLiteral("ორმაგი რეგისტრაცია")), 0, at(9), null});
    all.run({f2.fid, f2.regionId, f2.ownerUserId, geo(QStringLiteral("ოჯახი აღარ არსებობს")), 1, at(8), at(13)});
    all.run({f4.fid, f4.regionId, f4.ownerUserId, geo(QStringLiteral("შეცდომით შეყვანილი")), 2, at(8), at(13)});

    // Histories the restore utilities work on.
    const Person &owner2 = f2.members.first();
    const QDateTime moved = QDateTime(ctx.today.addDays(-30), QTime(10, 0));
    auto app2Hist = ctx.insert(QStringLiteral("APPLICATIONS2_HISTORY"),
                               {"FID", "DOC_DATE", "ZIP_CODE", "CITY", "ADDRESS", "REGION_ID", "OWNER", "REC_DATE", "STATE",
                                "USER_ID", "COMMENT", "OP_DATE"});
    app2Hist.run({f2.fid, ctx.today.addYears(-3), f2.zip, f2.geoCity, f2.geoStreet, f2.deptId, f2.ownerUserId,
                  moved.addYears(-3), 0, 91, geo(QStringLiteral("შეცდომით წაიშალა")), moved});
    auto v3Hist = ctx.insert(QStringLiteral("APPLICATIONS_V3_HISTORY"),
                             {"REC_ID", "APPLICATION_TYPE", "FID", "DOC_DATE", "REGION_ID", "FIRST_NAME", "LAST_NAME",
                              "BIRTH_DATE", "PID", "ZIP_CODE", "CITY", "OWNER", "REC_DATE", "STATE", "USER_ID", "OP_DATE"});
    v3Hist.run({900000 + f2.index, 0, f2.fid, ctx.today.addYears(-1), f2.deptId, owner2.first, owner2.last, owner2.birth,
                owner2.pid, f2.zip, f2.city, f2.ownerUserId, moved.addYears(-1), 0, 91, moved});
    auto declHist = ctx.insert(QStringLiteral("DECLARATIONS_V3_HISTORY"),
                               {"REC_ID", "FID", "FID_VERSION", "REGION_ID", "ZIP_CODE", "CITY", "FO_FIRST_NAME", "FO_LAST_NAME",
                                "VISIT_DATE", "OWNER", "REC_DATE", "OP_DATE"});
    declHist.run({910000 + f2.index, f2.fid, 1, f2.deptId, f2.zip, f2.geoCity, owner2.geoFirst, owner2.geoLast,
                  moved.addDays(-60), f2.ownerUserId, moved.addDays(-58), moved});

    // A blocked register row and a cancellation form.
    detail::Statement block(ctx.db, QStringLiteral("UPDATE SOCIALS_PRN SET REC_STATE = 1 WHERE FID = ?"));
    block.run({f4.fid});
    auto form3 = ctx.insert(QStringLiteral("FORM_3"), {"FID", "FAMILY_OWNER", "SACODE", "DT"});
    form3.run({f4.fid, f4.members.first().pid, ctx.agents.isEmpty() ? null : QVariant(ctx.agents.first().recId),
               QDateTime(ctx.today.addYears(-1), QTime(11, 0))});

    // Control rows of today.
    auto control = ctx.insert(QStringLiteral("DATA_FOR_CONTROL_FIDS"),
                              {"[reg#]", "[regioni]", "[rai#]", "[raioni]", "[misamarTi]", "[ZIP]", "[FID]", "[soc#agenti]",
                               "[ojaxis uflebamosili]", "[vizitis TariRi]", "[wevr#]", "[kiTxvis #]", "[punqtis #]",
                               "[mniSvneloba]", "[informaciis siswore dasturdeba 1]", "[dadasturebis TariRi]",
                               "REC_ID_FROM_DEC_ARC_V2", "ADD_DATE", "STATE", "OWNER", "COMMENT"});
    for (int i = 0; i < 5; ++i) {
        const Family &f = ctx.families.at(i);
        const Dept &d = ctx.dept(f.deptId);
        const Person &o = f.members.first();
        const bool confirmed = i == 3, reviewed = i == 4;
        control.run({f.regionId, ctx.regions.at(f.regionId).name, f.deptId, d.name, f.fullAddress(), f.zip, f.fid,
                     ctx.agents.isEmpty() ? null : QVariant(ctx.agents.at(f.agentIndex).sacode),
                     o.first + QLatin1Char(' ') + o.last, QDateTime(ctx.today.addDays(-14), QTime(11, 0)),
                     int(f.members.size()), QString::number(3 + i % 2), QStringLiteral("%1.2").arg(3 + i % 2),
                     double(i + 1) * 1.5, confirmed || reviewed ? QVariant(1) : null,
                     confirmed || reviewed ? QVariant(at(10)) : null, 900000 + f.index, at(7), reviewed ? QVariant(1) : null,
                     reviewed ? QVariant(91) : null,
                     i == 0 ? QVariant(QStringLiteral("ოჯახის წევრი დროებით საზღვარგარეთაა")) : null});
    }
}

} // namespace zvk::schema::demo
