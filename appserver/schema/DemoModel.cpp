/*
 * Builds the demo model that the table writers read: regions, departments with postal codes, user
 * accounts, social agents and generated families, all held in `Context`. Every random value comes
 * from an `Rng` stream derived from a group name and `ctx.seed`, so a seed reproduces the same
 * model. `buildModel` fills `ctx.regions` and `ctx.depts` first, then `ctx.users` and
 * `ctx.agents`, and only then the families, which pick owners from the users and indexes into the
 * agents. `insert` and `lastId` wrap the SQLite connection in `ctx.db` for the writers.
 * `documentedFamilies` returns a fixed catalogue of family numbers with descriptions.
 */
#include "DemoModel.h"

#include "GeoText.h"

#include <sqlite3.h>
#include <stdexcept>

namespace zvk::schema::demo {

// A thin wrapper so demo code converts text through the same `zvk::fnUnicodeToGeo` everywhere.
QString geo(const QString &unicode)
{
    return zvk::fnUnicodeToGeo(unicode);
}

// Joins city, optional village, street with house number, and optional home number. For example,
// city C, no village, street S, number 5, home 3 gives "C, S 5, " plus the home prefix and "3".
QString Family::fullAddress() const
{
    QString text = city;
    if (!village.isEmpty())
        text += QStringLiteral(", ") + village;
    text += QStringLiteral(", ") + street + QLatin1Char(' ') + addressNo;
    if (!home1.isEmpty())
        text += QStringLiteral(", ბ. ") + home1;
    return text;
}

// 64-bit FNV-1a over the group name, using the standard offset basis and prime. The seed is mixed
// into both the high and low halves. The same name and seed always give the same stream, and each
// group draws independently of the others.
Rng Context::rngFor(const char *group) const
{
    // FNV-1a of the group name mixed with the seed.
    quint64 h = 1469598103934665603ULL;
    for (const char *p = group; *p; ++p) {
        h ^= quint8(*p);
        h *= 1099511628211ULL;
    }
    return Rng(h ^ (quint64(seed) << 32) ^ seed);
}

// Hour 9 to 17, then minute, second and millisecond, all drawn from the caller's stream, so every
// call consumes four draws.
QDateTime Context::onDay(Rng &rng, const QDate &day) const
{
    return QDateTime(day, QTime(rng.range(9, 17), rng.range(0, 59), rng.range(0, 59), rng.range(0, 999)));
}

// r below 20 means today, 20 to 39 yesterday, anything else 2 to 730 days back (one extra draw).
QDateTime Context::recentMoment(Rng &rng) const
{
    const int r = rng.range(0, 99);
    if (r < 20)
        return onDay(rng, today);
    if (r < 40)
        return onDay(rng, today.addDays(-1));
    return onDay(rng, today.addDays(-rng.range(2, 730)));
}

// Linear search. An unknown id throws instead of returning a default, so writers that need a
// specific department fail at once.
const Dept &Context::dept(int deptId) const
{
    for (const Dept &d : depts)
        if (d.deptId == deptId)
            return d;
    throw std::runtime_error("demo data: unknown department");
}

// Maps a user's REGION_ID to a top region: values up to 13 stand as they are, others are divided
// by 100. For example, 1205 gives 12, 2150 gives 21 and 14 gives 0. If no user matches, every user
// becomes a candidate.
int Context::ownerFor(Rng &rng, int regionId) const
{
    QList<int> ids;
    for (const DemoUser &u : users) {
        const int top = u.regionId <= 13 ? u.regionId : u.regionId / 100;
        if (top == regionId)
            ids << u.id;
    }
    if (ids.isEmpty())
        for (const DemoUser &u : users)
            ids << u.id;
    return rng.pick(ids);
}

// The rowid of the most recent successful insert on this connection, so callers must read it
// before running another insert.
qint64 Context::lastId() const
{
    return sqlite3_last_insert_rowid(db);
}

// One "?" per column, so three columns give "INSERT INTO T (A, B, C) VALUES (?, ?, ?)". Values are
// later bound by position through `run`.
detail::Statement Context::insert(const QString &table, const QStringList &columns) const
{
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    return detail::Statement(db, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                     .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
}

namespace {

// `id` doubles as the region number, and `districts` order fixes each department's number within
// the region.
struct RegionDef {
    int id;
    const char *name;
    QList<const char *> districts;
};

// Regions 1..13 with their real districts (municipalities).  Region 0 is the country, the
// root of every region tree.
const QList<RegionDef> &regionDefs()
{
    // Built once on first use. Region 0 has no districts, so it adds a region but no departments.
    static const QList<RegionDef> defs = {
        {0, "საქართველო", {}},
        {1, "თბილისი", {"მთაწმინდა", "ვაკე", "საბურთალო", "კრწანისი", "ისანი", "სამგორი", "ჩუღურეთი", "დიდუბე", "ნაძალადევი", "გლდანი"}},
        {2, "აჭარა", {"ბათუმი", "ქობულეთი", "ხელვაჩაური", "ქედა", "შუახევი", "ხულო"}},
        {3, "გურია", {"ოზურგეთი", "ლანჩხუთი", "ჩოხატაური"}},
        {4, "იმერეთი", {"ქუთაისი", "ბაღდათი", "ვანი", "ზესტაფონი", "თერჯოლა", "სამტრედია", "საჩხერე", "ტყიბული", "წყალტუბო", "ჭიათურა", "ხარაგაული", "ხონი"}},
        {5, "კახეთი", {"თელავი", "ახმეტა", "გურჯაანი", "დედოფლისწყარო", "ლაგოდეხი", "საგარეჯო", "სიღნაღი", "ყვარელი"}},
        {6, "მცხეთა-მთიანეთი", {"მცხეთა", "დუშეთი", "თიანეთი", "ყაზბეგი"}},
        {7, "რაჭა-ლეჩხუმი და ქვემო სვანეთი", {"ამბროლაური", "ონი", "ცაგერი", "ლენტეხი"}},
        {8, "სამეგრელო-ზემო სვანეთი", {"ზუგდიდი", "ფოთი", "აბაშა", "მარტვილი", "სენაკი", "ჩხოროწყუ", "წალენჯიხა", "ხობი", "მესტია"}},
        {9, "სამცხე-ჯავახეთი", {"ახალციხე", "ადიგენი", "ასპინძა", "ახალქალაქი", "ბორჯომი", "ნინოწმინდა"}},
        {10, "ქვემო ქართლი", {"რუსთავი", "ბოლნისი", "გარდაბანი", "დმანისი", "თეთრიწყარო", "მარნეული", "წალკა"}},
        {11, "შიდა ქართლი", {"გორი", "კასპი", "ქარელი", "ხაშური"}},
        {12, "აფხაზეთი", {"სოხუმი", "გაგრა", "გუდაუთა", "ოჩამჩირე", "გალი"}},
        {13, "ცხინვალის რეგიონი", {"ახალგორი", "ცხინვალი"}},
    };
    return defs;
}

// The name, street and village pools below are drawn from by `rng.pick`; reordering or extending a
// list changes every later pick for a seed.
const QStringList &maleNames()
{
    static const QStringList l = {"გიორგი", "დავითი", "ნიკოლოზი", "ლევანი", "ირაკლი", "ზურაბი", "თამაზი", "გელა",
                                  "ვახტანგი", "ალექსანდრე", "მიხეილი", "შოთა", "ბესიკი", "ლაშა", "ოთარი", "გოჩა"};
    return l;
}

const QStringList &femaleNames()
{
    static const QStringList l = {"ნინო", "მარიამი", "თამარი", "ეკატერინე", "ნათია", "ქეთევანი", "მაია", "ლიკა",
                                  "სალომე", "ანა", "ნანა", "ეთერი", "მანანა", "ხათუნა", "ელენე", "ციური"};
    return l;
}

const QStringList &lastNames()
{
    static const QStringList l = {"ბერიძე", "კაპანაძე", "გელაშვილი", "მაისურაძე", "გიორგაძე", "ლომიძე", "ჯაფარიძე",
                                  "წიკლაური", "ხარაიშვილი", "ბოლქვაძე", "ნოზაძე", "კვარაცხელია", "შენგელია",
                                  "აბულაძე", "ჩიქოვანი", "დოლიძე", "ტაბატაძე", "ქავთარაძე", "მამულაშვილი", "გოგოლაძე"};
    return l;
}

const QStringList &streets()
{
    static const QStringList l = {"რუსთაველის ქ.", "ჭავჭავაძის ქ.", "აღმაშენებლის ქ.", "თამარ მეფის ქ.",
                                  "ნინოშვილის ქ.", "გორგასლის ქ.", "წერეთლის ქ.", "კოსტავას ქ.",
                                  "ვაჟა-ფშაველას ქ.", "გამსახურდიას ქ.", "ბარათაშვილის ქ.", "მშვიდობის ქ."};
    return l;
}

const QStringList &villages()
{
    static const QStringList l = {"ახალსოფელი", "ნაფარეული", "შრომა", "ვარდისუბანი", "კარდენახი", "წინანდალი",
                                  "ბახვი", "ქვიშხეთი", "ზემო ალვანი", "ფერსათი"};
    return l;
}

} // namespace

// The user accounts of the demo: one per rights rule of the client.  The passwords are the
// demo's published ones (README and demo-users.tsv).
static QList<DemoUser> demoUsers()
{
    // Login and password are taken as Latin-1, the full name is converted with `geo()`, and the
    // note is kept as UTF-8 text.
    auto u = [](int id, const char *name, const char *pass, int group, int region, const char *full, const char *note) {
        return DemoUser{id, QString::fromLatin1(name), QString::fromLatin1(pass), group, region,
                        geo(QString::fromUtf8(full)), QString::fromUtf8(note)};
    };
    return {
        u(10, "ADMIN", "admin1", 1, 0, "ნინო ბერიძე", "group 1, region 0, not privileged: supervisor of the whole country, can create generations"),
        u(91, "POWER91", "power91", 1, 1, "გიორგი კაპანაძე", "privileged user 91 (group 1, Tbilisi): power-user commands, may add declarations everywhere"),
        u(268, "AUTO268", "auto268", 2, 0, "ავტომატური ოპერაციები", "privileged user 268: the automatic operations account"),
        u(696, "POWER696", "power696", 4, 4, "ლევან გელაშვილი", "privileged user 696, supervisor group 4, Imereti"),
        u(2024, "POWER2024", "power2024", 6, 101, "თამარ მაისურაძე", "privileged user 2024, supervisor group 6, department 101 (Mtatsminda)"),
        u(1615, "GEN1615", "gen1615", 2, 5, "დავით გიორგაძე", "user 1615: may create generations (Kakheti case worker)"),
        u(59, "GEN59", "gen59", 3, 10, "მაია ლომიძე", "user 59: may create generations (group 3, Kvemo Kartli)"),
        u(401, "SUPER4", "super4", 4, 2, "ირაკლი ჯაფარიძე", "supervisor, group 4, Adjara"),
        u(601, "SUPER6", "super6", 6, 8, "ქეთევან წიკლაური", "supervisor, group 6, Samegrelo-Zemo Svaneti"),
        u(2201, "REVENUE", "revenue1", 22, 1, "ზურაბ ხარაიშვილი", "group 22: may run the revenue report"),
        u(201, "WORKER", "worker1", 2, 4, "ანა ბოლქვაძე", "case worker, group 2, Imereti (region 4)"),
        u(1301, "GROUP13", "group13", 13, 11, "ოთარ ნოზაძე", "group 13, Shida Kartli"),
        u(1205, "GALI", "gali1205", 2, 1205, "ელენე შენგელია", "department user: REGION_ID 1205 (Gali), top region 12"),
        u(1400, "REGION14", "region14", 2, 14, "ბესიკ აბულაძე", "REGION_ID 14: top region 0"),
        u(2150, "REGION2150", "region2150", 2, 2150, "სალომე ჩიქოვანი", "REGION_ID 2150: top region 21, region tree disabled"),
        u(300, "GROUP300", "group300", 300, 1, "შოთა დოლიძე", "group 300: never a supervisor (group numbers above 255)"),
    };
}

void buildModel(Context &ctx)
{
    // All model draws come from the "model" stream, so the order of draws below determines every
    // generated value.
    Rng rng = ctx.rngFor("model");

    // Regions, departments and their postal codes.
    int zipBase = 100;
    // The zip base grows by 10 per department. Department 101 gets "0100", "0101" and "0102", and
    // 102 starts at "0110". After Tbilisi's ten districts the base is 200, so department 201 gets
    // "0200" and "0201".
    for (const RegionDef &r : regionDefs()) {
        ctx.regions << Region{r.id, QString::fromUtf8(r.name)};
        int n = 0;
        for (const char *d : r.districts) {
            ++n;
            Dept dept;
            dept.deptId = r.id * 100 + n;
            dept.regionId = r.id;
            dept.name = QString::fromUtf8(d);
            // Tbilisi departments get three postal codes, all others two.
            const int count = r.id == 1 ? 3 : 2;
            for (int k = 0; k < count; ++k)
                dept.zips << QStringLiteral("%1").arg(zipBase + k, 4, 10, QLatin1Char('0'));
            zipBase += 10;
            ctx.depts << dept;
        }
    }

    ctx.users = demoUsers();

    // Social agents: two per region, a few with an ended contract.
    int agentNo = 0;
    // Region 0 is skipped, so there are 26 agents numbered 1 to 26. The code is 1000 + region * 10
    // + k; for example, region 2 with k = 1 gives "1021". Every agent is created with running set
    // to true and assigned to the region's first department.
    for (const Region &r : ctx.regions) {
        if (r.id == 0)
            continue;
        for (int k = 0; k < 2; ++k) {
            ++agentNo;
            Agent a;
            a.recId = agentNo;
            a.sacode = QStringLiteral("%1").arg(1000 + r.id * 10 + k, 4, 10, QLatin1Char('0'));
            const bool male = rng.chance(50);
            a.fullName = (male ? rng.pick(maleNames()) : rng.pick(femaleNames())) + QLatin1Char(' ') + rng.pick(lastNames());
            a.deptId = r.id * 100 + 1;
            a.running = true;
            ctx.agents << a;
        }
    }

    // Families.  The first five have memorable numbers (100000000001..100000000005) and sit in
    // Tbilisi's first department; the others get FIDs made of their communication centre
    // (1 + department + "00") and a serial number.
    qint64 personSerial = 0;
    // `ctx.scale` families are generated; `ctx.agents` must be non-empty because each family draws
    // an agent index.
    for (int i = 0; i < ctx.scale; ++i) {
        Family f;
        f.index = i;
        // The first five sit in the first department, 101; the rest pick any department.
        const Dept &d = i < 5 ? ctx.depts.first() : rng.pick(ctx.depts);
        f.deptId = d.deptId;
        f.regionId = d.regionId;
        // "1" + 4-digit department + "00" + 5-digit serial. For example, department 405 and i = 37
        // give "104050000037".
        f.fid = i < 5 ? QString::number(100000000001LL + i)
                      : QStringLiteral("1%100%2").arg(d.deptId, 4, 10, QLatin1Char('0')).arg(i, 5, 10, QLatin1Char('0'));
        // A serial above 99999 no longer fits in five digits. It then takes the two zeros: i =
        // 123456 in department 405 gives "1" + "0405" + "0123456".
        if (f.fid.size() != 12) // more than 99999 families: widen the serial into the centre's zeros
            f.fid = QStringLiteral("1%1%2").arg(d.deptId, 4, 10, QLatin1Char('0')).arg(i, 7, 10, QLatin1Char('0'));
        f.zip = rng.pick(d.zips);
        f.city = d.name;
        // Villages are drawn only for generated families outside Tbilisi; the 40 % draw is skipped
        // otherwise, which changes the draw sequence.
        f.village = (i >= 5 && d.regionId != 1 && rng.chance(40)) ? rng.pick(villages()) : QString();
        f.street = rng.pick(streets());
        f.addressNo = QString::number(rng.range(1, 120));
        f.home1 = rng.chance(40) ? QString::number(rng.range(1, 90)) : QString();
        // "5" followed by an eight-digit number.
        f.phone = QStringLiteral("5%1").arg(rng.range(50000000, 99999999));
        const QString family = rng.pick(lastNames());
        // Family 0 (100000000001) always has four members; the others have one to six.
        const int size = i == 0 ? 4 : rng.range(1, 6);
        for (int m = 0; m < size; ++m) {
            Person p;
            p.itemNo = m + 1;
            // Eleven digits, zero-padded; for example, serial 11 gives "01001000011". The serial
            // runs across all families, so PIDs never repeat.
            p.pid = QStringLiteral("%1").arg(1001000000LL + ++personSerial, 11, 10, QLatin1Char('0'));
            p.sex = m == 0 ? rng.range(0, 1) : rng.range(0, 1);
            p.first = p.sex ? rng.pick(maleNames()) : rng.pick(femaleNames());
            p.last = family;
            // The first two members are adults aged 25 to 80, and the others 1 to 24.
            const int age = m < 2 ? rng.range(25, 80) : rng.range(1, 24);
            // The day stays at 28 or below so the date is valid in every month.
            p.birth = QDate(ctx.today.year() - age, rng.range(1, 12), rng.range(1, 28));
            p.geoFirst = geo(p.first);
            p.geoLast = geo(p.last);
            f.members << p;
        }
        f.score = rng.range(30000, 100000);
        f.ownerUserId = ctx.ownerFor(rng, f.regionId);
        // The first five families are registered today (even index) or yesterday (odd index); the
        // others are spread by `recentMoment`.
        f.registered = i < 5 ? ctx.onDay(rng, ctx.today.addDays(-(i % 2))) : ctx.recentMoment(rng);
        f.agentIndex = rng.range(0, int(ctx.agents.size()) - 1);
        f.geoCity = geo(f.city);
        f.geoVillage = geo(f.village);
        f.geoStreet = geo(f.street);
        // Computed after city, village, street and house fields are set, since `fullAddress` reads
        // them.
        f.geoAddress = geo(f.fullAddress());
        ctx.families << f;
    }
}

// Pairs rather than a map, so a family number can appear under several topics and the list keeps
// the order given.
QList<QPair<QString, QString>> documentedFamilies()
{
    return {
        {QStringLiteral("100000000001"), QStringLiteral("four members; application V3 entered today (open), declaration V3 with members, allowance assigned and paid, bank row with a comment")},
        {QStringLiteral("100000000002"), QStringLiteral("application V3 entered yesterday and authorised (REC_STATE 100); allowance register without assignment (suspension possible); archived declaration V3 under moratorium (deletion refused)")},
        {QStringLiteral("100000000003"), QStringLiteral("archived declarations with members (deletion request possible; its declaration is from Tbilisi); open pause (a new pause refused, a stop only noted)")},
        {QStringLiteral("100000000004"), QStringLiteral("stop with code 031 (restorable); appears in the generations of 2015-05-25; a deletion request left undeleted (NEW 2)")},
        {QStringLiteral("100000000005"), QStringLiteral("benefit-level bank rows, border crossings and a vehicle registration of a member; pending deletion request; open stop 041 (not restorable), a pause restored yesterday and a cancelled stop")},
        {QStringLiteral("100000000001"), QStringLiteral("reports: the registry extract spells the first member's first name with another last letter (tolerated) and the second member's with another first letter (listed among non-compared persons); the first member has incomes in the revenue report; corrections: members and representative known to the civil registry")},
        {QStringLiteral("100000000002"), QStringLiteral("revenue report: the first member is on the exclusion list (message instead of incomes, refused by the server too)")},
        {QStringLiteral("100000000004"), QStringLiteral("persons abroad: the member crossed the border 90 days before the demo data was made (not listed; family 100000000005's second member, 91 days, is listed)")},
        {QStringLiteral("100000000006"), QStringLiteral("family information: every page filled (applications of all versions with persons registered elsewhere, ten declarations, score history, control lists, assignment events, bank records and transfers); extract available")},
        {QStringLiteral("100000000007"), QStringLiteral("refused archived application V3 with a member registered in family 6 (non-confirmed kind 4: refusal letter); also kinds 0, 5 and 11; extract pending at the service")},
        {QStringLiteral("100000000008"), QStringLiteral("refused archived application V3 without members registered elsewhere (no letter); control declaration not carried out (kind 9); extract refused by the service")},
        {QStringLiteral("100000000009"), QStringLiteral("deleted declaration without a new one (kind 3), assignment without allowance (kind 6), four-year declaration (kind 8), next V2 generation (kind 10)")},
        {QStringLiteral("100000000003"), QStringLiteral("bank information: withholding of 20 % capped at the 5 still to withhold; monitor row scored 70001 in a printed group (not listed)")},
        {QStringLiteral("100000000004"), QStringLiteral("bank information: correction larger than the month's money (negative transfer, debt out); monitor row taken into another generation (not listed)")},
        {QStringLiteral("100000000005"), QStringLiteral("benefit-level bank: a month not yet transferred and one of this month (summed: 390), older months; a manual correction row (light green), older rows grey; automatic withholding 20 % capped at 15")},
        {QStringLiteral("100000000001"), QStringLiteral("monitors: a second monitor row in a printed group four months old (the results editor updates the latest row); code 9990 belongs to a monitor whose contract ended")},
        {QStringLiteral("100000000001"), QStringLiteral("field work: today's monitoring result, written act and visit form, open (to authorise or correct)")},
        {QStringLiteral("100000000002"), QStringLiteral("field work: today's monitoring result, written act and visit form, authorised (silver)")},
        {QStringLiteral("100000000003"), QStringLiteral("field work: one member (01001000011) to record a result or a written act for; agents 0901 (two running contracts), 0902 (contract ended), 0903 (local name differs), 0904 (no local row yet)")},
        {QStringLiteral("100000000002"), QStringLiteral("FID utilities: an application V2, an application V3 and a declaration V3 in the history (the restore utilities bring them back); processed entry of the FIDs removal queue")},
        {QStringLiteral("100000000003"), QStringLiteral("removal: an archived application V2 to queue for deletion (\"Del Appl V2\" then processes the entry); accrual date to change")},
        {QStringLiteral("100000000004"), QStringLiteral("FID utilities: blocked allowance register row (status removal) and a cancellation form of a year ago; entries of both removal queues left by the processing (silver); control row confirmed outside the review (sky blue)")},
        {QStringLiteral("100000000005"), QStringLiteral("removal: pending entries in both removal queues (a second one refused; \"Chadzirva\" withdraws the FIDs-queue entry); reviewed control row (grey)")},
        {QStringLiteral("100000000001"), QStringLiteral("removal: processed entry of the applications removal queue (may be queued again); open control row to review")},
    };
}

} // namespace zvk::schema::demo
