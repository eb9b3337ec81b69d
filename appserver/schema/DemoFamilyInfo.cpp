// Demo data: three families that show every page of the family information window and every
// list kind of the non-confirmed applications window (written last, so the other groups'
// random streams stay as they were).
//
//   100000000006  every page of the family information: applications of all versions with
//                 persons registered elsewhere, ten declarations, score history, control
//                 lists, assignment and suspension events, bank records and transfers; its
//                 extract is served by the fake extract service.
//   100000000007  an archived V3 application refused because a member is registered in
//                 another family (list kind 4, refusal letter), not answered (kinds 0 and 5),
//                 ready for the next V3 generation (kind 11); its extract is pending.
//   100000000008  a refused archived V3 application without members registered elsewhere
//                 (no letter), a control declaration not carried out (kind 9); the extract
//                 service refuses its extract.
//   100000000009  a deleted declaration without a new one (kind 3), an assignment without an
//                 allowance (kind 6), due for the four-year declaration (kind 8) and ready for
//                 the next V2 generation (kind 10).
#include "DemoModel.h"

namespace zvk::schema::demo {

namespace {

// The four family numbers written here. Each has twelve digits like the generated FIDs, and the
// closing UPDATE filters its rows on all four.
const QString kFid6 = QStringLiteral("100000000006");
const QString kFid7 = QStringLiteral("100000000007");
const QString kFid8 = QStringLiteral("100000000008");
const QString kFid9 = QStringLiteral("100000000009");
// The ids follow buildModel's rule deptId = region * 100 + district number, so 101 and 201 are the
// first districts of regions 1 and 2. `ctx.dept(kDept2)` throws `std::runtime_error` if the model
// lacks department 201.
constexpr int kDept = 101;     // the first department of Tbilisi (families 6 and 9)
constexpr int kRegion = 1;
constexpr int kDept2 = 201;    // the first department of Adjara (families 7 and 8)
constexpr int kRegion2 = 2;

// Builds a moment on a date with a fixed time (10:00 by default, no seconds), so the same `today`
// always yields the same stored values.
QDateTime at(const QDate &d, int h = 10, int m = 0)
{
    return QDateTime(d, QTime(h, m));
}

// Printed rows use the demo's generation dates, so no generation date is added.
const QDateTime kGen2013(QDate(2013, 9, 30), QTime(10, 15, 0));
// Fixed generation moments shared with the generations other groups write, so these families
// appear in the same generations.
const QDateTime kGen20150525(QDate(2015, 5, 25), QTime(11, 0, 0));
const QDateTime kGen20150526(QDate(2015, 5, 26), QTime(9, 30, 0));
// Both moments are measured back from `ctx.today`. `recentGeneration` is used for both V3 printed
// rows, so families 6 and 7 land in one generation. `lastGeneration` keeps a millisecond part,
// which the control rows copy exactly.
QDateTime recentGeneration(const Context &ctx) { return QDateTime(ctx.today.addDays(-35), QTime(14, 20, 0)); }
QDateTime lastGeneration(const Context &ctx) { return QDateTime(ctx.today.addDays(-7), QTime(16, 45, 30, 120)); }

} // namespace

// Reads `ctx.agents`, `ctx.depts` and `ctx.users`, falling back to fixed values when they are
// empty. `ctx.dept(kDept2)` has no fallback, so `buildModel` must run first. It must also run
// after the other groups, because the final UPDATE resets insert stamps.
void writeFamilyInfo(Context &ctx)
{
    const QVariant null;
    const QDate today = ctx.today;
    // Agent record 1 is the fallback; `buildModel` numbers agents from 1, so this matches its
    // first agent.
    const int agent = ctx.agents.isEmpty() ? 1 : ctx.agents.first().recId;
    // With `buildModel`'s numbering, region 0 has no districts, so department 101 is the first
    // one. Its codes start at zipBase 100, giving "0100", the same as the fallback.
    const QString zip = ctx.depts.isEmpty() || ctx.depts.first().zips.isEmpty() ? QStringLiteral("0100")
                                                                                : ctx.depts.first().zips.first();
    // Some columns take `geo()`-converted text and others raw Unicode; each table below keeps the
    // form it is given here.
    const QString city = geo(QStringLiteral("თბილისი"));
    const QString street = geo(QStringLiteral("ჭავჭავაძის გამზ."));
    const QString region = geo(QStringLiteral("თბილისი"));
    // After Tbilisi's ten districts zipBase has reached 200, so department 201's first code is
    // "0200". "6000" is used only if that department has no codes.
    const QString zip2 = ctx.dept(kDept2).zips.isEmpty() ? QStringLiteral("6000") : ctx.dept(kDept2).zips.first();
    // Left unconverted because the V3 tables store raw Unicode; `geo(batumi)` is applied where the
    // older tables need it.
    const QString batumi = QStringLiteral("ბათუმი");

    // ---- applications (versions 1 to 3, current and archived) -----------------------------
    auto famApp = ctx.insert(QStringLiteral("FAMILY_APPLICATIONS"),
                             {"FID", "ADT", "ZIP_CODE", "CITY", "ADDRESS_1", "ADDRESS_2", "STREET", "HOME_1", "HOME_2",
                              "PHONE", "FAMILY_STATE", "IS_PRINTED", "REGION_ID", "CCID"});
    // The history row reuses the current application's rowid as REC_ID, tying the two versions
    // together.
    auto famAppHist = ctx.insert(QStringLiteral("FAMILY_APPLICATIONS_HISTORY"),
                                 {"REC_ID", "FID", "ADT", "ZIP_CODE", "CITY", "ADDRESS_1", "ADDRESS_2", "STREET", "HOME_1",
                                  "HOME_2", "PHONE", "FAMILY_STATE", "IS_PRINTED"});
    auto details = ctx.insert(QStringLiteral("FAMILY_APPLICATION_DETAILS"),
                              {"REC_ID", "ITEM_NO", "FIRST_NAME", "LAST_NAME", "BIRTH_DATE", "PASS_ID"});
    auto printed = ctx.insert(QStringLiteral("PRINTEDAPPLICATIONS"), {"FID", "DATE", "REGION_ID", "ZIP_CODE", "ADT"});

    // February 14 three years before this year; for example, with today 2024-06-10 this is
    // 2021-02-14.
    const QDate adt6(today.year() - 3, 2, 14);
    famApp.run({kFid6, at(adt6), zip, city, street, null, street, QStringLiteral("12"), null, QStringLiteral("555123456"),
                1, 1, kDept, QStringLiteral("1000000")});
    // Must be read straight after the insert; any later insert on the connection replaces the last
    // rowid.
    const qint64 app6 = ctx.lastId();
    // An older version of the same application dated two years before adt6, with IS_PRINTED 0.
    famAppHist.run({app6, kFid6, at(adt6.addYears(-2)), zip, city, street, null, street, QStringLiteral("12"), null,
                    QStringLiteral("555123456"), 1, 0});
    // Printed in the fixed 2013 generation; ADT repeats the application's own date.
    printed.run({kFid6, kGen2013, kDept, zip, at(adt6)});
    // Three persons of the application, each also found in another family.
    const struct { const char16_t *first; const char16_t *last; QDate birth; const char *pid; } persons6[] = {
        {u"ნოდარ", u"კაკაბაძე", QDate(1968, 4, 2), "09009000061"},
        {u"ლია", u"კაკაბაძე", QDate(1971, 9, 19), "09009000062"},
        {u"გიგა", u"კაკაბაძე", QDate(1999, 1, 7), "09009000063"},
    };
    // ITEM_NO runs 1 to 3. Names go through `geo()` here, unlike the V3 member rows further down.
    for (int i = 0; i < 3; ++i)
        details.run({app6, i + 1, geo(QString::fromUtf16(persons6[i].first)), geo(QString::fromUtf16(persons6[i].last)),
                     persons6[i].birth, QString::fromLatin1(persons6[i].pid)});

    // Family 7's old application names the first person too (and waits without a declaration:
    // a member in another application, a member in a declaration).
    famApp.run({kFid7, at(today.addDays(-400)), zip2, geo(batumi), street, null, street, null, null,
                QStringLiteral("555765432"), 4 | 8, 0, kDept2, QStringLiteral("1020100")});
    // FAMILY_STATE 4 | 8 = 12 combines the two flag bits named in the comment above.
    const qint64 app7 = ctx.lastId();
    // Only family 6's first person is repeated, so PASS_ID "09009000061" appears in the
    // applications of both families.
    details.run({app7, 1, geo(QString::fromUtf16(persons6[0].first)), geo(QString::fromUtf16(persons6[0].last)),
                 persons6[0].birth, QString::fromLatin1(persons6[0].pid)});
    // ADT repeats family 7's application date, 400 days back.
    printed.run({kFid7, kGen20150525, kDept2, zip2, at(today.addDays(-400))});

    auto app2 = ctx.insert(QStringLiteral("APPLICATIONS2"),
                           {"FID", "DOC_DATE", "ZIP_CODE", "CITY", "REGION", "GOVERNMENT", "ADDRESS", "HOME_1", "HOME_2",
                            "PHONE", "REGION_ID"});
    auto app2Arc = ctx.insert(QStringLiteral("APPLICATIONS2_ARC"),
                              {"REC_ID", "FID", "DOC_DATE", "ZIP_CODE", "CITY", "REGION", "GOVERNMENT", "ADDRESS",
                               "HOME_1", "HOME_2", "PHONE", "REGION_ID", "STATE"});
    auto printedV2 = ctx.insert(QStringLiteral("PRINTEDAPPLICATIONS_V2"),
                                {"REC_ID", "DATE", "REGION_ID", "DIST", "ZIP_CODE", "FID", "ADT"});
    // The current V2 application is dated six years back and the archived one seven years back.
    // The archive row's REC_ID 990006 is the key the printed V2 row points to.
    app2.run({kFid6, QDate(today.year() - 6, 5, 3), zip, city, region, null, street, QStringLiteral("12"), null,
              QStringLiteral("555123456"), kDept});
    app2Arc.run({990006, kFid6, QDate(today.year() - 7, 3, 9), zip, city, region, null, street, QStringLiteral("12"),
                 null, QStringLiteral("555123456"), kDept, 1});
    // DIST and REGION_ID hold the department and the region separately here, unlike the
    // application rows, which store the department in REGION_ID.
    printedV2.run({990006, kGen20150526, kRegion, kDept, zip, kFid6,
                   at(QDate(today.year() - 7, 3, 9))});

    // The order must match the 22 values `v3Row` returns, since `insert` binds them by position.
    const QStringList v3Cols = {"FID", "DOC_DATE", "REGION_ID", "FIRST_NAME", "LAST_NAME", "BIRTH_DATE", "PID", "PHONE",
                                "FAMILY_MEMBER", "ZIP_CODE", "CITY", "REGION", "GOVERNMENT", "VILLAGE", "ADDRESS",
                                "ADDRESS_NO", "HOME_1", "HOME_2", "REC_STATE", "OWNER", "APPLICATION_TYPE", "REREGISTER_TYPE"};
    auto appV3 = ctx.insert(QStringLiteral("APPLICATIONS_V3"), v3Cols);
    // Archive rows are `v3Row`'s list with REC_ID, STATE, STATE_STR and IS_PRINTED appended in
    // that order.
    auto appV3Arc = ctx.insert(QStringLiteral("APPLICATIONS_V3_ARC"),
                               QStringList(v3Cols) << "REC_ID" << "STATE" << "STATE_STR" << "IS_PRINTED");
    auto appV3ArcMembers = ctx.insert(QStringLiteral("APPLICATIONS_V3_FAMILY_MEMBERS_ARC"),
                                      {"REC_ID", "ITEM_NO", "FIRST_NAME", "LAST_NAME", "BIRTH_DATE", "PID",
                                       "PERSON_STATE", "PERSON_STATE_TEXT"});
    auto printedV3 = ctx.insert(QStringLiteral("PRINTEDAPPLICATIONS_V3"),
                                {"REC_ID", "DATE", "FID", "DOC_DATE", "DIST", "REGION_ID", "ZIP_CODE", "ADDR",
                                 "FAMILY_OWNER", "GEN_TYPE", "REGION", "DISTRICT"});
    const QString tbilisi = QStringLiteral("თბილისი");
    const QString avenue = QStringLiteral("ჭავჭავაძის გამზ.");
    // User 0 is used as the owner when no demo users exist.
    const int owner = ctx.users.isEmpty() ? 0 : ctx.users.first().id;
    // Families 7 and 8 get department 201, zip2 and Batumi; the others get Tbilisi. Every row has
    // FAMILY_MEMBER 1 and REC_STATE 100.
    auto v3Row = [&](const QString &fid, const QDate &doc, const QString &first, const QString &last, const QDate &birth,
                     const QString &pid, int members, const QString &no) {
        const bool adjara = fid == kFid7 || fid == kFid8;
        const QString town = adjara ? batumi : tbilisi;
        // The applicant is a member of the family (1); a family's application within the last
        // year is its repeated assessment (type 2, reason 1: composition changed), the older
        // ones first registrations.
        Q_UNUSED(members);
        // Only family 6's row dated 30 days back qualifies and gets type 2 / reason 1. Its
        // archived row, 700 days back, gets 0 / 0, as do families 7 and 8.
        const bool repeated = doc > today.addDays(-365) && fid == kFid6;
        return QList<QVariant>{fid, doc, adjara ? kDept2 : kDept, first, last, birth, pid, QStringLiteral("555000111"),
                               1, adjara ? zip2 : zip, town, town, null, null, avenue, no, null, null, 100, owner,
                               repeated ? 2 : 0, repeated ? 1 : 0};
    };
    appV3.run(v3Row(kFid6, today.addDays(-30), QStringLiteral("ნოდარ"), QStringLiteral("კაკაბაძე"), QDate(1968, 4, 2),
                    QStringLiteral("09009000061"), 3, QStringLiteral("12")));
    // The V3 member rows below hang off this rowid.
    const qint64 v3Id6 = ctx.lastId();
    // Member names are stored as raw Unicode here; ITEM_NO runs 1 to 3 as in the version 1
    // details.
    auto appV3Members = ctx.insert(QStringLiteral("APPLICATIONS_V3_FAMILY_MEMBERS"),
                                   {"REC_ID", "ITEM_NO", "FIRST_NAME", "LAST_NAME", "BIRTH_DATE", "PID"});
    for (int i = 0; i < 3; ++i)
        appV3Members.run({v3Id6, i + 1, QString::fromUtf16(persons6[i].first), QString::fromUtf16(persons6[i].last),
                          persons6[i].birth, QString::fromLatin1(persons6[i].pid)});
    QList<QVariant> arc6 = v3Row(kFid6, today.addDays(-700), QStringLiteral("ნოდარ"), QStringLiteral("კაკაბაძე"),
                                 QDate(1968, 4, 2), QStringLiteral("09009000061"), 3, QStringLiteral("12"));
    // STATE 0 with no state text and IS_PRINTED 0; REC_ID 990106 is the key the printed V3 row
    // uses.
    arc6 << 990106 << 0 << null << 0;
    appV3Arc.run(arc6);
    // ADDR is assembled as "town, avenue number", matching the address parts of the archived row;
    // GEN_TYPE is 1.
    printedV3.run({990106, recentGeneration(ctx), kFid6, at(today.addDays(-700)), kDept, kRegion, zip,
                   tbilisi + QStringLiteral(", ") + avenue + QStringLiteral(" 12"), QStringLiteral("ნოდარ კაკაბაძე"), 1,
                   tbilisi, tbilisi});

    // Family 7: refused because its second member is registered in family 6.
    QList<QVariant> arc7 = v3Row(kFid7, today.addDays(-90), QStringLiteral("თინათინ"), QStringLiteral("გოგიჩაიშვილი"),
                                 QDate(1984, 6, 30), QStringLiteral("09009000064"), 2, QStringLiteral("7"));
    // STATE 2 with a refusal text; family 8 below gets STATE 3.
    arc7 << 990107 << 2 << QStringLiteral("წევრი რეგისტრირებულია სხვა ოჯახში") << 0;
    appV3Arc.run(arc7);
    // The applicant has PERSON_STATE 0 and no text. Member 2 has state 1 and shares the PID of
    // family 6's first person.
    appV3ArcMembers.run({990107, 1, QStringLiteral("თინათინ"), QStringLiteral("გოგიჩაიშვილი"), QDate(1984, 6, 30),
                         QStringLiteral("09009000064"), 0, null});
    appV3ArcMembers.run({990107, 2, QStringLiteral("ნოდარ"), QStringLiteral("კაკაბაძე"), QDate(1968, 4, 2),
                         QStringLiteral("09009000061"), 1,
                         QStringLiteral("რეგისტრირებულია ოჯახში 100000000006 (განაცხადი V3)")});
    // Family 8 gets no printed V3 row, only family 7 does.
    printedV3.run({990107, recentGeneration(ctx), kFid7, at(today.addDays(-90)), kDept2, kRegion2, zip2,
                   batumi + QStringLiteral(", ") + avenue + QStringLiteral(" 7"), QStringLiteral("თინათინ გოგიჩაიშვილი"),
                   1, batumi, batumi});
    // Family 8: refused for another reason; no member is registered elsewhere.
    QList<QVariant> arc8 = v3Row(kFid8, today.addDays(-60), QStringLiteral("ზვიად"), QStringLiteral("ტაბატაძე"),
                                 QDate(1979, 12, 1), QStringLiteral("09009000065"), 1, QStringLiteral("40"));
    arc8 << 990108 << 3 << QStringLiteral("ოჯახის ქულა აღემატება ზღვარს") << 0;
    appV3Arc.run(arc8);
    // Family 8's only member has PERSON_STATE 0, so none of its members is marked as registered
    // elsewhere.
    appV3ArcMembers.run({990108, 1, QStringLiteral("ზვიად"), QStringLiteral("ტაბატაძე"), QDate(1979, 12, 1),
                         QStringLiteral("09009000065"), 0, null});

    // ---- declarations of every version ----------------------------------------------------
    const QStringList declCols = {"FID", "REGION_ID", "ZIP_CODE", "CITY", "REGION", "ADDRESS", "ADDRESS_NO", "HOME_1",
                                  "HOME_PHONE", "FO_FIRST_NAME", "FO_LAST_NAME", "SACODE", "VISIT_DATE"};
    // Returns the 13 values of `declCols` in order. Department, zip and address are always
    // Tbilisi's, even for family 8.
    auto declRow = [&](const QString &fid, const QDate &visit) {
        return QList<QVariant>{fid, kDept, zip, city, region, street, QStringLiteral("12"), QStringLiteral("3"),
                               QStringLiteral("2223344"), geo(QStringLiteral("ნოდარ")), geo(QStringLiteral("კაკაბაძე")),
                               agent, at(visit)};
    };
    // `v1Extra` below supplies these five extra columns in the same order; REC_VERSION is index 4.
    const QStringList v1Cols = QStringList(declCols) << "MOB_PHONE_1" << "MOB_PHONE_2" << "FO_PASS_NO" << "FO_PASS_ID"
                                                     << "REC_VERSION";
    auto v1 = ctx.insert(QStringLiteral("DECLARATIONS"), v1Cols);
    // The archive adds REC_ID; the history adds REC_ID and FID_VERSION, so their rows append one
    // or two values.
    auto v1Arc = ctx.insert(QStringLiteral("DECLARATIONS_ARC"), QStringList(v1Cols) << "REC_ID");
    auto v1Hist = ctx.insert(QStringLiteral("DECLARATIONS_HISTORY"), QStringList(v1Cols) << "REC_ID" << "FID_VERSION");
    auto visit = ctx.insert(QStringLiteral("DECLARATION_VISIT"), {"DID", "VISIT_NO", "VISIT_DATE", "SACODE"});
    auto visitArc = ctx.insert(QStringLiteral("DECLARATION_VISIT_ARC"), {"DID", "VISIT_NO", "VISIT_DATE", "SACODE"});
    auto visitHist = ctx.insert(QStringLiteral("DECLARATION_VISIT_HISTORY"),
                                {"DID", "FID_VERSION", "VISIT_NO", "VISIT_DATE", "SACODE"});
    auto declFamily = ctx.insert(QStringLiteral("DECLARATION_FAMILY"),
                                 {"DID", "ITEM_NO", "PASS_ID", "FIRST_NAME", "LAST_NAME", "BIRTH_DATE", "SEX"});
    auto declFamilyArc = ctx.insert(QStringLiteral("DECLARATION_FAMILY_ARC"),
                                    {"DID", "ITEM_NO", "PASS_ID", "FIRST_NAME", "LAST_NAME", "BIRTH_DATE", "SEX"});
    const QList<QVariant> v1Extra = {QStringLiteral("599112233"), null, QStringLiteral("09AB12345"),
                                     QStringLiteral("09009000061"), 1};

    // Current version 1 declaration with two visits (the later one counts).
    const QDate visit6(today.year() - 2, 3, 1);
    // Family 6's ten declarations: three of version 1 (current, history, archive), three each of
    // V2 and V3, and one FORM_3. Each is dated a different number of years from visit6.
    v1.run(declRow(kFid6, visit6) + v1Extra);
    const qint64 d6 = ctx.lastId();
    // Two visits ten days apart; VISIT_NO 2 carries the same date as the declaration.
    visit.run({d6, 1, at(visit6.addDays(-10)), agent});
    visit.run({d6, 2, at(visit6), agent});
    // The history row's REC_ID is the current row's id with FID_VERSION 1; its visit uses the same
    // DID / FID_VERSION pair.
    v1Hist.run(declRow(kFid6, visit6.addYears(-1)) + v1Extra + QList<QVariant>{d6, 1});
    visitHist.run({d6, 1, 1, at(visit6.addYears(-1)), agent});
    // The archive id is set explicitly so the archived visit can refer to it as DID.
    v1Arc.run(declRow(kFid6, visit6.addYears(-3)) + v1Extra + QList<QVariant>{990206});
    visitArc.run({990206, 1, at(visit6.addYears(-3)), agent});

    // Family 8's declarations of version 3 list family 6's second and third persons.
    QList<QVariant> extra8 = v1Extra;
    // Index 4 is REC_VERSION, so family 8's rows in DECLARATIONS carry version 3.
    extra8[4] = 3;
    v1.run(declRow(kFid8, today.addDays(-500)) + extra8);
    const qint64 d8 = ctx.lastId();
    // The current declaration lists family 6's second person, and the archived one lists the
    // third. Their PIDs match family 6's application members.
    declFamily.run({d8, 1, QStringLiteral("09009000062"), geo(QStringLiteral("ლია")), geo(QStringLiteral("კაკაბაძე")),
                    QDate(1971, 9, 19), 0});
    v1Arc.run(declRow(kFid8, today.addDays(-900)) + extra8 + QList<QVariant>{990208});
    declFamilyArc.run({990208, 1, QStringLiteral("09009000063"), geo(QStringLiteral("გიგა")),
                       geo(QStringLiteral("კაკაბაძე")), QDate(1999, 1, 7), 1});

    // V2 and V3 declarations share one column list, `declCols` plus the two mobile columns.
    const QStringList v23Cols = QStringList(declCols) << "MOB_INDEX" << "MOB_PHONE";
    const QList<QVariant> mob = {QStringLiteral("599"), QStringLiteral("445566")};
    // Each one-off `ctx.insert(...).run(...)` prepares a statement for a single row. Dates step
    // back 4, 5 and 6 years for V2 and 7 and 8 years for the V3 archive and history.
    ctx.insert(QStringLiteral("DECLARATIONS_V2"), v23Cols).run(declRow(kFid6, visit6.addYears(-4)) + mob);
    ctx.insert(QStringLiteral("DECLARATIONS_V2_ARC"), v23Cols).run(declRow(kFid6, visit6.addYears(-5)) + mob);
    ctx.insert(QStringLiteral("DECLARATIONS_V2_HISTORY"), QStringList(v23Cols) << "REC_ID" << "FID_VERSION")
        .run(declRow(kFid6, visit6.addYears(-6)) + mob + QList<QVariant>{990306, 1});
    // The current V3 declaration is dated a year before visit6 plus 40 days.
    ctx.insert(QStringLiteral("DECLARATIONS_V3"), v23Cols).run(declRow(kFid6, visit6.addYears(-1).addDays(40)) + mob);
    ctx.insert(QStringLiteral("DECLARATIONS_V3_ARC"), v23Cols).run(declRow(kFid6, visit6.addYears(-7)) + mob);
    ctx.insert(QStringLiteral("DECLARATIONS_V3_HISTORY"), QStringList(v23Cols) << "REC_ID" << "FID_VERSION")
        .run(declRow(kFid6, visit6.addYears(-8)) + mob + QList<QVariant>{990406, 1});
    ctx.insert(QStringLiteral("FORM_3"), {"FID", "FAMILY_OWNER", "SACODE", "DT"})
        .run({kFid6, QStringLiteral("09009000061"), agent, at(visit6.addYears(-9))});

    // Family 9: a deleted version 2 declaration, no current one; the deletion was carried out.
    ctx.insert(QStringLiteral("DECLARATIONS_V2_HISTORY"), QStringList(v23Cols) << "REC_ID" << "FID_VERSION")
        .run(declRow(kFid9, today.addDays(-800)) + mob + QList<QVariant>{990309, 2});
    // The `famApp` statement prepared earlier is reused. Family 9's application has no phone,
    // IS_PRINTED 0, and is dated 20 days before its deleted declaration.
    famApp.run({kFid9, at(today.addDays(-820)), zip, city, street, null, street, null, null, null, 1, 0, kDept,
                QStringLiteral("1000000")});
    // Family 9's queue entry has REASON 1 and NEW 1, dated 45 days back; family 7's entry below
    // uses 2 / 2.
    ctx.insert(QStringLiteral("FIDS_FOR_DELETE"), {"FID", "OWNER", "REASON", "NEW", "OP_DATE"})
        .run({kFid9, owner, 1, 1, at(today.addDays(-45))});
    // Family 7's application was later queued for deletion (after its generation).
    ctx.insert(QStringLiteral("FIDS_FOR_DELETE"), {"FID", "OWNER", "REASON", "NEW", "OP_DATE"})
        .run({kFid7, owner, 2, 2, at(today.addDays(-10))});

    // ---- certificate: score records and control lists -------------------------------------
    const QStringList fdCols = {"FID", "REGION_ID", "ZIP_CODE", "FULL_ADDRESS", "VISIT_DATE", "FAMILY_SCORE",
                                "HOME_PHONE", "MOB_PHONE", "FO_FULL_NAME", "FO_PASS_NO", "MEMBERS_COUNT",
                                "FAMILY_PERSONS", "LEGAL_FAMILY_SCORE", "SCORE_BEFORE_RECALC", "DOC_DATE", "ADT"};
    // The same address as the separate street and house columns, written as one `geo()`-converted
    // string.
    const QString fullAddress = geo(QStringLiteral("თბილისი, ჭავჭავაძის გამზ. 12"));
    const QString ownerName = geo(QStringLiteral("ნოდარ კაკაბაძე"));
    // SCORE_BEFORE_RECALC 52100 equals the score of the FID_VERSION 1 history row below. Version
    // 2, three years back, scored 61500 with four members.
    ctx.insert(QStringLiteral("FAMILY_DATA"), fdCols)
        .run({kFid6, kDept, zip, fullAddress, at(visit6), 48210.0, QStringLiteral("2223344"), QStringLiteral("599445566"),
              ownerName, QStringLiteral("09AB12345"), 3, 3, 48210.0, 52100.0, at(visit6.addDays(5)), at(adt6)});
    // The other three families' score records (family 9 lies above the allowance limit).
    auto fd = ctx.insert(QStringLiteral("FAMILY_DATA"), fdCols);
    // Families 7 and 8 are dated like their older rows (400 and 500 days back) and have no phone,
    // passport or recalculation values.
    fd.run({kFid7, kDept2, zip2, geo(QStringLiteral("ბათუმი, ჭავჭავაძის გამზ. 7")), at(today.addDays(-400)), 55300.0, null,
            null, geo(QStringLiteral("თინათინ გოგიჩაიშვილი")), null, 2, 2, 55300.0, null, null, at(today.addDays(-400))});
    fd.run({kFid8, kDept2, zip2, geo(QStringLiteral("ბათუმი, ჭავჭავაძის გამზ. 40")), at(today.addDays(-500)), 58900.0, null,
            null, geo(QStringLiteral("ზვიად ტაბატაძე")), null, 1, 1, 58900.0, null, null, at(today.addDays(-500))});
    fd.run({kFid9, kDept, zip, fullAddress, at(today.addDays(-800)), 63000.0, null, null, ownerName, null, 1, 1, 63000.0,
            null, null, at(today.addDays(-820))});
    // History rows are `fdCols` plus FID_VERSION, so each row has 17 values.
    auto fdHist = ctx.insert(QStringLiteral("FAMILY_DATA_HISTORY"), QStringList(fdCols) << "FID_VERSION");
    fdHist.run({kFid6, kDept, zip, fullAddress, at(visit6.addYears(-1)), 52100.0, null, null, ownerName, null, 3, 3,
                52100.0, null, null, null, 1});
    fdHist.run({kFid6, kDept, zip, fullAddress, at(visit6.addYears(-3)), 61500.0, null, null, ownerName, null, 4, 4,
                61500.0, null, null, null, 2});
    // One FID-only row per table, all for family 6, so it appears in every control list.
    for (const char *table : {"FAMILY_DATA_TMP", "RECOMPUTE_FIDS", "CONTROL_FIDS", "CONTROL_FIDS_BAD", "CONTROL_FIDS_VILLAGE"})
        ctx.insert(QString::fromLatin1(table), {"FID"}).run({kFid6});

    // ---- assignment --------------------------------------------------------------------------
    auto prn = ctx.insert(QStringLiteral("SOCIALS_PRN"),
                          {"FID", "REGION_ID", "ACCR_DATE", "PRN_LST_TIME", "PRN_TIME", "REC_STATE"});
    // Accrual starts March 1 of adt6's year; the last print time is ten days after adt6 at 09:30;
    // REC_STATE is 100.
    prn.run({kFid6, kDept, QDate(adt6.year(), 3, 1), at(adt6.addDays(10), 9, 30), null, 100});
    prn.run({kFid9, kDept, QDate(today.year(), today.month(), 1), null, null, 0});   // no allowance assigned
    auto prnHist = ctx.insert(QStringLiteral("SOCIALS_PRN_HISTORY"), {"FID", "FID_VERSION", "PRN_LST_TIME", "PRN_TIME"});
    // FID_VERSION 1 has both print times; version 2 leaves PRN_TIME null.
    prnHist.run({kFid6, 1, at(adt6.addYears(-1), 9, 0), at(adt6.addYears(-1).addDays(3), 11, 15)});
    prnHist.run({kFid6, 2, at(adt6.addYears(-2), 9, 0), null});   // a missing time: no text
    // Three persons now, as in the application and FAMILY_DATA; the history row two years back has
    // four.
    ctx.insert(QStringLiteral("SOCIAL_PRC"), {"FID", "REGION_ID", "REAL_PERSON_COUNT", "ACCR_DATE", "FULL_ADDRESS"})
        .run({kFid6, kDept, 3, QDate(adt6.year(), 3, 1), fullAddress});
    ctx.insert(QStringLiteral("SOCIAL_PRC_HISTORY"),
               {"REC_ID", "FID", "FID_VERSION", "REGION_ID", "REAL_PERSON_COUNT", "ACCR_DATE", "FULL_ADDRESS"})
        .run({990506, kFid6, 1, kDept, 4, QDate(adt6.year() - 2, 6, 1), fullAddress});
    // The form was entered 20 days after a year before adt6 and processed a day later.
    ctx.insert(QStringLiteral("SOCIALS_PRN_WITHOUT_PRC"), {"FID", "OWNER", "REC_DATE", "FORM", "OP_DATE"})
        .run({kFid6, owner, at(adt6.addYears(-1).addDays(20)), 1, at(adt6.addYears(-1).addDays(21))});
    auto stops = ctx.insert(QStringLiteral("SOCIAL_STOPS_AND_PAUSES"),
                            {"FID", "REGION_ID", "ACTION_TYPE", "STOP_USER_ID", "STOP_CODE", "STOP_DATE", "REC_DATE",
                             "REC_DATE_RESTORE", "RESTORE_USER_ID", "RESTORE_CODE", "RESTORE_DATE"});
    // Three events with ACTION_TYPE 0, 1 and 2. The third repeats the second's code and dates and
    // adds the restore user, code and dates.
    stops.run({kFid6, kDept, 0, owner, QStringLiteral("021"), QDate(today.year() - 1, 2, 1), at(QDate(today.year() - 1, 1, 25)),
               null, null, null, null});
    stops.run({kFid6, kDept, 1, owner, QStringLiteral("031"), QDate(today.year() - 1, 5, 1), at(QDate(today.year() - 1, 4, 20)),
               null, null, null, null});
    stops.run({kFid6, kDept, 2, owner, QStringLiteral("031"), QDate(today.year() - 1, 5, 1), at(QDate(today.year() - 1, 4, 20)),
               at(QDate(today.year() - 1, 7, 2)), owner, QStringLiteral("032"), QDate(today.year() - 1, 7, 1)});

    // ---- bank records and transfers ---------------------------------------------------------
    const QStringList bankCols = {"FID", "REGION_ID", "ZIP_CODE", "DISTRICT", "CITY", "REGION", "FULL_ADDRESS",
                                  "LAST_NAME", "FIRST_NAME", "BIRTH_DATE", "PID", "AT_HOME", "ACCOUNT", "TOTAL_MONEY",
                                  "MONEY", "TRANS", "ACCEPT", "VALI", "FROM_BANK_COMMENT"};
    // Nineteen values in `bankCols` order; index 13 is TOTAL_MONEY and index 18 is
    // FROM_BANK_COMMENT, the two slots changed below.
    QList<QVariant> bank = {kFid6, kDept, zip, city, city, region, fullAddress, geo(QStringLiteral("კაკაბაძე")),
                            geo(QStringLiteral("ნოდარ")), QDate(1968, 4, 2), QStringLiteral("09009000061"), 1,
                            QStringLiteral("GE29NB0000000101904917"), 1260.0, 90.0, 90.0, 90.0, 0.0, null};
    ctx.insert(QStringLiteral("SOCIAL_PRC_BANK_NEW"), bankCols).run(bank);
    // The list is edited after the current row is written, so the history rows differ from it only
    // in total, comment and FID_VERSION.
    bank[13] = 540.0;
    ctx.insert(QStringLiteral("SOCIAL_PRC_BANK_NEW_HISTORY"), QStringList(bankCols) << "FID_VERSION").run(bank + QList<QVariant>{1});
    bank[13] = 180.0;
    bank[18] = QStringLiteral("ანგარიში დახურულია");
    ctx.insert(QStringLiteral("SOCIAL_PRC_BANK_NEW_RECALC_HISTORY"), QStringList(bankCols) << "FID_VERSION")
        .run(bank + QList<QVariant>{2});
    const QStringList detCols = {"FID", "OP_DATE", "MONEY", "TRANS", "ACCEPT", "VALI", "CALCULATED", "COMMENT"};
    auto det = ctx.insert(QStringLiteral("SOCIAL_PRC_BANK_NEW_DETAIL"), detCols);
    // Dated the first day of the month two months back; for example, today 2024-06-15 gives
    // 2024-04-15 minus 14 days, which is 2024-04-01.
    det.run({kFid6, at(today.addMonths(-2).addDays(1 - today.day())), 90.0, 90.0, 90.0, 0.0, 90.0, null});
    det.run({kFid6, at(today.addMonths(-1).addDays(1 - today.day())), 90.0, 90.0, 90.0, 0.0, 90.0, null});
    // Older transfers: 60 two years back (version 1) and a recalculated 30 three years back
    // (version 2).
    ctx.insert(QStringLiteral("SOCIAL_PRC_BANK_NEW_DETAIL_HISTORY"), QStringList(detCols) << "FID_VERSION")
        .run({kFid6, at(QDate(today.year() - 2, 3, 1)), 60.0, 60.0, 60.0, 0.0, 60.0, null, 1});
    ctx.insert(QStringLiteral("SOCIAL_PRC_BANK_NEW_DETAIL_RECALC_HISTORY"), QStringList(detCols) << "FID_VERSION")
        .run({kFid6, at(QDate(today.year() - 3, 3, 1)), 30.0, 30.0, 0.0, 0.0, 30.0, QStringLiteral("გადაანგარიშება"), 2});

    // ---- lists of the non-confirmed applications window -------------------------------------
    const QDateTime controlGen = lastGeneration(ctx);
    // DATE here and IN_DATE in CONTROL_FIDS_VURT are the same moment, tying family 8's control row
    // to that generation; STATE 0 has no OP_DATE.
    ctx.insert(QStringLiteral("PRINTEDCONTROL_V2"), {"DATE", "REGION_ID", "DIST", "ZIP_CODE", "FID", "ADDR", "SACODE"})
        .run({controlGen, kRegion2, kDept2, zip2, kFid8, geo(QStringLiteral("ბათუმი, ჭავჭავაძის გამზ. 40")), agent});
    ctx.insert(QStringLiteral("CONTROL_FIDS_VURT"), {"FID", "REGION_ID", "STATE", "OP_DATE", "IN_DATE", "SOURCE_TYPE", "FID_STATUS"})
        .run({kFid8, kDept2, 0, null, controlGen, 1, QStringLiteral("მოსანახულებელია")});
    // The visit date is exactly four years before today.
    ctx.insert(QStringLiteral("vDecl2YearPrintManager_201307"),
               {"FID", "REGION_ID", "ZIP_CODE", "FULL_ADDRESS", "VISIT_DATE", "FO_FULL_NAME"})
        .run({kFid9, kDept, zip, fullAddress, at(today.addYears(-4)), ownerName});
    // ADT repeats family 9's application date, 820 days back.
    ctx.insert(QStringLiteral("VW_APP_V2_FOR_GENERATION"),
               {"FID", "DIST", "REGION_ID", "ZIP_CODE", "ADT", "ADDR", "FAMILY_OWNER", "COUNT_MEMBERS"})
        .run({kFid9, kDept, kRegion, zip, at(today.addDays(-820)), tbilisi, QStringLiteral("ნოდარ კაკაბაძე"), 1});
    // DOC_DATE repeats family 7's archived application date, 90 days back.
    ctx.insert(QStringLiteral("VW_APP_V3_FOR_GENERATION"),
               {"FID", "DIST", "REGION_ID", "ZIP_CODE", "DOC_DATE", "ADDR", "FAMILY_OWNER", "COUNT_MEMBERS"})
        .run({kFid7, kDept2, kRegion2, zip2, at(today.addDays(-90)), batumi, QStringLiteral("თინათინ გოგიჩაიშვილი"), 2});

    // Entry times the tables stamp with the moment of the insert get a fixed moment a month
    // back, so that the generator writes the same rows on every run of a day and the registers'
    // default lists (yesterday to tomorrow) stay as the other groups made them.
    const QDateTime entered(today.addDays(-30), QTime(9, 0));
    // The lower bound of the UPDATE; only stamps from today on are moved.
    const QDateTime midnight(today, QTime(0, 0));
    // History tables stamp OP_DATE and the others REC_DATE.
    const QList<QPair<const char *, const char *>> stamped = {
        {"APPLICATIONS_V3", "REC_DATE"}, {"APPLICATIONS_V3_ARC", "REC_DATE"}, {"APPLICATIONS2", "REC_DATE"},
        {"APPLICATIONS2_ARC", "REC_DATE"}, {"DECLARATIONS", "REC_DATE"}, {"DECLARATIONS_ARC", "REC_DATE"},
        {"DECLARATIONS_HISTORY", "OP_DATE"}, {"DECLARATIONS_V2", "REC_DATE"}, {"DECLARATIONS_V2_ARC", "REC_DATE"},
        {"DECLARATIONS_V2_HISTORY", "OP_DATE"}, {"DECLARATIONS_V3", "REC_DATE"}, {"DECLARATIONS_V3_ARC", "REC_DATE"},
        {"DECLARATIONS_V3_HISTORY", "OP_DATE"}, {"FAMILY_DATA_HISTORY", "OP_DATE"}, {"SOCIALS_PRN_HISTORY", "OP_DATE"},
        {"SOCIAL_PRC_HISTORY", "OP_DATE"}, {"SOCIALS_PRN_WITHOUT_PRC", "REC_DATE"},
        {"SOCIAL_STOPS_AND_PAUSES", "REC_DATE"}, {"FIDS_FOR_DELETE", "REC_DATE"},
    };
    // Only rows of families 6 to 9 with a stamp at or after midnight are rewritten. A row stamped
    // today at 14:03 becomes today minus 30 days at 09:00; rows of other families are untouched.
    for (const auto &[table, column] : stamped) {
        detail::Statement(ctx.db, QStringLiteral("UPDATE %1 SET %2 = ? WHERE FID IN ('%3', '%4', '%5', '%6') AND %2 >= ?")
                                      .arg(QLatin1String(table), QLatin1String(column), kFid6, kFid7, kFid8, kFid9))
            .run({entered, midnight});
    }
}

} // namespace zvk::schema::demo
