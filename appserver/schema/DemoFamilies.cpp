// Demo data: applications, declarations and the consolidated family data.
#include "DemoModel.h"

namespace zvk::schema::demo {

namespace {

// The column order must match the values appValues returns position by position: 30 columns.
const QStringList kAppColumns = {
    "ROW_VERSION", "REC_STATE", "APPLICATION_TYPE", "FID", "DOC_DATE", "REGION_ID", "FIRST_NAME", "LAST_NAME",
    "BIRTH_DATE", "PID", "PHONE", "FAMILY_MEMBER", "ZIP_CODE", "CITY", "REGION", "GOVERNMENT", "VILLAGE",
    "ADDRESS", "ADDRESS_NO", "HOME_1", "HOME_2", "PHONE_1", "PHONE_2", "EMAIL", "COMMUNICATION_TYPE",
    "COMMUNICATION_TYPE_TEXT", "REREGISTER_TYPE", "REREGISTER_TYPE_TEXT", "OWNER", "REC_DATE"};

// Builds one application row for the family's first member. It always makes three rng draws
// (communication, pick and type) even when pick is unused, so callers see the same stream position
// either way.
QList<QVariant> appValues(const Context &ctx, Rng &rng, const Family &f, int state, const QDateTime &at)
{
    const Person &p = f.members.first();
    // comm indexes the three texts from 1: comm 3 selects the third text.
    const int comm = rng.range(1, 3);
    const QString commText = QStringList{QStringLiteral("ტელეფონი"), QStringLiteral("SMS"), QStringLiteral("ტელეფონი, SMS")}.at(comm - 1);
    const int pick = rng.range(0, 2);
    const int type = rng.range(0, 2);
    // Reasons belong to a repeated assessment (type 2) only: one or two of the seven bits.
    const int rereg = type == 2 ? (pick == 0 ? 4 : pick == 1 ? 1 : 2 | 64) : 0;
    // REGION_ID receives the department id. FAMILY_MEMBER is 0 when the member count is a multiple
    // of four: 4 members gives 0, 3 gives 1. GOVERNMENT and VILLAGE stay NULL for families without
    // a village.
    return {0,
            state,
            type,
            f.fid,
            at.date(),
            f.deptId,
            p.first,
            p.last,
            p.birth,
            p.pid,
            f.phone,
            f.members.size() % 4 == 0 ? 0 : 1, // is the applicant a member of the family
            f.zip,
            f.city,
            ctx.regions.at(f.regionId).name,
            f.village.isEmpty() ? QVariant() : QVariant(f.city),
            f.village.isEmpty() ? QVariant() : QVariant(f.village),
            f.street,
            f.addressNo,
            f.home1.isEmpty() ? QVariant() : QVariant(f.home1),
            QVariant(),
            f.phone,
            QVariant(),
            QVariant(),
            comm,
            commText,
            rereg,
            rereg ? QVariant(QStringLiteral("ხელახალი რეგისტრაცია")) : QVariant(),
            f.ownerUserId,
            at};
}

// The common columns of every declaration table, legacy-encoded as the older tables store them.
const QStringList kDeclColumns = {"FID", "REGION_ID", "ZIP_CODE", "CITY", "REGION", "GOVERNMENT", "VILLAGE", "ADDRESS",
                                  "ADDRESS_NO", "HOME_1", "HOME_2", "HOME_PHONE", "HOME_PHONE_ALT", "FO_FIRST_NAME",
                                  "FO_LAST_NAME", "SACODE", "VISIT_DATE", "OWNER", "REC_DATE"};

// Returns the 19 values of kDeclColumns, using the geo-prefixed name fields. VISIT_DATE is two
// days before the record date, and SACODE is the recId of the family's agent.
QList<QVariant> declValues(const Context &ctx, const Family &f, const QDateTime &at)
{
    const Person &p = f.members.first();
    return {f.fid,
            f.deptId,
            f.zip,
            f.geoCity,
            geo(ctx.regions.at(f.regionId).name),
            f.village.isEmpty() ? QVariant() : QVariant(f.geoCity),
            f.village.isEmpty() ? QVariant() : QVariant(f.geoVillage),
            f.geoStreet,
            f.addressNo,
            f.home1.isEmpty() ? QVariant() : QVariant(f.home1),
            QVariant(),
            f.phone,
            QVariant(),
            p.geoFirst,
            p.geoLast,
            ctx.agents.at(f.agentIndex).recId,
            at.addDays(-2),
            f.ownerUserId,
            at};
}

} // namespace

// Writes the current application and an optional archived one for each family, each followed by
// its member rows.
void writeApplications(Context &ctx)
{
    Rng rng = ctx.rngFor("applications");
    auto app = ctx.insert(QStringLiteral("APPLICATIONS_V3"), kAppColumns);
    auto members = ctx.insert(QStringLiteral("APPLICATIONS_V3_FAMILY_MEMBERS"),
                              {"REC_ID", "ITEM_NO", "FIRST_NAME", "LAST_NAME", "BIRTH_DATE", "PID"});
    QStringList arcColumns = kAppColumns;
    arcColumns << "STATE" << "STATE_STR" << "IS_PRINTED";
    auto arc = ctx.insert(QStringLiteral("APPLICATIONS_V3_ARC"), arcColumns);
    auto arcMembers = ctx.insert(QStringLiteral("APPLICATIONS_V3_FAMILY_MEMBERS_ARC"),
                                 {"REC_ID", "ITEM_NO", "FIRST_NAME", "LAST_NAME", "BIRTH_DATE", "PID", "PERSON_STATE",
                                  "PERSON_STATE_TEXT"});

    for (const Family &f : ctx.families) {
        // The current application: most families; family 1 open, family 2 authorised.
        if (f.index < 5 || rng.chance(80)) {
            // Beyond the two fixed cases, a current application is authorised (100) when
            // chance(30) comes up and open (0) otherwise. Families with index below 5 always get
            // one.
            const int state = f.index == 0 ? 0 : f.index == 1 ? 100 : (rng.chance(30) ? 100 : 0);
            app.run(appValues(ctx, rng, f, state, f.registered));
            // The id is read straight after the parent insert, before any member insert, so every
            // member row carries this application's id.
            const qint64 id = ctx.lastId();
            for (const Person &p : f.members)
                members.run({id, p.itemNo, p.first, p.last, p.birth, p.pid});
        }
        // An archived earlier application: some refused (STATE <> 0) with a refused member.
        if (f.index == 2 || rng.chance(35)) {
            // Family index 2 always has a refused archived application.
            const bool refused = f.index == 2 || rng.chance(30);
            // The archived application is always written with state 100 and dated 200 to 900 days
            // before registration.
            QList<QVariant> v = appValues(ctx, rng, f, 100, ctx.onDay(rng, f.registered.date().addDays(-rng.range(200, 900))));
            // STATE 2 with its text for a refused application, otherwise 0 and NULL. IS_PRINTED is
            // always 0.
            v << (refused ? 2 : 0)
              << (refused ? QVariant(QStringLiteral("ოჯახის ქულა აღემატება ზღვარს")) : QVariant())
              << 0;
            arc.run(v);
            const qint64 id = ctx.lastId();
            for (const Person &p : f.members) {
                // Only the member whose ITEM_NO equals the member count is marked refused, and
                // only in a refused application.
                const bool personRefused = refused && p.itemNo == f.members.size();
                arcMembers.run({id, p.itemNo, p.first, p.last, p.birth, p.pid, personRefused ? 1 : 0,
                                personRefused ? QVariant(QStringLiteral("პირი საზღვარგარეთაა")) : QVariant()});
            }
        }
    }
}

// For each family, writes an optional current V3 declaration, optional archived V1, V2 and V3
// declarations with member, visit and history rows, and always one view row with its persons.
void writeDeclarations(Context &ctx)
{
    Rng rng = ctx.rngFor("declarations");
    QStringList v3Columns = kDeclColumns;
    v3Columns << "MOB_INDEX" << "MOB_PHONE" << "REC_STATE";
    auto v3 = ctx.insert(QStringLiteral("DECLARATIONS_V3"), v3Columns);
    auto v3Members = ctx.insert(QStringLiteral("DECLARATIONS_V3_FAMILY_MEMBERS"),
                                {"REC_ID", "ITEM_NO", "FIRST_NAME", "LAST_NAME", "BIRTH_DATE", "PID"});
    QStringList v1Columns = kDeclColumns;
    v1Columns << "MOB_PHONE_1" << "MOB_PHONE_2" << "FO_PASS_NO" << "FO_PASS_ID" << "REC_VERSION";
    auto v1Arc = ctx.insert(QStringLiteral("DECLARATIONS_ARC"), v1Columns);
    QStringList v1HistColumns = v1Columns;
    v1HistColumns << "REC_ID" << "FID_VERSION" << "OP_DATE";
    auto v1Hist = ctx.insert(QStringLiteral("DECLARATIONS_HISTORY"), v1HistColumns);
    QStringList v2Columns = kDeclColumns;
    v2Columns << "MOB_INDEX" << "MOB_PHONE";
    auto v2Arc = ctx.insert(QStringLiteral("DECLARATIONS_V2_ARC"), v2Columns);
    // The V3 archive shares the V2 column list, so both get the same appended values.
    auto v3Arc = ctx.insert(QStringLiteral("DECLARATIONS_V3_ARC"), v2Columns);
    QStringList v2HistColumns = v2Columns;
    v2HistColumns << "REC_ID" << "FID_VERSION" << "OP_DATE";
    auto v2Hist = ctx.insert(QStringLiteral("DECLARATIONS_V2_HISTORY"), v2HistColumns);
    auto v3Hist = ctx.insert(QStringLiteral("DECLARATIONS_V3_HISTORY"), v2HistColumns);
    const QStringList famCols = {"DID", "ITEM_NO", "FIRST_NAME", "LAST_NAME", "BIRTH_DATE", "SEX"};
    // The archived member tables differ only in their last column: PASS_ID for V1, PID for V2 and
    // V3. membersOf fills it with p.pid in every case.
    auto famArc = ctx.insert(QStringLiteral("DECLARATION_FAMILY_ARC"), QStringList(famCols) << "PASS_ID");
    auto famV2Arc = ctx.insert(QStringLiteral("DECLARATION_FAMILY_V2_ARC"), QStringList(famCols) << "PID");
    auto famV3Arc = ctx.insert(QStringLiteral("DECLARATION_FAMILY_V3_ARC"), QStringList(famCols) << "PID");
    auto visitArc = ctx.insert(QStringLiteral("DECLARATION_VISIT_ARC"), {"DID", "VISIT_NO", "VISIT_DATE", "SACODE"});
    auto view = ctx.insert(QStringLiteral("vw_DEC_V1_AND_V2"),
                           {"REC_ID", "FID", "REGION_ID", "REGION", "CITY", "VISIT_DATE", "PERSON_COUNT", "ZIP_CODE",
                            "GOVERNMENT", "VILLAGE", "ADDRESS", "ADDRESS_NO", "HOME_1", "HOME_2", "FO_PASS_ID",
                            "FO_PASS_NO", "FO_FIRST_NAME", "FO_LAST_NAME", "SACODE"});
    auto viewPersons = ctx.insert(QStringLiteral("vw_DEC_V1_AND_V2_PERSONS"),
                                  {"REC_ID", "FID", "ITEM_NO", "PID", "FIRST_NAME", "LAST_NAME", "BIRTH_DATE", "SEX"});

    for (const Family &f : ctx.families) {
        const Person &owner = f.members.first();
        const QString passNo = QStringLiteral("%1").arg(10000000 + f.index * 13 % 9000000, 9, 10, QLatin1Char('0'));
        // MOB_INDEX is "5" followed by a two-digit number from 50 to 99. MOB_PHONE is a separate
        // six-digit number.
        const QString mobIndex = QStringLiteral("5%1").arg(rng.range(50, 99));
        const QString mob = QString::number(rng.range(100000, 999999));

        // The current declaration V3 with its own members.
        if (f.index < 5 || rng.chance(50)) {
            // The first five families always get a current declaration dated at registration.
            // Others are dated by ctx.recentMoment. REC_STATE is 100 when chance(25) comes up,
            // otherwise 0.
            QList<QVariant> v = declValues(ctx, f, f.index < 5 ? f.registered : ctx.recentMoment(rng));
            v << mobIndex << mob << (rng.chance(25) ? 100 : 0);
            v3.run(v);
            const qint64 id = ctx.lastId();
            for (const Person &p : f.members)
                v3Members.run({id, p.itemNo, p.first, p.last, p.birth, p.pid});
        }

        // Archived declarations of the three versions, each with its member and visit rows.
        const QDateTime old = ctx.onDay(rng, ctx.today.addDays(-rng.range(400, 2500)));
        // Generic over the three statement types, so one body serves the V1, V2 and V3 archive
        // member tables.
        auto membersOf = [&](auto &stmt, qint64 did) {
            for (const Person &p : f.members)
                stmt.run({did, p.itemNo, p.geoFirst, p.geoLast, p.birth, p.sex, p.pid});
        };
        // Family index 2 always receives all three archived versions.
        if (f.index == 2 || rng.chance(30)) {
            QList<QVariant> v = declValues(ctx, f, old.addDays(-365));
            // MOB_PHONE_1 is the family phone, MOB_PHONE_2 is NULL, FO_PASS_ID is the owner's pid
            // and REC_VERSION is 1.
            v << f.phone << QVariant() << passNo << owner.pid << 1;
            v1Arc.run(v);
            const qint64 did = ctx.lastId();
            membersOf(famArc, did);
            if (rng.chance(30)) {
                // The history row reuses the archive values already in v and appends the archive
                // id as REC_ID, FID_VERSION 1 and an OP_DATE.
                v << did << 1 << old.addDays(-300);
                v1Hist.run(v);
            }
        }
        qint64 v2Id = 0;
        if (f.index == 2 || rng.chance(40)) {
            QList<QVariant> v = declValues(ctx, f, old);
            v << mobIndex << mob;
            v2Arc.run(v);
            v2Id = ctx.lastId();
            membersOf(famV2Arc, v2Id);
            // A V2 archive gets one visit; a V3 archive gets two, at days 170 and 178 after old.
            visitArc.run({v2Id, 1, old.addDays(-2), ctx.agents.at(f.agentIndex).recId});
            if (rng.chance(20)) {
                v << v2Id << 1 << old.addDays(30);
                v2Hist.run(v);
            }
        }
        if (f.index == 2 || rng.chance(30)) {
            QList<QVariant> v = declValues(ctx, f, old.addDays(180));
            v << mobIndex << mob;
            v3Arc.run(v);
            const qint64 did = ctx.lastId();
            membersOf(famV3Arc, did);
            visitArc.run({did, 1, old.addDays(170), ctx.agents.at(f.agentIndex).recId});
            visitArc.run({did, 2, old.addDays(178), ctx.agents.at(f.agentIndex).recId});
            if (rng.chance(20)) {
                v << did << 1 << old.addDays(200);
                v3Hist.run(v);
            }
        }

        // The declarations view: one row per family (corrections and field work look it up by FID).
        const qint64 viewId = v2Id ? v2Id : 900000 + f.index;
        view.run({viewId, f.fid, f.deptId, geo(ctx.regions.at(f.regionId).name), f.geoCity, old.addDays(-2),
                  int(f.members.size()), f.zip, f.village.isEmpty() ? QVariant() : QVariant(f.geoCity),
                  f.village.isEmpty() ? QVariant() : QVariant(f.geoVillage), f.geoStreet, f.addressNo,
                  f.home1.isEmpty() ? QVariant() : QVariant(f.home1), QVariant(), owner.pid, passNo, owner.geoFirst,
                  owner.geoLast, ctx.agents.at(f.agentIndex).recId});
        for (const Person &p : f.members)
            viewPersons.run({viewId, f.fid, p.itemNo, p.pid, p.geoFirst, p.geoLast, p.birth, p.sex});
    }
}

// Writes the consolidated family record with optional history, its persons, the FID list, older
// application forms, and occasional form-3 and moratorium rows.
void writeFamilyData(Context &ctx)
{
    Rng rng = ctx.rngFor("familydata");
    const QStringList cols = {"FID", "REGION_ID", "ZIP_CODE", "FULL_ADDRESS", "VISIT_DATE", "FAMILY_SCORE", "HOME_PHONE",
                              "MOB_PHONE", "FO_FULL_NAME", "FO_PASS_NO", "MEMBERS_COUNT", "FAMILY_PERSONS",
                              "LEGAL_FAMILY_SCORE", "SCORE_BEFORE_RECALC", "DOC_DATE", "ADT", "ACTIVE_VISIT_DATE",
                              "FID_VERSION"};
    auto data = ctx.insert(QStringLiteral("FAMILY_DATA"), cols);
    QStringList histCols = cols;
    histCols << "OP_DATE";
    auto hist = ctx.insert(QStringLiteral("FAMILY_DATA_HISTORY"), histCols);
    auto persons = ctx.insert(QStringLiteral("FAMILY_DATA_PERSONS"),
                              {"FID", "ITEM_NO", "PASS_ID", "FIRST_NAME", "LAST_NAME", "BIRTH_DATE", "SEX", "ACTION_TYPE"});
    auto allFids = ctx.insert(QStringLiteral("vw_ALL_FIDS"), {"FID"});
    auto app2 = ctx.insert(QStringLiteral("APPLICATIONS2"),
                           {"FID", "DOC_DATE", "ZIP_CODE", "CITY", "REGION", "GOVERNMENT", "ADDRESS", "HOME_1", "HOME_2",
                            "PHONE", "REGION_ID", "OWNER", "REC_DATE"});
    auto app2Arc = ctx.insert(QStringLiteral("APPLICATIONS2_ARC"),
                              {"FID", "DOC_DATE", "ZIP_CODE", "CITY", "REGION", "GOVERNMENT", "ADDRESS", "HOME_1",
                               "HOME_2", "PHONE", "REGION_ID", "OWNER", "REC_DATE", "STATE"});
    const QStringList famAppCols = {"FID", "ADT", "ZIP_CODE", "CITY", "ADDRESS_1", "ADDRESS_2", "STREET", "HOME_1",
                                    "HOME_2", "PHONE", "FAMILY_STATE", "IS_PRINTED"};
    auto famApp = ctx.insert(QStringLiteral("FAMILY_APPLICATIONS"), QStringList(famAppCols) << "REGION_ID" << "CCID");
    auto famAppHist = ctx.insert(QStringLiteral("FAMILY_APPLICATIONS_HISTORY"), QStringList(famAppCols) << "REC_ID");
    auto famAppDetails = ctx.insert(QStringLiteral("FAMILY_APPLICATION_DETAILS"),
                                    {"REC_ID", "ITEM_NO", "FIRST_NAME", "LAST_NAME", "BIRTH_DATE", "PASS_ID"});
    auto form3 = ctx.insert(QStringLiteral("FORM_3"), {"FID", "FAMILY_OWNER", "SACODE", "DT"});
    auto moratorium = ctx.insert(QStringLiteral("FID_MORATORIUM"), {"FID"});

    for (const Family &f : ctx.families) {
        const Person &owner = f.members.first();
        // The visit is 30 to 700 days ago, and ADT is 5 to 60 days before it.
        const QDateTime visit = ctx.onDay(rng, ctx.today.addDays(-rng.range(30, 700)));
        const QDateTime adt = visit.addDays(-rng.range(5, 60));
        const QString address = f.geoAddress;
        const double score = f.score;
        // 18 values in cols order. FAMILY_SCORE and LEGAL_FAMILY_SCORE are both the family score,
        // SCORE_BEFORE_RECALC is that score ±5000, and FID_VERSION is 2.
        QList<QVariant> v = {f.fid, f.deptId, f.zip, address, visit, score, f.phone, f.phone,
                             geo(owner.first + QLatin1Char(' ') + owner.last),
                             QStringLiteral("%1").arg(10000000 + f.index * 13 % 9000000, 9, 10, QLatin1Char('0')),
                             int(f.members.size()), int(f.members.size()), score, score + rng.range(-5000, 5000),
                             adt, adt, visit, 2};
        data.run(v);
        if (rng.chance(50)) {
            // The indexes follow cols: 4 is VISIT_DATE, 5 is FAMILY_SCORE and 17 is FID_VERSION.
            // Reordering cols breaks these assignments.
            QList<QVariant> h = v;
            h[4] = visit.addDays(-400);
            h[5] = score + 3000;
            h[17] = 1;
            h << visit.addDays(-1);
            hist.run(h);
        }
        for (const Person &p : f.members)
            persons.run({f.fid, p.itemNo, p.pid, p.geoFirst, p.geoLast, p.birth, p.sex, 0});
        allFids.run({f.fid});

        // Older application forms.
        const QDateTime appDate = adt.addDays(-rng.range(10, 90));
        const QList<QVariant> a2 = {f.fid, appDate.date(), f.zip, f.geoCity, geo(ctx.regions.at(f.regionId).name),
                                    f.village.isEmpty() ? QVariant() : QVariant(f.geoCity), f.geoStreet,
                                    f.home1.isEmpty() ? QVariant() : QVariant(f.home1), QVariant(), f.phone, f.deptId,
                                    f.ownerUserId, appDate};
        // The first five families always get an archived form. Any family gets either an archived
        // or a current form, never both.
        if (f.index < 5 || rng.chance(40)) {
            QList<QVariant> arcRow = a2;
            arcRow << (rng.chance(15) ? 1 : 0);
            app2Arc.run(arcRow);
        } else if (rng.chance(20)) {
            app2.run(a2);
        }
        if (rng.chance(30)) {
            // FAMILY_STATE is 1 when chance(80) comes up, otherwise one of 2, 4, 8 or 6.
            const int state = rng.chance(80) ? 1 : QList<int>{2, 4, 8, 6}.at(rng.range(0, 3));
            // CCID is the first seven characters of the FID.
            const QString ccid = f.fid.left(7);
            famApp.run({f.fid, appDate, f.zip, f.geoCity, f.geoStreet, QVariant(), f.geoStreet, f.home1,
                        QVariant(), f.phone, state, 0, f.deptId, ccid});
            const qint64 id = ctx.lastId();
            for (const Person &p : f.members)
                famAppDetails.run({id, p.itemNo, p.geoFirst, p.geoLast, p.birth, p.pid});
            // The history row points back to the new application through REC_ID, with FAMILY_STATE
            // 1 and IS_PRINTED 1.
            if (rng.chance(30))
                famAppHist.run({f.fid, appDate.addDays(-400), f.zip, f.geoCity, f.geoStreet, QVariant(),
                                f.geoStreet, f.home1, QVariant(), f.phone, 1, 1, id});
        }
        if (rng.chance(5))
            form3.run({f.fid, owner.pid, ctx.agents.at(f.agentIndex).recId, visit.addDays(10)});
        // The first five families never get a moratorium row.
        if (f.index >= 5 && rng.chance(2))
            moratorium.run({f.fid});
    }
}

} // namespace zvk::schema::demo
