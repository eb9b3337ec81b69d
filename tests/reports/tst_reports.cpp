// The report dialogs against the real application server with its demo data and a few rows
// arranged per test: the attention register's rules and colours, the region matching of each
// person register, the 90-day limit abroad, the tolerant name comparison, the revenue
// look-up with its exclusion (also refused by the server's procedure), and one export.

#include "ClientDataSet.h"
#include "DBGridToExcel.h"
#include "DialogService.h"
#include "ServerFixture.h"
#include "utListNonComparedPersons.h"
#include "utReportChangedTranses.h"
#include "utReportDevnMoney.h"
#include "utReportFromRevenue.h"
#include "utReportOutOfCountryPersons.h"
#include "utReportOutOfCountryPersonsDetail.h"
#include "utReportStopedPersons.h"
#include "utReportVHLOwnersPersons.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace zvk;
using namespace zvk::test;
using namespace zvk::reports;

namespace {

/// A field's values over every row of a report's list.
QStringList column(const ClientDataSet *ds, const QString &field)
{
    // Returns an empty list when the field is unknown, because the loop condition stops at once
    // for a negative index. The values are trimmed, so padded texts from the server compare equal
    // to the literals in the tests.
    QStringList out;
    const int f = ds->fieldIndex(field);
    for (int r = 0; f >= 0 && r < ds->RecordCount(); ++r)
        out << ds->value(r, f).toString().trimmed();
    return out;
}

/// Whether the cell of the row whose `keyField` is `key` is light red.
bool isRed(const TfrReportBase &w, const QString &keyField, const QString &key, const QString &field)
{
    // Looks up the grid row by position, taking the first dataset record whose key matches. The
    // dataset and the grid model must list rows in the same order.
    const int row = column(w.cdsList, keyField).indexOf(key);
    const int col = w.dsList->columnOf(field);
    // A missing key or column counts as "not red". A negated check such as the one for PID passes
    // even when the column is absent from the grid.
    if (row < 0 || col < 0)
        return false;
    return w.dsList->data(w.dsList->index(row, col), Qt::BackgroundRole) == QVariant(lightRed());
}

// Only fills the window's private-number box. The search still has to be started with btFind, and
// an empty text leaves the filter untouched.
void typePid(TfrReportBase &w, const QString &pid)
{
    w.mePID()->setText(pid);
}

} // namespace

// QtTest runs the slots in declaration order against one shared server fixture. Rows inserted by
// one test stay for the later ones. Each test starts logged in as SUPER4, except that
// revenueLookupAndExclusion switches users and switches back at its end.
class TestReports : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    // Clears the recorded dialogs before each test, so that checks like shown().isEmpty() or
    // shown().size() == 1 see only this test's messages.
    void init() { DialogService::reset(); }

    void attentionRegisterRules();
    void regionMatching_data();
    void regionMatching();
    void noDistrictChosen();
    void abroadMoreThan90Days();
    void tolerantNameComparison_data();
    void tolerantNameComparison();
    void stoppedPersonsColours();
    void devnMoneyNewestFirst();
    void revenueLookupAndExclusion();
    void exportWritesTheGrid();

private:
    void loginAs(const char *name);
    ServerFixture m_fx;
};

void TestReports::initTestCase()
{
    // Without a running server no test can work, so the whole case stops here with the fixture's
    // error text.
    QVERIFY2(m_fx.ok(), qPrintable(m_fx.error()));
    // Switched on before any window exists, so the messages the windows raise are recorded in
    // DialogService, where the tests read them back.
    DialogService::setScripted(true);
    // SUPER4's region, 2, is what regionMatching expects to find preselected in every person
    // register.
    loginAs("SUPER4");
}

void TestReports::loginAs(const char *name)
{
    // A demo user whose id is 0 means no user had this name. A failing QVERIFY returns only from
    // loginAs, while the calling test goes on to its next step.
    const DemoUserInfo u = m_fx.server.demoUser([name](const DemoUserInfo &d) { return d.name == QLatin1String(name); });
    QVERIFY2(u.id != 0, name);
    QVERIFY(m_fx.loginAs(u));
}

void TestReports::attentionRegisterRules()
{
    // One row per rule, and one that needs no attention.
    const QString ins = QStringLiteral(
        "INSERT INTO SOCIAL_PRC_BANK_NEW (FID, REGION_ID, PID, MONEY, TRANS, ACCEPT, SUL_DASAKAVEBELI, DAKAVEBA, "
        "DAKAVEBA_PROC, COMMENT) VALUES (:FID, 1, '01001999999', :MONEY, :TRANS, :ACCEPT, :SUL, 5, 10, :COMMENT)");
    // A null comment is bound as a null QVariant, so the COMMENT column of that row stays NULL
    // rather than empty.
    struct Row { const char *fid; double money, trans, accept, sul; const char *comment; };
    // Each of the first four rows breaks one rule: MONEY 100 against TRANS 80, a comment, ACCEPT
    // 12, and SUL_DASAKAVEBELI 120. DAKAVEBA 5 and DAKAVEBA_PROC 10 are the same in every row, so
    // in row four their colour comes only from the deduction total. The fifth row breaks no rule
    // and must stay out of the list.
    const Row rows[] = {{"990000000001", 100, 80, 0, 0, nullptr},
                        {"990000000002", 100, 100, 0, 0, "ანგარიში დაიხურა"},
                        {"990000000003", 100, 100, 12, 0, nullptr},
                        {"990000000004", 100, 100, 0, 120, nullptr},
                        {"990000000005", 100, 100, 0, 0, nullptr}};
    for (const Row &r : rows)
        m_fx.exec(ins, {makeParam(QStringLiteral("FID"), QString::fromLatin1(r.fid)), makeParam(QStringLiteral("MONEY"), r.money),
                        makeParam(QStringLiteral("TRANS"), r.trans), makeParam(QStringLiteral("ACCEPT"), r.accept),
                        makeParam(QStringLiteral("SUL"), r.sul),
                        makeParam(QStringLiteral("COMMENT"), r.comment ? QVariant(QString::fromUtf8(r.comment)) : QVariant())});

    // This register fills its list when it is built, with no search click; the next line depends
    // on that.
    TfrReportChangedTranses w;
    QVERIFY(w.cdsList->isActive());
    const QStringList fids = column(w.cdsList, QStringLiteral("FID"));
    for (int i = 0; i < 4; ++i)
        QVERIFY2(fids.contains(QString::fromLatin1(rows[i].fid)), rows[i].fid);
    QVERIFY(!fids.contains(QStringLiteral("990000000005")));
    QVERIFY(!w.tvDictricts()->isEnabled());
    QVERIFY(!w.btPrint()->isVisible());
    // The first status panel shows the current record over the record count. For example, with 40
    // listed rows it reads "1 / 40".
    QCOMPARE(w.statusPanelText(0), QStringLiteral("1 / %1").arg(fids.size()));

    // Which cells of each row are light red.
    const QStringList fields = {"MONEY", "TRANS", "COMMENT", "ACCEPT", "DAKAVEBA", "SUL_DASAKAVEBELI", "DAKAVEBA_PROC", "PID"};
    // For each test row, every one of the eight fields is checked both ways. For example, for
    // 990000000003 only ACCEPT may be red, and PID never is.
    const QStringList expected[] = {{"MONEY", "TRANS"}, {"COMMENT"}, {"ACCEPT"}, {"DAKAVEBA", "SUL_DASAKAVEBELI", "DAKAVEBA_PROC"}};
    for (int i = 0; i < 4; ++i)
        for (const QString &f : fields)
            QVERIFY2(isRed(w, QStringLiteral("FID"), QString::fromLatin1(rows[i].fid), f) == expected[i].contains(f),
                     qPrintable(QStringLiteral("%1 %2").arg(QString::fromLatin1(rows[i].fid), f)));
}

void TestReports::regionMatching_data()
{
    QTest::addColumn<QString>("window");
    // The tree node to select. The value 705 is replaced below by the real department id looked up
    // in DEPTS.
    QTest::addColumn<int>("node");
    // which of the rows of region 7 and of one of its departments ("705" stands for it) show
    QTest::addColumn<QStringList>("listed");
    // "stopped" matches only the exact node. "abroad" and "vehicles" also take a region's
    // departments, and "vehicles" with node 0 takes everything.
    QTest::newRow("stopped: region") << "stopped" << 7 << QStringList{"7"};
    QTest::newRow("stopped: department") << "stopped" << 705 << QStringList{"705"};
    QTest::newRow("abroad: region with departments") << "abroad" << 7 << QStringList{"7", "705"};
    QTest::newRow("abroad: department") << "abroad" << 705 << QStringList{"705"};
    QTest::newRow("vehicles: region with departments") << "vehicles" << 7 << QStringList{"7", "705"};
    QTest::newRow("vehicles: everything for 0") << "vehicles" << 0 << QStringList{"7", "705"};
    QTest::newRow("vehicles: another region") << "vehicles" << 8 << QStringList{};
}

void TestReports::regionMatching()
{
    QFETCH(QString, window);
    QFETCH(int, node);
    QFETCH(QStringList, listed);
    // Static, so the rows are inserted only on the first data row and later rows reuse them; the
    // database keeps them between data rows. A nonzero value also marks that the inserts are done.
    static int dept = 0;
    // Two hundred days back, well beyond the limit the register for people abroad applies, so both
    // rows qualify there.
    const QDateTime old = QDateTime::currentDateTime().addDays(-200);
    if (!dept) {
        dept = m_fx.scalar(QStringLiteral("select min(DEPT_ID) from DEPTS where REGION_ID = 7 and IS_DEPT = 1 and WORK_TYPE = 1")).toInt();
        // Department ids carry their region in the hundreds, so region 7's departments are
        // numbered above 700.
        QVERIFY(dept > 700);
        for (const int region : {7, dept}) {
            // The PID ends in 0007 for the region row and 0705 for the department row, whatever
            // the real department id is. For example, 07000000705 maps back to "705" in the check
            // below.
            const QString pid = QStringLiteral("0700000%1").arg(region == 7 ? 7 : 705, 4, 10, QLatin1Char('0'));
            const QString fid = QStringLiteral("97000000%1").arg(region, 4, 10, QLatin1Char('0'));
            m_fx.exec(QStringLiteral("INSERT INTO SOCIAL_PRC (FID, REGION_ID, REC_VERSION) VALUES (:FID, :R, 3)"),
                      {makeParam(QStringLiteral("FID"), fid), makeParam(QStringLiteral("R"), region)});
            // Takes the highest REC_ID, which is the SOCIAL_PRC row inserted just above, and gives
            // it one blocked person.
            m_fx.exec(QStringLiteral("INSERT INTO SOCIAL_PRC_DETAILS (REC_ID, ITEM_NO, PID, CODE) "
                                     "SELECT MAX(REC_ID), 1, :PID, 'B1' FROM SOCIAL_PRC"),
                      {makeParam(QStringLiteral("PID"), pid)});
            m_fx.exec(QStringLiteral("INSERT INTO FAMILY_DATA_PERSONS (FID, ITEM_NO, PASS_ID, ACTION_TYPE) VALUES (:FID, 1, :PID, 1)"),
                      {makeParam(QStringLiteral("FID"), fid), makeParam(QStringLiteral("PID"), pid)});
            m_fx.exec(QStringLiteral("INSERT INTO JUST.dbo.VW_JUST_SDB (P_PRIVATE_NUMBER, P_FIRST, P_LAST) VALUES (:PID, 'ÀÍÀ', 'ÁÄÒÉÞÄ')"),
                      {makeParam(QStringLiteral("PID"), pid)});
            m_fx.exec(QStringLiteral("INSERT INTO BORDER.dbo.REP_OUT_OF_COUNTRY_PERSONS (REGION_ID, OP_DATE, PID, FID) VALUES (:R, :D, :PID, :FID)"),
                      {makeParam(QStringLiteral("R"), region), makeParam(QStringLiteral("D"), old),
                       makeParam(QStringLiteral("PID"), pid), makeParam(QStringLiteral("FID"), fid)});
            m_fx.exec(QStringLiteral("INSERT INTO VHL_OWNERS.dbo.VW_PEOPLE_VHL_OWNERS (REGION_ID, FID, PERSONAL_NOM) VALUES (:R, :FID, :PID)"),
                      {makeParam(QStringLiteral("R"), region), makeParam(QStringLiteral("FID"), fid),
                       makeParam(QStringLiteral("PID"), pid)});
        }
    }

    std::unique_ptr<TfrReportBase> w;
    QString pidField = QStringLiteral("PID");
    // The vehicle owners' register names its private number PERSONAL_NOM instead of PID.
    if (window == u"stopped")
        w = std::make_unique<TfrReportStopedPersons>();
    else if (window == u"abroad")
        w = std::make_unique<TfrReportOutOfCountryPersons>();
    else {
        w = std::make_unique<TfrReportVHLOwnersPersons>();
        pidField = QStringLiteral("PERSONAL_NOM");
    }
    // No query runs before a search; the user's region is preselected (SUPER4 works in 2).
    QVERIFY(!w->cdsList->isActive());
    QVERIFY(w->selectedDistrict() == 2);
    if (node == 705)
        node = dept;
    // selectDistrict may not find node 0. That node is then chosen directly as the tree's first
    // top-level item.
    QVERIFY(w->selectDistrict(node) || node == 0);
    if (node == 0) {
        w->tvDictricts()->setCurrentItem(w->tvDictricts()->topLevelItem(0));
        QVERIFY(w->selectedDistrict() == 0);
    }
    w->btFind()->click();
    QVERIFY2(DialogService::shown().isEmpty(), qPrintable(DialogService::lastText()));
    // The label names the district that was searched.
    QVERIFY(w->lbDist()->text().endsWith(w->tvDictricts()->currentItem()->text(0)));
    QStringList got;
    // Keeps only this test's rows and reduces each PID to its last four digits as a number: "0007"
    // becomes "7". The list is sorted because the register's row order is not part of the rule.
    for (const QString &pid : column(w->cdsList, pidField))
        if (pid.startsWith(QLatin1String("0700000")))
            got << QString::number(pid.right(4).toInt());
    got.sort();
    QCOMPARE(got, listed);

    // A private number narrows the list to that person.
    typePid(*w, QStringLiteral("07000000705"));
    w->btFind()->click();
    const QStringList narrowed = column(w->cdsList, pidField);
    // Expected is the department person when the department row was listed, and nothing otherwise.
    // For example, "stopped: region" gives an empty set.
    QCOMPARE(QSet<QString>(narrowed.begin(), narrowed.end()),
             listed.contains(QStringLiteral("705")) ? QSet<QString>{QStringLiteral("07000000705")} : QSet<QString>{});
}

void TestReports::noDistrictChosen()
{
    // A user whose region matches no node starts with nothing selected; a search asks for a
    // district instead of running.
    const TSessionInfo saved = session();
    // The window reads the session while it is built. The real session is restored right after
    // construction, so later tests keep SUPER4's region.
    ServerFixture::patchSession([](TSessionInfo &s) { s.REGION_ID = 2150; });
    TfrReportVHLOwnersPersons w;
    setSession(saved);
    QVERIFY(!w.selectedDistrict());
    w.btFind()->click();
    QCOMPARE(DialogService::shown().size(), 1);
    // Compared as raw text, as the window passes it to the dialog.
    QCOMPARE(DialogService::shown().first().rawText, QStringLiteral("ÀÉÒÜÉÄÈ ÒÀÉÏÍÉ!"));
    QVERIFY(!w.cdsList->isActive());
}

void TestReports::abroadMoreThan90Days()
{
    const QDateTime now = QDateTime::currentDateTime();
    const struct { const char *pid; QDateTime left; } rows[] = {
        {"09000000090", now.addDays(-90).addSecs(120)},   // exactly 90 days (within minutes): not yet
        {"09000000091", now.addDays(-91)}};               // 91 days: listed
    // Both people are filed under department 905, so searching region 9 has to include its
    // departments.
    for (const auto &r : rows) {
        m_fx.exec(QStringLiteral("INSERT INTO BORDER.dbo.REP_OUT_OF_COUNTRY_PERSONS (REGION_ID, OP_DATE, PID) VALUES (905, :D, :PID)"),
                  {makeParam(QStringLiteral("D"), r.left), makeParam(QStringLiteral("PID"), QString::fromLatin1(r.pid))});
        // Two border crossings per person, ten days before leaving and on the day itself. Both
        // CHECK_DATE and OP_DATE come from the same parameter.
        for (int back : {10, 0})
            m_fx.exec(QStringLiteral("INSERT INTO BORDER.dbo.BORDER_CHECKS_ZVK (PID, CHECK_DATE, OP_DATE, OP_TYPE) VALUES (:PID, :D, :D, 1)"),
                      {makeParam(QStringLiteral("PID"), QString::fromLatin1(r.pid)), makeParam(QStringLiteral("D"), r.left.addDays(-back))});
    }
    TfrReportOutOfCountryPersons w;
    QVERIFY(w.selectDistrict(9));
    w.btFind()->click();
    const QStringList pids = column(w.cdsList, QStringLiteral("PID"));
    QVERIFY(pids.contains(QStringLiteral("09000000091")));
    QVERIFY(!pids.contains(QStringLiteral("09000000090")));

    // A click on the person lists the crossings, newest first.
    w.cdsList->setRecNo(pids.indexOf(QStringLiteral("09000000091")) + 1);
    // The cell click loads the selected person's crossings into cdsDet.
    w.JvDBUltimGrid1CellClick();
    QCOMPARE(column(w.cdsDet, QStringLiteral("PID")), QStringList(2, QStringLiteral("09000000091")));
    // The crossing on the leaving day comes before the one ten days earlier.
    QVERIFY(w.cdsDet->value(0, w.cdsDet->fieldIndex(QStringLiteral("OP_DATE"))).toDateTime()
            > w.cdsDet->value(1, w.cdsDet->fieldIndex(QStringLiteral("OP_DATE"))).toDateTime());

    // The detail window shows the same crossings for a typed number; an empty one finds none.
    TfrReportOutOfCountryPersonsDetail d;
    typePid(d, QStringLiteral("09000000091"));
    d.btFind()->click();
    QCOMPARE(d.cdsList->RecordCount(), 2);
    typePid(d, QString());
    d.btFind()->click();
    QCOMPARE(d.cdsList->RecordCount(), 0);
}

void TestReports::tolerantNameComparison_data()
{
    QTest::addColumn<QString>("registry");
    QTest::addColumn<QString>("stored");
    // Whether the person appears in the list of persons whose names do not match.
    QTest::addColumn<bool>("listed");
    // Legacy-encoded names: ÍÉÍÏ = ნინო.
    QTest::newRow("same") << "ÍÉÍÏ" << "ÍÉÍÏ" << false;
    QTest::newRow("four letters, last differs") << "ÍÉÍÏ" << "ÍÉÍÀ" << false;
    QTest::newRow("four letters, third differs") << "ÍÉÍÏ" << "ÍÉÌÏ" << true;
    QTest::newRow("first letter differs") << "ÍÉÍÏ" << "ÌÉÍÏ" << true;
    QTest::newRow("6 and 5 letters: 4 compared") << "ÂÉÏÒÂÉ" << "ÂÉÏÒÂ" << false;
    QTest::newRow("6 and 4 letters: 4 compared") << "ÂÉÏÒÂÉ" << "ÂÉÏÒ" << false;
    QTest::newRow("6 and 3 letters: 3 compared") << "ÂÉÏÒÂÉ" << "ÂÉÏ" << false;
    QTest::newRow("trailing blanks do not count") << "ÀÍÀ  " << "ÀÍÄ" << false;
    QTest::newRow("empty beside one letter") << "" << "À" << false;
    QTest::newRow("both empty") << "" << "" << false;
}

void TestReports::tolerantNameComparison()
{
    QFETCH(QString, registry);
    QFETCH(QString, stored);
    QFETCH(bool, listed);
    // Static, so each data row gets its own family and person. The first row uses PID 06000000001
    // and FID 960000000001, and rows left by earlier data rows do not collide.
    static int serial = 0;
    const QString pid = QStringLiteral("0600000%1").arg(++serial, 4, 10, QLatin1Char('0'));
    const QString fid = QStringLiteral("96000000%1").arg(serial, 4, 10, QLatin1Char('0'));
    // The birth date and last name are the same in both sources, so only the first name can
    // differ.
    const QDate birth(1980, 1, 1);
    m_fx.exec(QStringLiteral("INSERT INTO FAMILY_DATA (FID, REGION_ID) VALUES (:FID, 13)"), {makeParam(QStringLiteral("FID"), fid)});
    m_fx.exec(QStringLiteral("INSERT INTO FAMILY_DATA_PERSONS (FID, ITEM_NO, PASS_ID, FIRST_NAME, LAST_NAME, BIRTH_DATE, ACTION_TYPE) "
                             "VALUES (:FID, 1, :PID, :NAME, 'ÁÄÒÉÞÄ', :B, 0)"),
              {makeParam(QStringLiteral("FID"), fid), makeParam(QStringLiteral("PID"), pid),
               makeParam(QStringLiteral("NAME"), stored), makeParam(QStringLiteral("B"), birth)});
    m_fx.exec(QStringLiteral("INSERT INTO JUST.dbo.VW_JUST_SDB (P_PRIVATE_NUMBER, P_FIRST, P_LAST, P_BIRTH_DATE) "
                             "VALUES (:PID, :NAME, 'ÁÄÒÉÞÄ', :B)"),
              {makeParam(QStringLiteral("PID"), pid), makeParam(QStringLiteral("NAME"), registry), makeParam(QStringLiteral("B"), birth)});

    TfrListNonComparedPersons w;
    // The family was inserted in district 13, so that district has to be selected for the person
    // to be found.
    QVERIFY(w.selectDistrict(13));
    typePid(w, pid);
    w.btFind()->click();
    QVERIFY2(DialogService::shown().isEmpty(), qPrintable(DialogService::lastText())); // never an error
    // The private-number filter narrows the search to this data row's person, so the count is
    // exactly 1 or 0.
    QCOMPARE(w.cdsList->RecordCount(), listed ? 1 : 0);
    if (listed) {
        // the differing first names are light red, the equal last names are not
        QVERIFY(isRed(w, QStringLiteral("PASS_ID"), pid, QStringLiteral("FIRST_NAME")));
        QVERIFY(isRed(w, QStringLiteral("PASS_ID"), pid, QStringLiteral("P_FIRST")));
        QVERIFY(!isRed(w, QStringLiteral("PASS_ID"), pid, QStringLiteral("LAST_NAME")));
    }
}

void TestReports::stoppedPersonsColours()
{
    // Demo data: blocked persons with and without the district's action, in departments.
    const QVariant dept = m_fx.scalar(QStringLiteral(
        "select top 1 P.REGION_ID from SOCIAL_PRC P inner join SOCIAL_PRC_DETAILS D on D.REC_ID = P.REC_ID "
        "inner join FAMILY_DATA_PERSONS F on F.FID = P.FID and F.PASS_ID = D.PID where D.CODE is not null "
        "and F.ACTION_TYPE is null and P.REC_VERSION = 3"));
    QVERIFY(dept.isValid());
    TfrReportStopedPersons w;
    QVERIFY(w.selectDistrict(dept.toInt()));
    w.btFind()->click();
    QVERIFY(w.cdsList->RecordCount() > 0);
    bool sawOpen = false;
    for (int r = 0; r < w.cdsList->RecordCount(); ++r) {
        // A person without ACTION_TYPE is still open and needs its last name marked; FID is never
        // marked.
        const bool open = isNullValue(w.cdsList->value(r, w.cdsList->fieldIndex(QStringLiteral("ACTION_TYPE"))));
        sawOpen = sawOpen || open;
        const QString pid = w.cdsList->value(r, w.cdsList->fieldIndex(QStringLiteral("PID"))).toString();
        QCOMPARE(isRed(w, QStringLiteral("PID"), pid, QStringLiteral("LAST_NAME")), open);
        QVERIFY(!isRed(w, QStringLiteral("PID"), pid, QStringLiteral("FID")));
    }
    QVERIFY(sawOpen);
    QCOMPARE(w.dsList->headerData(w.dsList->columnOf(QStringLiteral("DESCRIPTION")), Qt::Horizontal).toString(),
             QStringLiteral("მიზეზი"));
}

void TestReports::devnMoneyNewestFirst()
{
    // Any person the demo data holds in this source will do; the test needs at least two payments
    // for that person.
    const QString pid = m_fx.scalar(QStringLiteral("select top 1 PersonalNumber from BANK_DEVN.dbo.FULL_MAIN")).toString();
    QVERIFY(!pid.isEmpty());
    TfrReportDevnMoney w;
    typePid(w, pid);
    w.btFind()->click();
    QVERIFY(w.cdsList->RecordCount() >= 2);
    const int f = w.cdsList->fieldIndex(QStringLiteral("OP_DATE"));
    // Each payment date is no later than the one above it.
    for (int r = 1; r < w.cdsList->RecordCount(); ++r)
        QVERIFY(w.cdsList->value(r - 1, f).toDateTime() >= w.cdsList->value(r, f).toDateTime());
    QCOMPARE(w.dsList->headerData(0, Qt::Horizontal).toString(), QStringLiteral("ჩარიცხვის თარიღი"));
    // the untouched filter reads eleven zeros and finds nothing
    typePid(w, QString());
    QCOMPARE(w.pidText(), kEmptyPid);
    w.btFind()->click();
    QCOMPARE(w.cdsList->RecordCount(), 0);
}

void TestReports::revenueLookupAndExclusion()
{
    loginAs("REVENUE");
    const QString excluded = QStringLiteral("05000000001");
    const QString shown = QStringLiteral("05000000002");
    // The excluded person and the shown person each get the same two periods of 500.
    m_fx.exec(QStringLiteral("INSERT INTO REVENUE.dbo.NOT_SHOW (PIROVNEBA_PN) VALUES (:PID)"), {makeParam(QStringLiteral("PID"), excluded)});
    for (const QString &pid : {excluded, shown})
        for (const char *period : {"2026-01", "2026-02"})
            m_fx.exec(QStringLiteral("INSERT INTO REVENUE.dbo.INCOMES (PERIODI, PIROVNEBA_PN, GANACEMIS_TANXA) VALUES (:P, :PID, 500)"),
                      {makeParam(QStringLiteral("P"), QString::fromLatin1(period)), makeParam(QStringLiteral("PID"), pid)});

    TfrReportFromRevenue w;
    // The workstation is written into the request log with each look-up, as the checks at the end
    // show.
    w.workstation = QStringLiteral("WS-ONE");
    typePid(w, shown);
    w.btFind()->click();
    // Newest period first.
    QCOMPARE(column(w.cdsList, QStringLiteral("PERIODI")), (QStringList{"2026-02", "2026-01"}));
    QCOMPARE(w.dsList->headerData(3, Qt::Horizontal).toString(), QStringLiteral("განაცემის თანხა"));

    // An excluded person: the message, and the grid keeps the previous rows.
    typePid(w, excluded);
    w.btFind()->click();
    QCOMPARE(DialogService::shown().size(), 1);
    QVERIFY(DialogService::lastText().startsWith(excluded + QStringLiteral(" -  ამ პიროვნებაზე")));
    // The two rows of the shown person stay in the grid after the refused search.
    QCOMPARE(w.cdsList->RecordCount(), 2);

    // The server refuses the excluded person also when the revenue user asks directly.
    bool refused = false;
    try {
        // Calls the revenue statement straight through the server connection, bypassing the
        // window. Any std::exception counts as a refusal.
        ServerConnection::instance().client().open(QStringLiteral("dspExec"), kRevenueSql, {makeParam(QStringLiteral("USER_ID"), 1), makeParam(QStringLiteral("COMP"), QStringLiteral("X")),
                                makeParam(QStringLiteral("PID"), excluded)});
    } catch (const std::exception &) {
        refused = true;
    }
    QVERIFY(refused);

    // Each look-up names the workstation; an empty number finds nothing.
    TfrReportFromRevenue other;
    other.workstation = QStringLiteral("WS-TWO");
    typePid(other, shown);
    other.btFind()->click();
    typePid(other, QString());
    other.btFind()->click();
    QCOMPARE(other.cdsList->RecordCount(), 0);
    // Logs back in as SUPER4 to read the request log, and so that the following tests again run as
    // SUPER4.
    loginAs("SUPER4");
    const ResultSet log = m_fx.open(QStringLiteral("select COMP from REVENUE.dbo.REQUEST_LOG where PID = :PID order by REC_ID"),
                                    {makeParam(QStringLiteral("PID"), shown)});
    // Only the two searches for the shown person are logged under that PID. The refused search,
    // the empty number and the direct call with "X" name other numbers.
    QCOMPARE(log.rows.size(), 2);
    QCOMPARE(log.rows.at(0).value(0).toString(), QStringLiteral("WS-ONE"));
    QCOMPARE(log.rows.at(1).value(0).toString(), QStringLiteral("WS-TWO"));
    // The name is cut to its first 15 characters: "a-very-long-wor".
    QCOMPARE(computerNameOf(QStringLiteral("a-very-long-workstation-name.example.org")), QStringLiteral("a-very-long-wor"));
}

void TestReports::exportWritesTheGrid()
{
    TfrReportChangedTranses w;
    QTemporaryDir dir;
    // Writes into a temporary folder, and neither opens the file nor shows its path, so no dialog
    // or outside program is involved.
    w.DBGridToExcel1->OutputPath = dir.filePath(QStringLiteral("attention.xlsx"));
    w.DBGridToExcel1->OpenWhenDone = false;
    w.DBGridToExcel1->ShowPath = false;
    w.btExcel()->click();
    QVERIFY2(QFile::exists(w.DBGridToExcel1->OutputPath), qPrintable(DialogService::lastText()));
    // The progress bar is hidden again once the export is done.
    QVERIFY(!w.pbExcel()->isVisible());
}

// QTEST_MAIN sets up a widget application, which the report windows need.
QTEST_MAIN(TestReports)
#include "tst_reports.moc"
