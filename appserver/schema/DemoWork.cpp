// Demo data: generations, monitors and field work, correction requests, other agencies' sources.
#include "DemoModel.h"

#include "SqliteUtil.h"

#include <sqlite3.h>

#include <QHash>

#include <memory>
#include <vector>

namespace zvk::schema::demo {

namespace {

// Generation dates: fixed ones the users know (around 2013-09-30 and 2015-05-25/26) and
// recent ones relative to today.
QList<QDateTime> generationDates(const Context &ctx)
{
    // Five generation moments in a fixed order: three fixed past dates, then 35 and 7 days before
    // today. Callers depend on the order. inGeneration uses the list index as the generation
    // number, so index 1 is the second fixed date. writeFieldWork takes last(), the one seven days
    // back, as the control generation moment.
    return {QDateTime(QDate(2013, 9, 30), QTime(10, 15, 0)),
            QDateTime(QDate(2015, 5, 25), QTime(11, 0, 0)),
            QDateTime(QDate(2015, 5, 26), QTime(9, 30, 0)),
            QDateTime(ctx.today.addDays(-35), QTime(14, 20, 0)),
            QDateTime(ctx.today.addDays(-7), QTime(16, 45, 30, 120))};
}

// Whether a family is in the generation of the given index (at most about 1000 families each).
bool inGeneration(const Context &ctx, const Family &f, int gen, int salt)
{
    // Family index 3 is forced into generation 1 whatever the salt. It therefore appears in every
    // generation table at that date, on top of any generation its residue gives it.
    if (f.index == 3 && gen == 1) // 100000000004 is in the generations of 2015-05-25
        return true;
    // every is at least 5, so the residues of generations 0 to 4 differ and, for one salt, a
    // family lands in at most one of the five dates. For example, with scale 20000, every is 20:
    // index 10 with salt 0 gives 70 % 20 = 10, matching no generation. With scale 3000, every
    // becomes 5: index 1 gives 7 % 5 = 2 and joins generation 2. Roughly 5 of every `every`
    // families are chosen per salt.
    const int every = qMax(5, ctx.scale / 1000);
    return (f.index * 7 + salt) % every == gen % every;
}

// An invalid QVariant, put into row lists wherever a column is left empty.
const QVariant null;

} // namespace

void writeGenerations(Context &ctx)
{
    // Every chance and range call below draws from this one stream in a fixed order. Moving a
    // draw, or changing a condition that skips one, changes all later random rows of this group.
    Rng rng = ctx.rngFor("generations");
    const QList<QDateTime> dates = generationDates(ctx);
    // Shared by PRINTEDAPPLICATIONS and PRINTEDAPPLICATIONS2, so one row list can be run on both
    // statements.
    const QStringList oldCols = {"FID", "DATE", "REGION_ID", "ZIP_CODE", "ADT", "ADDR", "FAMILY_OWNER", "FAMembers",
                                 "REGION", "DISTRICT"};
    auto printed = ctx.insert(QStringLiteral("PRINTEDAPPLICATIONS"), oldCols);
    auto printed2 = ctx.insert(QStringLiteral("PRINTEDAPPLICATIONS2"), oldCols);
    // Takes only three columns: the FID, the generation moment and the department id.
    auto errors = ctx.insert(QStringLiteral("PRINTEDAPPLICATIONS_ERRORS"), {"FID", "DATE", "REGION_ID"});
    auto control = ctx.insert(QStringLiteral("PRINTEDCONTROL"),
                              {"DISTRICT_ID", "DATE", "ETAPI", "REGION", "ZIP_CODE", "FID", "CONTROL_REASONS",
                               "FULL_ADDRESS", "FO_OLD_FO", "FAMILY_MEMBERS", "SACODE", "FULL_NAME", "DISTRICT"});
    auto money = ctx.insert(QStringLiteral("PRINTED_FOR_GOVERNMENTS_MONEY"),
                            {"GEN_DATE", "REGION_ID", "REGION_NAME", "CITY", "ADDRESS", "ADDRESS_NO", "HOME_1",
                             "GOVERNMENT", "VILLAGE", "FID", "FULL_ADDRESS", "FO_NAME", "BIRTH_DATE", "FAMILY_MEMBERS",
                             "STATE", "DISTRICT", "ZIP_CODE"});
    auto v2 = ctx.insert(QStringLiteral("PRINTEDAPPLICATIONS_V2"),
                         {"DATE", "REGION_ID", "DIST", "ZIP_CODE", "FID", "ADT", "ADDR", "FAMILY_OWNER", "CONTAQT_PERSON",
                          "COUNT_MEMBERS", "COMMYNICATION_TYPE", "GEN_TYPE", "PHONES", "REREGISTER_TYPE", "REGION",
                          "DISTRICT"});
    auto v3 = ctx.insert(QStringLiteral("PRINTEDAPPLICATIONS_V3"),
                         {"DATE", "FID", "DOC_DATE", "DIST", "REGION_ID", "ZIP_CODE", "ADDR", "FAMILY_OWNER",
                          "CONTAQT_PERSON", "COMMYNICATION_TYPE", "GEN_TYPE", "PHONES", "REREGISTER_TYPE", "VHL_COMMENT",
                          "REGION", "DISTRICT"});
    // Column order for every member table written here: PRINTEDAPPLICATIONS_V3_FAMILY_MEMBERS and
    // the four *_FAMILY_MEMBERS tables. memberRow must give values in exactly this order, 17 of
    // them.
    const QStringList memberCols = {"REC_ID", "ITEM_NO", "PID", "FIRST_NAME", "LAST_NAME", "BIRTH_DATE", "SOC_GADARICXVA",
                                    "DEVN_TEXT", "DEVN_GADARICXVA", "PENS_GADARICXVA", "SHEM_CHARICXVA",
                                    "PENS_SOC_PAKETI", "PENS_SAX_KOMP", "MINDOBA", "REINTEGRACIA", "SOC_SXVA", "COMMENT"};
    auto v3Members = ctx.insert(QStringLiteral("PRINTEDAPPLICATIONS_V3_FAMILY_MEMBERS"), memberCols);
    // Four generation tables that each have a members table. Position t in this list picks salt 2
    // + t in inGeneration. t == 0 adds a control reason, and t == 2 marks a changed recipient in
    // the member rows.
    const QStringList withMembers = {"PRINTEDCONTROL_V2", "PRINTED_4_YEARS", "PRINTED_CHANGE_PERSON", "PRINTED_NEW_201503"};
    const QStringList genCols = {"DATE", "REGION_ID", "DIST", "ZIP_CODE", "FID", "ADDR", "CONTAQT_PERSON", "SACODE",
                                 "SA_NAME", "PHONES", "CONTROL_REASON", "ETAPI", "VHL_COMMENT", "REGION", "DISTRICT"};

    // Parallel lists: genStmts[t] inserts into withMembers[t] and memberStmts[t] inserts into the
    // matching _FAMILY_MEMBERS table.
    std::vector<std::unique_ptr<detail::Statement>> genStmts, memberStmts;
    for (const QString &t : withMembers) {
        // Builds an INSERT with one ? per column. The 15 genCols give 15 marks, and the 17
        // memberCols give 17.
        const auto prepare = [&](const QString &table, const QStringList &cols) {
            QStringList marks;
            for (int i = 0; i < cols.size(); ++i)
                marks << QStringLiteral("?");
            return std::make_unique<detail::Statement>(
                ctx.db, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, cols.join(", "), marks.join(", ")));
        };
        genStmts.push_back(prepare(t, genCols));
        memberStmts.push_back(prepare(t + QStringLiteral("_FAMILY_MEMBERS"), memberCols));
    }

    // Builds one member row for the members tables. The first member (itemNo 1) gets "60.00" in
    // SOC_GADARICXVA. Anyone whose 65th birthday is before today gets "180.00" in PENS_GADARICXVA,
    // so someone born 70 years ago gets it and someone born 40 years ago does not. COMMENT is set
    // only for member 2 when changePerson is true. The id must be the REC_ID of the generation row
    // just inserted.
    auto memberRow = [&](qint64 id, const Person &p, bool changePerson) -> QList<QVariant> {
        return {id, p.itemNo, p.pid, p.first, p.last, p.birth,
                p.itemNo == 1 ? QVariant(QStringLiteral("60.00")) : null, null, null,
                p.birth.addYears(65) < ctx.today ? QVariant(QStringLiteral("180.00")) : null, null, null, null, null,
                null, null, changePerson && p.itemNo == 2 ? QVariant(QStringLiteral("ახალი მიმღები")) : null};
    };

    // Dates in the outer loop and families in the inner loop. Random draws therefore happen date
    // by date, and a family is checked against every date.
    for (int g = 0; g < dates.size(); ++g) {
        const QDateTime at = dates.at(g);
        for (const Family &f : ctx.families) {
            const Dept &d = ctx.dept(f.deptId);
            // Looks the region up by list position equal to regionId. The Unicode name is passed
            // through geo() for the older tables and used as is for V2 and V3.
            const QString region = ctx.regions.at(f.regionId).name;
            const Person &owner = f.members.first();
            // Every family needs a valid agentIndex into ctx.agents, because .at() is used with no
            // check for an empty list.
            const Agent &agent = ctx.agents.at(f.agentIndex);
            // Salt 0 group: the old printed applications, their copy, the error list, the control
            // print and the money list.
            if (inGeneration(ctx, f, g, 0)) {
                QStringList names;
                for (const Person &p : f.members)
                    names << p.first + QLatin1Char(' ') + p.last;
                // The row follows oldCols. ADT is 30 days before registration, and names and
                // addresses go in the legacy encoding through geo() and the precomputed geo
                // fields.
                const QList<QVariant> row = {f.fid, at, f.deptId, f.zip, f.registered.addDays(-30), f.geoAddress,
                                             geo(owner.first + QLatin1Char(' ') + owner.last), geo(names.join(", ")),
                                             geo(region), geo(d.name)};
                printed.run(row);
                // About half of these families are copied into PRINTEDAPPLICATIONS2 with the
                // identical row. About 5% also get an error row.
                if (rng.chance(50))
                    printed2.run(row);
                if (rng.chance(5))
                    errors.run({f.fid, at, f.deptId});
                // ETAPI is 40 with a 70% chance, otherwise 30. The values of a braced list are
                // evaluated left to right, so the order of draws inside the row is fixed.
                control.run({f.deptId, at, rng.chance(70) ? 40 : 30, f.deptId, f.zip, f.fid,
                             geo(QStringLiteral("განმეორებითი შემოწმება")), f.geoAddress,
                             geo(owner.first + QLatin1Char(' ') + owner.last), geo(names.join(", ")), agent.sacode,
                             geo(agent.fullName), geo(d.name)});
                // GOVERNMENT and VILLAGE are filled only when the family has a village, with the
                // legacy city and village text. HOME_1 is empty when home1 is empty. STATE is
                // always 0.
                money.run({at, f.deptId, geo(region), f.geoCity, f.geoStreet, f.addressNo,
                           f.home1.isEmpty() ? null : QVariant(f.home1), f.village.isEmpty() ? null : QVariant(f.geoCity),
                           f.village.isEmpty() ? null : QVariant(f.geoVillage), f.fid, f.geoAddress,
                           geo(owner.first + QLatin1Char(' ') + owner.last), owner.birth, int(f.members.size()), 0,
                           geo(d.name), f.zip});
            }
            // Salt 1 group: V2 and V3 generations. Only V3 gets member rows, tied to it by the
            // REC_ID read just after its insert.
            if (inGeneration(ctx, f, g, 1)) {
                v2.run({at, f.regionId, f.deptId, f.zip, f.fid, f.registered.addDays(-20), f.fullAddress(),
                        owner.first + QLatin1Char(' ') + owner.last, owner.first + QLatin1Char(' ') + owner.last,
                        int(f.members.size()), QStringLiteral("ტელეფონი"), 1, f.phone, null, region, d.name});
                v3.run({at, f.fid, f.registered.addDays(-10), f.deptId, f.regionId, f.zip, f.fullAddress(),
                        owner.first + QLatin1Char(' ') + owner.last, owner.first + QLatin1Char(' ') + owner.last,
                        QStringLiteral("SMS"), 1, f.phone, null, rng.chance(5) ? QVariant(QStringLiteral("ავტომობილის მფლობელი")) : null,
                        region, d.name});
                // Must be read right after v3.run. Any insert in between would make lastId return
                // that row's id and attach the members to the wrong row.
                const qint64 id = ctx.lastId();
                for (const Person &p : f.members)
                    v3Members.run(memberRow(id, p, false));
            }
            // Each of the four tables uses its own salt, 2 to 5. A family can therefore sit in
            // different tables on different generation dates.
            for (int t = 0; t < withMembers.size(); ++t) {
                if (!inGeneration(ctx, f, g, 2 + t))
                    continue;
                detail::Statement &gen = *genStmts.at(t);
                detail::Statement &members = *memberStmts.at(t);
                // CONTROL_REASON is filled only for the first table (t == 0), and ETAPI is always
                // 40. The lastId read below must follow this insert directly.
                gen.run({at, f.regionId, f.deptId, f.zip, f.fid, f.fullAddress(), owner.first + QLatin1Char(' ') + owner.last,
                         agent.sacode, agent.fullName, f.phone,
                         t == 0 ? QVariant(QStringLiteral("შემთხვევითი შერჩევა")) : null, 40, null, region, d.name});
                const qint64 id = ctx.lastId();
                for (const Person &p : f.members)
                    members.run(memberRow(id, p, t == 2));
            }
        }
    }

    // Families ready for the next generation (the production database computes these views).
    auto appV2 = ctx.insert(QStringLiteral("VW_APP_V2_FOR_GENERATION"),
                            {"FID", "DIST", "REGION_ID", "ZIP_CODE", "ADT", "ADDR", "FAMILY_OWNER", "COUNT_MEMBERS"});
    // The three lists are filled by separate draws per family, 5%, 5% and 3%, so a family can
    // appear in several of them or in none.
    auto appV3 = ctx.insert(QStringLiteral("VW_APP_V3_FOR_GENERATION"),
                            {"FID", "DIST", "REGION_ID", "ZIP_CODE", "DOC_DATE", "ADDR", "FAMILY_OWNER", "COUNT_MEMBERS"});
    auto decl2 = ctx.insert(QStringLiteral("vDecl2YearPrintManager_201307"),
                            {"FID", "REGION_ID", "ZIP_CODE", "FULL_ADDRESS", "VISIT_DATE", "FO_FULL_NAME"});
    // These draws follow all generation draws in the same stream, so any change above shifts which
    // families land here.
    for (const Family &f : ctx.families) {
        const Person &owner = f.members.first();
        const QString ownerName = owner.first + QLatin1Char(' ') + owner.last;
        if (rng.chance(5))
            appV2.run({f.fid, f.deptId, f.regionId, f.zip, f.registered, f.fullAddress(), ownerName, int(f.members.size())});
        if (rng.chance(5))
            appV3.run({f.fid, f.deptId, f.regionId, f.zip, f.registered, f.fullAddress(), ownerName, int(f.members.size())});
        if (rng.chance(3))
            decl2.run({f.fid, f.deptId, f.zip, f.geoAddress, f.registered.addYears(-2), geo(ownerName)});
    }
}

// Writes the agent registers, the monitor generations, the control list and the visit and act
// registers, all from the "fieldwork" stream.
void writeFieldWork(Context &ctx)
{
    Rng rng = ctx.rngFor("fieldwork");
    auto agents = ctx.insert(QStringLiteral("SOCIAL_AGENTS"),
                             {"REC_ID", "SACODE", "FULL_NAME", "REGION_ID", "PHONE", "CONTRACT_START_DATE", "CONTRACT_END_DATE"});
    auto vurt = ctx.insert(QStringLiteral("SOCIAL_AGENTS_VURT"), {"REC_ID", "FULL_NAME", "RAION", "SACODE", "STATUS"});
    for (const Agent &a : ctx.agents) {
        // The phone is "5" followed by 8 random digits, nine digits in all. Contracts start at a
        // fixed date with no end date, so they are still running.
        agents.run({a.recId, a.sacode, a.fullName, a.deptId, QStringLiteral("5%1").arg(rng.range(50000000, 99999999)),
                    QDateTime(QDate(2012, 1, 1), QTime(0, 0)), null});
        // Only agents with an odd recId get a row in the local register, SOCIAL_AGENTS_VURT.
        if (a.recId % 2 == 1)
            vurt.run({a.recId, a.fullName, geo(ctx.dept(a.deptId).name), a.sacode, 1});
    }
    // Earlier contracts of some agents under the same code, ended.
    for (int i = 0; i < qMin(3, int(ctx.agents.size())); ++i) {
        // Up to three agents get an extra ended contract under the same SACODE. It has recId +
        // 1000, no phone, and closed dates that end before the running contract starts.
        const Agent &a = ctx.agents.at(i);
        agents.run({1000 + a.recId, a.sacode, a.fullName, a.deptId, null, QDateTime(QDate(2008, 1, 1), QTime(0, 0)),
                    QDateTime(QDate(2011, 12, 31), QTime(0, 0))});
    }
    // The local agent register's cases, under codes of their own: 0901 has two contracts
    // running at once (listed twice), 0902 only an ended one (its local row is not listed),
    // 0903 a local name that differs from its contract's (light red until copied over), 0904
    // a running contract without a local row (to be added).
    const QDateTime started(QDate(2014, 3, 1), QTime(0, 0));
    agents.run({5001, QStringLiteral("0901"), QStringLiteral("მარინა ქავთარაძე"), 101, null, started, null});
    // A second open contract for code 0901 with another REC_ID, starting two years after the
    // first, so two running rows share that code.
    agents.run({5011, QStringLiteral("0901"), QStringLiteral("მარინა ქავთარაძე"), 101, null, started.addYears(2), null});
    agents.run({5002, QStringLiteral("0902"), QStringLiteral("ზურაბ ბერიშვილი"), 101, null, started,
                QDateTime(QDate(2016, 6, 30), QTime(0, 0))});
    agents.run({5003, QStringLiteral("0903"), QStringLiteral("ეკატერინე გოგიჩაიშვილი"), 101, null, started, null});
    agents.run({5004, QStringLiteral("0904"), QStringLiteral("ლევან ჩხეიძე"), 101, null, started, null});
    // The RAION values are fixed legacy-encoded literals, written as they stand. Code 0904 gets no
    // local row here.
    vurt.run({5001, QStringLiteral("მარინა ქავთარაძე"), QStringLiteral("ÈÄËÀÅÉ"), QStringLiteral("0901"), 1});
    vurt.run({5002, QStringLiteral("ზურაბ ბერიშვილი"), QStringLiteral("ÂÏÒÉ"), QStringLiteral("0902"), 1});
    vurt.run({5003, QStringLiteral("ეკატერინე გოგიჩაძე"), QStringLiteral("ÌÝáÄÈÀ"), QStringLiteral("0903"), 1});

    auto monitors = ctx.insert(QStringLiteral("PRINTED_MONITORS"),
                               {"GEN_DATE", "FID_REC_ID", "FID", "DISTRICT_ID", "ZIP_CODE", "VISIT_DATE", "SACODE",
                                "FULL_ADDRESS", "FAMILY_SCORE", "FAMILY_MEMBERS", "SA_RESULT", "SA_SANDOOBA", "OTHER_GEN",
                                "OTHER_FAMILIES", "START_INSURANCE_DATE", "MONITOR_CODE", "MONITOR_VISIT_DATE",
                                "MONITOR_RESULT", "MONITOR_RESULT_DETAIL", "HAS_INSURANCE_POLICE", "COMMENT", "OWNER"});
    auto controlFids = ctx.insert(QStringLiteral("CONTROL_FIDS_VURT"),
                                  {"FID", "REGION_ID", "STATE", "OP_DATE", "IN_DATE", "SOURCE_TYPE", "FID_STATUS"});
    auto visits = ctx.insert(QStringLiteral("VW_CONTROL_FIDS_VURT_VISIT_DATE"), {"FID", "REC_DATE", "VISIT_DATE", "STATUS"});
    const QStringList actCols = {"FID", "OP_DATE", "REGION_ID", "ZIP_CODE", "ADDRESS", "SCORE", "LAST_DECL_REC_ID",
                                 "FAMILY_OWNER", "SACODE", "HEAD_OF_DEPARTAMENT", "OWNER", "STATE", "REC_DATE"};
    auto visitForms = ctx.insert(QStringLiteral("SOCIAL_AGENT_VISIT_FORM"), actCols);
    // Acts and results add REASON and REASON_COMMENT after the shared columns. The act lambda
    // appends these two values only when reasons > 0, so visit forms get 13 values and the others
    // 15.
    auto acts = ctx.insert(QStringLiteral("SOCIAL_AGENT_CERILOBITI_AQTI"), QStringList(actCols) << "REASON" << "REASON_COMMENT");
    auto results = ctx.insert(QStringLiteral("MONITORINGIS_SHEDEGI"), QStringList(actCols) << "REASON" << "REASON_COMMENT");
    // Filled after the family loop from the waiting counts, one row per department and postal
    // code.
    auto notMonitored = ctx.insert(QStringLiteral("vw_MONITORS_GEN"), {"DESCRIP", "DISTRICT_ID", "ZIP_CODE", "CNT"});

    // Two monitor generations, 60 and 14 days ago. Each monitor row picks one of them at random.
    const QList<QDateTime> monitorGens = {QDateTime(ctx.today.addDays(-60), QTime(12, 0, 0)),
                                          QDateTime(ctx.today.addDays(-14), QTime(15, 30, 0))};
    // The last generation date, seven days back. Control rows with source 1 use it as their
    // IN_DATE.
    const QDateTime controlGen = generationDates(ctx).last();
    // Counts per (department id, zip) of families that are neither a monitor row nor missed by the
    // 4% draw. As a QMap it yields the rows sorted by department, then zip.
    QMap<QPair<int, QString>, int> waiting;
    // Filled from the declarations view, which must already hold rows from an earlier group. If
    // the prepare fails or the view is empty, the map stays empty and each family falls back to
    // 900000 + index.
    QHash<QString, qint64> declOf; // FID -> REC_ID of its row in the declarations view
    {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(ctx.db, "SELECT FID, REC_ID FROM vw_DEC_V1_AND_V2", -1, &st, nullptr) == SQLITE_OK) {
            while (sqlite3_step(st) == SQLITE_ROW)
                declOf.insert(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))),
                              sqlite3_column_int64(st, 1));
        }
        // Runs whether or not the prepare succeeded. SQLite accepts a null statement in
        // sqlite3_finalize.
        sqlite3_finalize(st);
    }
    for (const Family &f : ctx.families) {
        const Agent &agent = ctx.agents.at(f.agentIndex);
        const Person &owner = f.members.first();
        // Family 0 always gets a monitor row. Others get one with a 6% chance, and the else branch
        // draws again only for families left out.
        if (f.index == 0 || rng.chance(6)) {
            const QDateTime gen = monitorGens.at(rng.range(0, 1));
            // The first family's result was entered yesterday (the results register's first view).
            const bool drawn = rng.chance(50);
            // A row is visited when the 50% draw succeeds, or always for family 0. Family 0's
            // visit is dated yesterday, and other visits five days after their generation.
            const bool visited = drawn || f.index == 0;
            const QDate visitDay = f.index == 0 ? ctx.today.addDays(-1) : gen.addDays(5).date();
            // VISIT_DATE is 100 days before the generation, and SACODE takes the agent's recId.
            // The monitor is the next agent in the list, wrapping with modulo: with 10 agents,
            // agentIndex 9 gives agent 0. The result is random 1 to 3 when drawn and 1 for an
            // undrawn family 0. OTHER_GEN is always empty, so every monitor row is counted by the
            // grouped insert at the end.
            monitors.run({gen, f.index + 1, f.fid, f.deptId, f.zip, gen.addDays(-100), agent.recId, f.geoAddress,
                          double(f.score), int(f.members.size()), rng.range(1, 3), rng.range(0, 1), null, 0, null,
                          visited ? QVariant(ctx.agents.at((f.agentIndex + 1) % ctx.agents.size()).recId) : null,
                          visited ? QVariant(visitDay.startOfDay()) : null,
                          visited ? QVariant(drawn ? rng.range(1, 3) : 1) : null, null, rng.range(0, 1), null,
                          visited ? QVariant(f.ownerUserId) : null});
        } else if (rng.chance(4)) {
            // Families not taken as monitors get a 4% chance to count as waiting in their
            // department and postal code.
            waiting[{f.deptId, f.zip}] += 1;
        }
        // About 4% of families join the control list. 40% of those are visited, and the source is
        // 0 or 1 at random.
        if (rng.chance(4)) {
            const bool visitedCtl = rng.chance(40);
            const int source = rng.range(0, 1);
            // Source 1 enters at the control generation moment. Source 0 enters on a random day 10
            // to 90 days back, at an office-hours time.
            const QDateTime in = source == 1 ? controlGen : ctx.onDay(rng, ctx.today.addDays(-rng.range(10, 90)));
            // A visit is an operation of its day; the visit view's status goes with the row when
            // the view's record is not older than that (every other family: a later operation).
            const QVariant op = visitedCtl ? QVariant(in.addDays(f.index % 2 ? 10 : 3)) : null;
            // STATE is 10 for visited rows and 0 otherwise. The status text differs to match.
            controlFids.run({f.fid, f.deptId, visitedCtl ? 10 : 0, op, in, source,
                             visitedCtl ? QVariant(QStringLiteral("მონახულებულია")) : QVariant(QStringLiteral("მოსანახულებელია"))});
            if (visitedCtl)
                visits.run({f.fid, in.addDays(3), in.addDays(2), QStringLiteral("დადასტურდა")});
        }
        // Families 0 and 1 always get a further control row 20 days back. Family 0's operation is
        // 10 days later and family 1's 3 days later, which gives the green and grey cases through
        // the same date comparison. They can also have a random row from above.
        if (f.index < 2) {
            // The showcase families are on the control list: the first visited (green), the
            // second visited with a confirmed status (grey).
            const QDateTime in(ctx.today.addDays(-20), QTime(10, 0));
            controlFids.run({f.fid, f.deptId, 10, in.addDays(f.index ? 3 : 10), in, 0, QStringLiteral("მონახულებულია")});
            visits.run({f.fid, in.addDays(3), in.addDays(2), QStringLiteral("დადასტურდა")});
        }
        // Visits refer to the family's declaration in the declarations view.  Reasons are
        // indexes of the register's list (written acts two, results four); the second reason
        // always comes with a comment.  Families 1 and 2 have today's rows: open for family 1
        // (to authorise), authorised for family 2.
        const qint64 declId = declOf.value(f.fid, 900000 + f.index);
        // Writes one visit, act or result row. Families 0 and 1 get a time today, and others a
        // recent moment. STATE is 0 for family 0 and 100 for family 1; other families get 100 with
        // a 25% chance. With reasons > 0 it draws a reason from 0 to reasons - 1. Reason 1 always
        // brings a comment, and other reasons bring one with a 30% chance.
        const auto act = [&](detail::Statement &stmt, int reasons) {
            const QDateTime at = f.index < 2 ? ctx.onDay(rng, ctx.today) : ctx.recentMoment(rng);
            const int state = f.index < 2 ? f.index * 100 : (rng.chance(25) ? 100 : 0);
            QList<QVariant> v = {f.fid, at.date(), f.deptId, f.zip, f.fullAddress(), f.score, declId, owner.pid,
                                 agent.recId, QStringLiteral("ნინო ბერიძე"), f.ownerUserId, state, at};
            if (reasons > 0) {
                const int reason = rng.range(0, reasons - 1);
                const bool comment = reason == 1 || rng.chance(30);
                v << reason << (comment ? QVariant(QStringLiteral("ოჯახი არ იმყოფებოდა სახლში")) : null);
            }
            stmt.run(v);
        };
        // Families 0 and 1 always get all three kinds of row. Every other family gets each kind
        // with its own 4% draw.
        if (f.index < 2 || rng.chance(4))
            act(visitForms, 0);
        if (f.index < 2 || rng.chance(4))
            act(acts, 2);
        if (f.index < 2 || rng.chance(4))
            act(results, 4);
    }
    // One row per department and postal code with its waiting count, the department name
    // legacy-encoded. The grouped insert that follows counts the monitor rows per generation,
    // department and postal code.
    for (auto it = waiting.cbegin(); it != waiting.cend(); ++it)
        notMonitored.run({geo(ctx.dept(it.key().first).name), it.key().first, it.key().second, it.value()});

    // The printed groups of the monitor generations, as the production view counts them.
    detail::execOn(ctx.db, QStringLiteral(
        "INSERT INTO vw_MONITORS_GEN_FOR_PRINT_GR (GEN_DATE, DESCRIP, DISTRICT_ID, ZIP_CODE, CNT) "
        "SELECT P.GEN_DATE, D.DESCRIP, P.DISTRICT_ID, P.ZIP_CODE, COUNT(*) FROM PRINTED_MONITORS P "
        "INNER JOIN DEPTS D ON D.DEPT_ID = P.DISTRICT_ID "
        "WHERE P.OTHER_GEN IS NULL GROUP BY P.GEN_DATE, D.DESCRIP, P.DISTRICT_ID, P.ZIP_CODE "
        "ORDER BY P.GEN_DATE, P.DISTRICT_ID, P.ZIP_CODE"));
}

// Writes person and address correction logs, extra control questions and one login audit row per
// user, from the "corrections" stream.
void writeCorrections(Context &ctx)
{
    Rng rng = ctx.rngFor("corrections");
    auto person = ctx.insert(QStringLiteral("CORRECT_PERSON_LOG"),
                             {"DECLARATION_REC_ID", "FID", "ITEM_NO", "OLD_PID", "OLD_FIRST_NAME", "OLD_LAST_NAME",
                              "OLD_SEX", "OLD_BIRTH_DATE", "NEW_PID", "NEW_FIRST_NAME", "NEW_LAST_NAME", "NEW_SEX",
                              "NEW_BIRTH_DATE", "COMMENT", "DOC_NO", "OWNER", "STATE", "REC_DATE"});
    auto address = ctx.insert(QStringLiteral("CORRECT_ADDRESS_LOG"),
                              {"FID", "OLD_VILLAGE", "OLD_ADDRESS", "OLD_ADDRESS_NO", "OLD_HOME_1", "OLD_FO_FIRST_NAME",
                               "OLD_FO_LAST_NAME", "OLD_FO_PASS_ID", "NEW_VILLAGE", "NEW_ADDRESS", "NEW_ADDRESS_NO",
                               "NEW_HOME_1", "NEW_FO_FIRST_NAME", "NEW_FO_LAST_NAME", "NEW_FO_PASS_ID", "COMMENT",
                               "DOC_NO", "OWNER", "STATE", "REC_DATE"});
    auto control = ctx.insert(QStringLiteral("DATA_FOR_CONTROL_FIDS"),
                              {"[reg#]", "[regioni]", "[rai#]", "[raioni]", "[misamarTi]", "[ZIP]", "[FID]",
                               "[soc#agenti]", "[ojaxis uflebamosili]", "[vizitis TariRi]", "[wevr#]", "[kiTxvis #]",
                               "[punqtis #]", "[mniSvneloba]", "[informaciis siswore dasturdeba 1]",
                               "[dadasturebis TariRi]", "REC_ID_FROM_DEC_ARC_V2", "ADD_DATE", "STATE", "OWNER"});
    auto log = ctx.insert(QStringLiteral("ORVEK2005_ADD_LOG"), {"USER_ID", "ACTION_CODE", "DESCRIP", "REC_DATE"});

    for (const Family &f : ctx.families) {
        const Person &owner = f.members.first();
        // Family 0 always logs a person correction, and other families do with a 3% chance. The
        // member is random. The new first name drops the last character and appends a fixed
        // letter, and the new birth date is a day later. PID, last name and sex keep their old
        // values.
        if (f.index == 0 || rng.chance(3)) {
            const Person &p = f.members.at(rng.range(0, int(f.members.size()) - 1));
            const QDateTime at = ctx.recentMoment(rng);
            person.run({900000 + f.index, f.fid, p.itemNo, p.pid, p.first, p.last, p.sex, p.birth, p.pid,
                        p.first.left(p.first.size() - 1) + QStringLiteral("ი"), p.last, p.sex, p.birth.addDays(1),
                        QStringLiteral("პირადობის მოწმობის მიხედვით"), QStringLiteral("N %1").arg(rng.range(100, 999)),
                        f.ownerUserId, rng.chance(30) ? 100 : 0, at});
        }
        // About 3% of families log an address correction. The new house number is the old one plus
        // two, so "15" gives "17", and a number toInt cannot read counts as 0, giving "2".
        // NEW_HOME_1 is left empty.
        if (rng.chance(3)) {
            const QDateTime at = ctx.recentMoment(rng);
            address.run({f.fid, f.village.isEmpty() ? null : QVariant(f.geoVillage), f.geoStreet, f.addressNo,
                         f.home1.isEmpty() ? null : QVariant(f.home1), owner.geoFirst, owner.geoLast, owner.pid,
                         f.village.isEmpty() ? null : QVariant(f.geoVillage), f.geoStreet,
                         QString::number(f.addressNo.toInt() + 2), null, owner.geoFirst, owner.geoLast, owner.pid,
                         QStringLiteral("ოჯახი გადავიდა მეზობელ სახლში"), QStringLiteral("N %1").arg(rng.range(100, 999)),
                         f.ownerUserId, rng.chance(30) ? 100 : 0, at});
        }
        // About 3% of families get two control questions, q = 1 and 2, with the same entry moment.
        // The visit date is 20 days before it, and the point number is "q.n" with n from 1 to 9.
        // The weight runs from 0.0 to 10.0 in tenths. Each question is confirmed with a 30%
        // chance, which fills the flag, a date a day later, STATE 1 and OWNER.
        if (rng.chance(3)) {
            const QDateTime added = ctx.recentMoment(rng);
            const Dept &d = ctx.dept(f.deptId);
            for (int q = 1; q <= 2; ++q) {
                const bool confirmed = rng.chance(30);
                control.run({f.regionId, ctx.regions.at(f.regionId).name, f.deptId, d.name, f.fullAddress(), f.zip, f.fid,
                             ctx.agents.at(f.agentIndex).sacode, owner.first + QLatin1Char(' ') + owner.last,
                             added.addDays(-20), int(f.members.size()), QString::number(q), QStringLiteral("%1.%2").arg(q).arg(rng.range(1, 9)),
                             double(rng.range(0, 100)) / 10.0, confirmed ? QVariant(1) : null,
                             confirmed ? QVariant(added.addDays(1)) : null, 900000 + f.index, added,
                             confirmed ? QVariant(1) : null, confirmed ? QVariant(f.ownerUserId) : null});
            }
        }
    }
    // A few audit-log rows of the last days.
    for (const DemoUser &u : ctx.users) {
        // Each user gets exactly one login row, at a recent moment.
        const QDateTime at = ctx.recentMoment(rng);
        log.run({u.id, QStringLiteral("LOGIN"), geo(QStringLiteral("შესვლა სისტემაში")), at});
    }
}

namespace {

/// Rows that show each rule of the report dialogs on the documented families (written after
/// the random rows of the other agencies' sources and of the bank list).
void writeReportCases(Context &ctx)
{
    // Every statement here changes rows earlier groups wrote. Running it before those groups would
    // find fewer or no matching rows.
    auto exec = [&ctx](const QString &sql) { detail::execOn(ctx.db, sql); };
    const QList<Family> &fams = ctx.families;
    // The cases below use families 0 to 4 by position, so fewer than five families skips them all.
    if (fams.size() < 5)
        return;

    // Attention register: rows listed for a withheld amount alone and for a comment alone.
    exec(QStringLiteral("UPDATE SOCIAL_PRC_BANK_NEW SET ACCEPT = 15 WHERE FID IN (SELECT FID FROM SOCIAL_PRC_BANK_NEW "
                        "WHERE FID > '100000000099' AND MONEY = TRANS AND COMMENT IS NULL AND SUL_DASAKAVEBELI = 0 AND ACCEPT = 0 "
                        "ORDER BY FID LIMIT 3)"));
    // The FID bound compares 12-digit strings, which matches numeric order and leaves out the
    // documented families. The first update set ACCEPT to 15 on the three lowest matches, so they
    // no longer satisfy ACCEPT = 0. This picks the three highest of the rest, and the two sets
    // cannot overlap.
    exec(QStringLiteral("UPDATE SOCIAL_PRC_BANK_NEW SET COMMENT = 'ბანკმა ანგარიში დახურა' WHERE FID IN (SELECT FID "
                        "FROM SOCIAL_PRC_BANK_NEW WHERE FID > '100000000099' AND MONEY = TRANS AND COMMENT IS NULL AND SUL_DASAKAVEBELI = 0 "
                        "AND ACCEPT = 0 ORDER BY FID DESC LIMIT 3)"));

    // Stopped persons: every blocked person is known to the registry extract; every second
    // one still waits for the district's action (ACTION_TYPE empty).
    exec(QStringLiteral("INSERT OR IGNORE INTO JUST.VW_JUST_SDB (P_PRIVATE_NUMBER, P_FIRST, P_LAST, P_BIRTH_DATE) "
                        "SELECT DISTINCT D.PID, D.FIRST_NAME, D.LAST_NAME, D.BIRTH_DATE FROM SOCIAL_PRC_DETAILS D "
                        "WHERE D.CODE IS NOT NULL AND D.PID IS NOT NULL"));
    // Among blocked persons, only even item numbers (2, 4, …) lose their ACTION_TYPE. That leaves
    // every second one waiting.
    exec(QStringLiteral("UPDATE FAMILY_DATA_PERSONS SET ACTION_TYPE = NULL WHERE ITEM_NO % 2 = 0 AND PASS_ID IN "
                        "(SELECT PID FROM SOCIAL_PRC_DETAILS WHERE CODE IS NOT NULL)"));

    // Tolerant name comparison (family 100000000001): the registry spells the first member's
    // first name with another last letter (tolerated), the second member's with another first
    // letter (listed).
    {
        // Runs after writeOutsideSources filled the extract, so it overrides whatever random
        // spelling those two PIDs got there.
        const QList<Person> &m = fams.at(0).members;
        const Person &a = m.at(0);
        detail::Statement upd(ctx.db, QStringLiteral("UPDATE JUST.VW_JUST_SDB SET P_FIRST = ? WHERE P_PRIVATE_NUMBER = ?"));
        // Replaces the last character with one of two fixed characters, picking the one that
        // differs from the current last character, so the spelling always changes.
        const QString endChanged = a.geoFirst.left(a.geoFirst.size() - 1) + (a.geoFirst.endsWith(u'É') ? u'À' : u'É');
        upd.run({endChanged, a.pid});
        if (m.size() > 1) {
            const Person &b = m.at(1);
            // Only when the family has a second member. The first character is replaced in the
            // same way, always by a different character.
            upd.run({(b.geoFirst.startsWith(u'À') ? QStringLiteral("Ä") : QStringLiteral("À")) + b.geoFirst.mid(1), b.pid});
        }
    }

    // Abroad: the member of 100000000004 crossed the border exactly 90 days ago (late on that
    // day, so not listed yet), the second member of 100000000005 91 days ago (listed).
    {
        // Fewer columns than the insert in writeOutsideSources: ACTION_DATE, VISIT_DATE and
        // CHECK_DATE stay empty.
        auto out = ctx.insert(QStringLiteral("BORDER.REP_OUT_OF_COUNTRY_PERSONS"),
                              {"REGION_ID", "OP_DATE", "PID", "FID", "PASS_ID", "ITEM_NO", "LAST_NAME", "FIRST_NAME",
                               "LEGAL_FAMILY_SCORE", "OP_TYPE", "BIRTH_DATE", "FAM_DAT_BD", "ACTION_TYPE", "FULL_ADDRESS",
                               "MEMBERS_COUNT"});
        auto checks = ctx.insert(QStringLiteral("BORDER.BORDER_CHECKS_ZVK"), {"PID", "CHECK_DATE", "OP_DATE", "OP_TYPE"});
        // Family index 3's representative left 90 days ago at 23:59, and family index 4's last
        // member left 91 days ago at 09:00. For a one-member family, last() is the representative.
        const struct { const Family *f; const Person *p; QDateTime left; } cases[] = {
            {&fams.at(3), &fams.at(3).members.first(), QDateTime(ctx.today.addDays(-90), QTime(23, 59))},
            {&fams.at(4), &fams.at(4).members.last(), QDateTime(ctx.today.addDays(-91), QTime(9, 0))}};
        for (const auto &c : cases) {
            const Family &f = *c.f;
            const Person &p = *c.p;
            out.run({f.deptId, c.left, p.pid, f.fid, p.pid, p.itemNo, p.geoLast, p.geoFirst, double(f.score), 1, p.birth,
                     p.birth, 0, f.geoAddress, int(f.members.size())});
            // One exit check of type 1 per case, with check and operation at the moment of
            // leaving.
            checks.run({p.pid, c.left, c.left, 1});
        }
    }

    // Revenue: the first member of 100000000001 has incomes; the first member of 100000000002
    // has incomes too but is on the exclusion list.
    {
        detail::Statement notShow(ctx.db, QStringLiteral("INSERT OR IGNORE INTO REVENUE.NOT_SHOW (PIROVNEBA_PN) VALUES (?)"));
        detail::Statement clear(ctx.db, QStringLiteral("DELETE FROM REVENUE.NOT_SHOW WHERE PIROVNEBA_PN = ?"));
        auto incomes = ctx.insert(QStringLiteral("REVENUE.INCOMES"),
                                  {"PERIODI", "PIROVNEBA_PN", "PIROVNEBA", "GANACEMIS_TANXA", "DAKAVEBULI_TANXA",
                                   "GANACEMIS_SAXE", "DAMSAQMEBELI_SK", "DAMSAQMEBELI"});
        const Person &shown = fams.at(0).members.first();
        const Person &hidden = fams.at(1).members.first();
        // The random 2% draw in writeOutsideSources can put this representative on the exclusion
        // list. Deleting first keeps them shown.
        clear.run({shown.pid});
        // INSERT OR IGNORE, so a row the random draw already added causes no failure.
        notShow.run({hidden.pid});
        // Three monthly rows per person, oldest first. The month three back has 880.0, then 870.0
        // and 860.0, each with 170.0 withheld.
        for (const Person *p : {&shown, &hidden}) {
            for (int m = 3; m >= 1; --m)
                incomes.run({ctx.today.addMonths(-m).toString(QStringLiteral("yyyy-MM")), p->pid,
                             p->first + QLatin1Char(' ') + p->last, 850.0 + 10 * m, 170.0, QStringLiteral("ხელფასი"),
                             QStringLiteral("204567891"), QStringLiteral("შპს სამშენებლო კომპანია")});
        }
    }
}

} // namespace

// Fills the other agencies' tables: the registry extract, border crossings, vehicle owners,
// revenue and a bank list. It then writes the fixed report cases over them.
void writeOutsideSources(Context &ctx)
{
    Rng rng = ctx.rngFor("outside");
    auto just = ctx.insert(QStringLiteral("JUST.VW_JUST_SDB"),
                           {"P_PRIVATE_NUMBER", "P_FIRST", "P_LAST", "P_BIRTH_DATE", "P_DEATH_DATE", "P_DEATH_STATUS"});
    auto out = ctx.insert(QStringLiteral("BORDER.REP_OUT_OF_COUNTRY_PERSONS"),
                          {"REGION_ID", "OP_DATE", "PID", "FID", "PASS_ID", "ITEM_NO", "LAST_NAME", "FIRST_NAME",
                           "LEGAL_FAMILY_SCORE", "OP_TYPE", "BIRTH_DATE", "FAM_DAT_BD", "ACTION_TYPE", "ACTION_DATE",
                           "FULL_ADDRESS", "VISIT_DATE", "CHECK_DATE", "MEMBERS_COUNT"});
    auto checks = ctx.insert(QStringLiteral("BORDER.BORDER_CHECKS_ZVK"), {"PID", "CHECK_DATE", "OP_DATE", "OP_TYPE"});
    auto vhl = ctx.insert(QStringLiteral("VHL_OWNERS.VW_PEOPLE_VHL_OWNERS"),
                          {"REGION_ID", "FID", "PERSONAL_NOM", "FIRST_NAME", "LAST_NAME", "VEHICLE_MAKE", "VEHICLE_YEAR", "REG_DATE"});
    auto notShow = ctx.insert(QStringLiteral("REVENUE.NOT_SHOW"), {"PIROVNEBA_PN"});
    auto incomes = ctx.insert(QStringLiteral("REVENUE.INCOMES"),
                              {"PERIODI", "PIROVNEBA_PN", "PIROVNEBA", "GANACEMIS_TANXA", "DAKAVEBULI_TANXA",
                               "GANACEMIS_SAXE", "DAMSAQMEBELI_SK", "DAMSAQMEBELI"});
    auto devn = ctx.insert(QStringLiteral("BANK_DEVN.FULL_MAIN"),
                           {"OP_DATE", "PersonalNumber", "Name", "Surname", "FathersName", "DateOfBirth", "FamilyNumber", "TRANS_MONEY"});
    const QStringList makes = {"Toyota", "Opel", "Mercedes-Benz", "ВАЗ", "Honda"};
    const QStringList employers = {"შპს სამშენებლო კომპანია", "სს საქართველოს ბანკი", "შპს აგრო ფერმა", "ქალაქის მერია"};

    for (const Family &f : ctx.families) {
        // Families 0 to 4 are always in the registry extract, and others with a 20% chance. The ||
        // skips the draw for the first five, as do the similar conditions below, so the draw count
        // varies per person.
        const bool registry = f.index < 5 || rng.chance(20);
        for (const Person &p : f.members) {
            if (registry) {
                // Registry spellings sometimes differ from the family data (a different ending).
                const bool dead = p.itemNo > 1 && rng.chance(3);
                // The extract keeps legacy-encoded names, as the family data it is compared with.
                const QString first = rng.chance(10) ? p.geoFirst.left(p.geoFirst.size() - 1) : p.geoFirst;
                just.run({p.pid, first, p.geoLast, p.birth, dead ? QVariant(ctx.today.addDays(-rng.range(10, 400))) : null,
                          dead ? QVariant(1) : null});
            }
            // Family index 4's first member always crosses the border, and every other person does
            // with a 2% chance. The exit is 30 to 400 days back, CHECK_DATE is the next day, and
            // VISIT_DATE is the family's registration moment.
            if ((f.index == 4 && p.itemNo == 1) || rng.chance(2)) {
                const QDateTime left = ctx.onDay(rng, ctx.today.addDays(-rng.range(30, 400)));
                out.run({f.deptId, left, p.pid, f.fid, p.pid, p.itemNo, p.geoLast, p.geoFirst, double(f.score), 1,
                         p.birth, p.birth, 0, left, f.geoAddress, f.registered, left.addDays(1),
                         int(f.members.size())});
                checks.run({p.pid, left, left, 1});
                // Half of the crossings get a type 2 check 5 to 20 days after leaving, with an
                // operation date 20 days after leaving.
                if (rng.chance(50))
                    checks.run({p.pid, left.addDays(rng.range(5, 20)), left.addDays(20), 2});
            }
            // About 2% of representatives are put on the revenue exclusion list.
            if (p.itemNo == 1 && rng.chance(2))
                notShow.run({p.pid});
            // Only members 1 and 2 who are over 18 can have incomes, with a 10% chance. They get
            // three monthly rows of 300 to 1500 with 20.0 withheld. The employer id is "2" plus 8
            // digits, and the employer name is one of the four listed.
            if (p.itemNo <= 2 && p.birth.addYears(18) < ctx.today && rng.chance(10)) {
                for (int m = 3; m >= 1; --m) {
                    const QDate period = ctx.today.addMonths(-m);
                    incomes.run({period.toString(QStringLiteral("yyyy-MM")), p.pid, p.first + QLatin1Char(' ') + p.last,
                                 double(rng.range(300, 1500)), 20.0, QStringLiteral("ხელფასი"),
                                 QStringLiteral("2%1").arg(rng.range(10000000, 99999999)), employers.at(rng.range(0, 3))});
                }
            }
            // About 1% of persons get three monthly bank rows at 10:00. They fall on the first day
            // of the month, from two months back to the current month, for 45.0 each.
            if (rng.chance(1)) {
                for (int m = 2; m >= 0; --m)
                    devn.run({QDateTime(QDate(ctx.today.year(), ctx.today.month(), 1).addMonths(-m), QTime(10, 0)), p.pid,
                              p.first, p.last, QStringLiteral("გიორგი"), p.birth, 70000 + f.index, 45.0});
            }
        }
        // Family index 4 always has a vehicle, and others with a 3% chance. The representative
        // owns one random make of the five, built between 1995 and 2018 and registered 30 to 2000
        // days back.
        if (f.index == 4 || rng.chance(3)) {
            const Person &p = f.members.first();
            vhl.run({f.deptId, f.fid, p.pid, p.first, p.last, makes.at(rng.range(0, makes.size() - 1)),
                     rng.range(1995, 2018), ctx.onDay(rng, ctx.today.addDays(-rng.range(30, 2000)))});
        }
    }
    // Runs last, so its updates and overrides act on the random rows written above.
    writeReportCases(ctx);
}

} // namespace zvk::schema::demo
