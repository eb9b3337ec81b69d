// Demo data: look-up tables, regions and departments, users, postal codes.
#include "DemoModel.h"

#include "GeoText.h"

namespace zvk::schema::demo {

// Fills the fixed look-up tables in order. Each list's position becomes its id, so reordering or
// inserting an entry in the middle renumbers every entry after it. It uses no random stream, so
// its rows are the same for every seed.
void writeLookups(Context &ctx)
{
    auto iniDt = ctx.insert(QStringLiteral("INI_DT"), {"IDS", "VALS"});
    // The next planned stop date: the first day of next month.
    const QDate next = QDate(ctx.today.year(), ctx.today.month(), 1).addMonths(1);
    // INI_DT is a key/value table: IDS holds the setting's name and VALS its value.
    iniDt.run({QStringLiteral("NEXT_STOP_DATE"), next});

    auto forms = ctx.insert(QStringLiteral("SOCIALS_PRN_WITHOUT_PRC_LINKS"), {"REC_ID", "DESCRIPTION"});
    const QStringList formNames = {"განცხადება შეჩერების შესახებ", "ოჯახი არ ცხოვრობს მისამართზე",
                                   "სასამართლოს გადაწყვეტილება", "სხვა"};
    // REC_ID is 1-based here, so the four forms get ids 1 to 4. The reasons table below follows
    // the same rule and gets ids 1 to 7.
    for (int i = 0; i < formNames.size(); ++i)
        forms.run({i + 1, geo(formNames.at(i))});

    auto reasons = ctx.insert(QStringLiteral("SOCIALS_PRN_WITHOUT_PRC_REASONS"), {"REC_ID", "DESCRIPTION"});
    const QStringList reasonNames = {"არასწორი ინფორმაცია შემოსავლის შესახებ", "ოჯახის წევრის გარდაცვალება",
                                     "საცხოვრებელი ადგილის შეცვლა", "ქონების დამალვა", "ოჯახის წევრი საზღვარგარეთ",
                                     "სოციალური აგენტის დასკვნა", "განმეორებითი შემოწმება"};
    for (int i = 0; i < reasonNames.size(); ++i)
        reasons.run({i + 1, geo(reasonNames.at(i))});

    auto delReasons = ctx.insert(QStringLiteral("FIDS_FOR_DELETE_REASONS"), {"REASON_ID", "REASON_TXT"});
    // The editor's thirteen reasons: REASON_ID is the index of the reason chosen there.
    const QStringList delNames = {"ოჯახის წევრთა შემადგენლობის ცვლილება", "საცხოვრებელი ადგილის ცვლილება",
                                  "ოჯახის წევრის სოციალური სტატუსის შეცვლა", "დაკმაყოფილებული საჩივარი",
                                  "საარსებო შემწეობის დანიშვნის შეჩერება", "ოჯახის ან ოჯახის წევრ(ებ)ის დუბლირება",
                                  "განმეორებითი შეფასება საკონტროლო სიების მიხედვით", "განმეორებითი შეფასების განაცხადი",
                                  "განმეორებითი შეფასება გენერირებული სიების მიხედვით",
                                  "უარი მონაცემთა ბაზაში რეგისტრაციაზე", "სხვა მიზეზი (მიუთითეთ)",
                                  "სადაზღვევო ვაუჩერის გაცემის შეჩერება",
                                  "მონიტორინგის შედეგათ მოწოდებული ინფორმაცია ან შეწყვეტის ოქმი"};
    // Unlike the two tables above, REASON_ID starts at 0, so the first reason is 0 and the last is
    // 12.
    for (int i = 0; i < delNames.size(); ++i)
        delReasons.run({i, geo(delNames.at(i))});

    // Codes of pauses (0), stops (1) and restorations (2).  Stop 031 is the restorable one.
    auto codes = ctx.insert(QStringLiteral("SOCIAL_STOPS_AND_PAUSES_CODES"), {"ACTION_CODE", "CODE", "DESCRIPTION"});
    // The action is the first column (0, 1 or 2), and the three-digit CODE is kept as text so its
    // leading zeros survive.
    const struct { int action; const char *code; const char *text; } codeRows[] = {
        {0, "001", "დროებითი შეჩერება გადამოწმებამდე"},
        {0, "002", "ბანკის ანგარიში დაბლოკილია"},
        {0, "003", "მიმღები ვერ იძებნება"},
        {1, "011", "ოჯახის ქულა აღემატება ზღვარს"},
        {1, "021", "ოჯახი უარს ამბობს დახმარებაზე"},
        {1, "031", "ოჯახი არ ცხოვრობს მისამართზე (აღდგენადი)"},
        {1, "041", "ყალბი ინფორმაცია"},
        {2, "101", "აღდგენა გადამოწმების შემდეგ"},
        {2, "102", "აღდგენა ოჯახის განცხადებით"},
    };
    for (const auto &c : codeRows)
        codes.run({c.action, QString::fromLatin1(c.code), geo(QString::fromUtf8(c.text))});

    auto blocks = ctx.insert(QStringLiteral("SOCIAL_PRC_PERSONS_BLOCK_CODES"), {"CODE", "DESCRIPTION"});
    const struct { const char *code; const char *text; } blockRows[] = {
        {"B1", "პირი გარდაცვლილია"},
        {"B2", "პირი საზღვარგარეთაა 90 დღეზე მეტ ხანს"},
        {"B3", "პირადი ნომერი არ ემთხვევა რეესტრს"},
    };
    for (const auto &b : blockRows)
        blocks.run({QString::fromLatin1(b.code), geo(QString::fromUtf8(b.text))});

    auto benefitTypes = ctx.insert(QStringLiteral("ORVEK2005_BANK.SOCIAL_BENEFIT_TYPES"), {"ID", "NAME", "HIDED"});
    const struct { int id; const char *name; int hided; } benefitRows[] = {
        {1, "საარსებო შემწეობა", 0},
        {2, "ბავშვის დახმარება", 0},
        {3, "ბავშვის ბარათი", 0},
        {4, "ერთჯერადი დახმარება", 0},
        {5, "ძველი ტიპის დახმარება", 1},
    };
    for (const auto &b : benefitRows)
        benefitTypes.run({b.id, QString::fromUtf8(b.name), b.hided ? QVariant(1) : QVariant()});

    auto groups = ctx.insert(QStringLiteral("ORVEK_ADD_GROUPS"), {"NAME", "COMMENT", "STATE", "DELETED"});
    // Groups get no explicit id; STATE 0 and a NULL DELETED on every row, and the second group has
    // a NULL COMMENT.
    groups.run({QStringLiteral("ადმინისტრატორები"), QStringLiteral("სრული უფლებები"), 0, QVariant()});
    groups.run({QStringLiteral("სოციალური აგენტები"), QVariant(), 0, QVariant()});
    groups.run({QStringLiteral("ზედამხედველები"), QStringLiteral("რეგიონული ზედამხედველები"), 0, QVariant()});
}

// Writes region and department rows into DEPTS, then one communication centre per department and
// one district per department. It draws from its own "depts" stream, so the WORK_TYPE draws do not
// move when other groups change.
void writeDepts(Context &ctx)
{
    Rng rng = ctx.rngFor("depts");
    auto depts = ctx.insert(QStringLiteral("DEPTS"), {"DEPT_ID", "REGION_ID", "DESCRIP", "IS_DEPT", "WORK_TYPE"});
    // The root row comes first: the region trees take the first region row as their root.
    for (const Region &r : ctx.regions)
        depts.run({r.id, r.id, geo(r.name), 0, 1});
    for (const Dept &d : ctx.depts)
        depts.run({d.deptId, d.regionId, geo(d.name), 1, rng.chance(8) ? 0 : 1});

    auto centres = ctx.insert(QStringLiteral("COMUNIC_CENTERS"), {"CCID", "RID", "DESCRIP"});
    auto districts = ctx.insert(QStringLiteral("DISTRICTS"), {"DID", "RID", "DESCRIP"});
    // A fixed centre with RID 101, named after the first department. It needs ctx.depts to be
    // non-empty.
    centres.run({QStringLiteral("1000000"), 101, geo(ctx.depts.first().name)});
    for (const Dept &d : ctx.depts) {
        // CCID is built from the department id, zero-padded to four digits.
        const QString ccid = QStringLiteral("1%100").arg(d.deptId, 4, 10, QLatin1Char('0'));
        centres.run({ccid, d.deptId, geo(d.name)});
        // Only at scales above 99999 does each department get a second centre row.
        if (ctx.scale > 99999)
            centres.run({QStringLiteral("1%101").arg(d.deptId, 4, 10, QLatin1Char('0')), d.deptId, geo(d.name)});
        districts.run({d.deptId, d.regionId, geo(d.name)});
    }
}

// One USERS row per model user. PSWHASH is the digest zvk::passwordDigest computes from the user
// name and the plain password, and USER_LAST_LOGIN starts NULL.
void writeUsers(Context &ctx)
{
    auto users = ctx.insert(QStringLiteral("USERS"),
                            {"USER_ID", "USER_NAME", "USER_FULL_NAME", "PSWHASH", "REGION_ID", "GROUP_ID", "USER_LAST_LOGIN"});
    for (const DemoUser &u : ctx.users)
        users.run({u.id, u.name, u.fullName, zvk::passwordDigest(u.name, u.password), u.regionId, u.groupId, QVariant()});
}

// For each postal code of each department, writes a city and a district row, village rows outside
// region 1, and a random subset of the twelve street names.
void writePostalCodes(Context &ctx)
{
    Rng rng = ctx.rngFor("postal");
    auto cities = ctx.insert(QStringLiteral("ZIP_CODE_CITYS_2"), {"ZIP_CODE", "CITY"});
    auto villagesT = ctx.insert(QStringLiteral("ZIP_CODE_VILLAGES_2"), {"ZIP_CODE", "GOVERNMENT", "VILLAGE"});
    auto districts = ctx.insert(QStringLiteral("ZIP_CODE_DISTRICTS_2"), {"ZIP_CODE", "DISTRICT"});
    auto streetsT = ctx.insert(QStringLiteral("ZIP_CODE_STREETS"), {"ZIP_CODE", "STREET"});
    const QStringList villageNames = {"ახალსოფელი", "ნაფარეული", "შრომა", "ვარდისუბანი", "კარდენახი",
                                      "წინანდალი", "ბახვი", "ქვიშხეთი", "ზემო ალვანი", "ფერსათი"};
    const QStringList streetNames = {"რუსთაველის ქ.", "ჭავჭავაძის ქ.", "აღმაშენებლის ქ.", "თამარ მეფის ქ.",
                                     "ნინოშვილის ქ.", "გორგასლის ქ.", "წერეთლის ქ.", "კოსტავას ქ.",
                                     "ვაჟა-ფშაველას ქ.", "გამსახურდიას ქ.", "ბარათაშვილის ქ.", "მშვიდობის ქ."};
    for (const Dept &d : ctx.depts) {
        const QString regionName = ctx.regions.at(d.regionId).name;
        for (const QString &zip : d.zips) {
            cities.run({zip, geo(d.name)});
            districts.run({zip, geo(d.name)});
            // Villages are grouped by their self-government (the department).
            if (d.regionId != 1) {
                // Departments of region 1 get no village rows; every other postal code gets three.
                for (int k = 0; k < 3; ++k)
                    villagesT.run({zip, geo(d.name), geo(villageNames.at((d.deptId + k) % villageNames.size()))});
            }
            for (const QString &s : streetNames)
                if (rng.chance(60))
                    streetsT.run({zip, geo(s)});
            Q_UNUSED(regionName);
        }
    }
}

} // namespace zvk::schema::demo
