// Shared helpers: the SQL literal, and against the real application server: combo boxes and
// region trees filled from queries, the audit log, and server errors through the gateway.

#include "CheckTreeView.h"
#include "ClientDataSet.h"
#include "DataSetModel.h"
#include "GeoText.h"
#include "Helpers.h"
#include "ServerConnection.h"
#include "Session.h"
#include "TestServer.h"

#include <QComboBox>
#include <QTableView>
#include <QtTest>

using namespace zvk;

// QSKIP returns from the calling function, so this stays a macro used in each test.
#define REQUIRE_SERVER()                                                                            \
    if (!m_server || !m_server->isRunning())                                                        \
    QSKIP("the application server is not built or did not start")

// Cases needing the application server skip through REQUIRE_SERVER when the binary is absent or
// fails to start. fnSqlStr runs either way.
class TestHelpers : public QObject {
    Q_OBJECT
private slots:
    // The server is created only if its binary exists. If it starts, the test logs in as the first
    // demo user with a non-zero id and installs that user as the global session. m_admin then
    // gives direct database access for computing expected results, independent of the code under
    // test.
    void initTestCase();
    void sqlStr_data();
    void sqlStr();
    void comboWithAnyItemAndEmptyResult();
    void comboKeptWhenTheQueryFails();
    void comboRowsInServerOrder();
    void comboWithParameters();
    void deptsTrees();
    void logRecordsSessionUser();
    void serverErrorReachesCaller();
    void gridFocusedWhileListArrives_data();
    void gridFocusedWhileListArrives();
    void treeWithOneRegionRow(); // changes DEPTS: keep last

private:
    std::unique_ptr<test::TestServer> m_server;
    std::unique_ptr<test::AdminDatabase> m_admin;
};

void TestHelpers::initTestCase()
{
    if (!QFileInfo::exists(test::TestServer::serverBinary()))
        return;
    m_server = std::make_unique<test::TestServer>(true);
    if (!m_server->isRunning())
        return;
    const auto user = m_server->demoUser([](const test::DemoUserInfo &u) { return u.id != 0; });
    auto &client = ServerConnection::instance().client();
    client.setBaseUrl(m_server->url());
    const LoginResult r = client.login(user.name, user.password);
    QCOMPARE(r.status, LoginResult::Ok);
    TSessionInfo s;
    s.fillFromUserRow(r.user);
    setSession(s);
    // Checks that the session built from the login row carries the demo user's id, which
    // logRecordsSessionUser later expects in the log.
    QCOMPARE(session().USER_ID, user.id);
    m_admin = m_server->adminDatabase();
}


void TestHelpers::sqlStr_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("literal");
    // Empty or blank text becomes the bare keyword NULL, padded with spaces on both sides. Any
    // other text is trimmed at its ends, keeps inner blanks, has each apostrophe doubled, and is
    // wrapped as an N'' literal.
    QTest::newRow("blanks only") << "   " << " NULL ";
    QTest::newRow("empty") << "" << " NULL ";
    QTest::newRow("apostrophe") << "O'Brien" << "N'O''Brien'";
    QTest::newRow("trimmed, inner blanks kept") << "  a  b  " << "N'a  b'";
    // Two apostrophes double to four, and the wrapping quotes bring the total to six.
    QTest::newRow("only apostrophes") << "''" << "N''''''";
    QTest::newRow("injection stays a literal") << "x'; drop table USERS; --" << "N'x''; drop table USERS; --'";
    QTest::newRow("georgian") << " ÓÀáÄËÉ " << "N'ÓÀáÄËÉ'";
}

void TestHelpers::sqlStr()
{
    QFETCH(QString, text);
    QFETCH(QString, literal);
    QCOMPARE(fnSqlStr(text), literal);
}

void TestHelpers::comboWithAnyItemAndEmptyResult()
{
    REQUIRE_SERVER();
    QComboBox combo;
    combo.addItem(QStringLiteral("old"));
    // The last argument adds a leading " *** " item with id -1. The query returns no rows, so the
    // earlier "old" item is gone and only that item remains, with nothing selected.
    prFillComboFromSQL(&combo, QStringLiteral("select DEPT_ID, DESCRIP from DEPTS where 1 = 0"),
                       QStringLiteral("DEPT_ID"), QStringLiteral("DESCRIP"), true);
    QCOMPARE(combo.count(), 1);
    QCOMPARE(combo.itemText(0), QStringLiteral(" *** "));
    QCOMPARE(comboItemId(&combo, 0), -1);
    QCOMPARE(combo.currentIndex(), -1);
}

void TestHelpers::comboKeptWhenTheQueryFails()
{
    REQUIRE_SERVER();
    QComboBox combo;
    combo.setEditable(true);
    combo.addItem(QStringLiteral("old"), 5);
    combo.setEditText(QStringLiteral("typed"));
    // A failing query throws before the combo is touched. The existing item, its data 5 and the
    // typed edit text all survive.
    QVERIFY_THROWS_EXCEPTION(std::exception,
                             prFillComboFromSQL(&combo, QStringLiteral("select NO_SUCH_COLUMN from DEPTS"),
                                                QStringLiteral("DEPT_ID"), QStringLiteral("DESCRIP"), true));
    QCOMPARE(combo.count(), 1);
    QCOMPARE(comboItemId(&combo, 0), 5);
    QCOMPARE(combo.currentText(), QStringLiteral("typed"));
}

void TestHelpers::comboRowsInServerOrder()
{
    REQUIRE_SERVER();
    const QString sql = QStringLiteral("select REGION_ID, DESCRIP from DEPTS where IS_DEPT = 0 order by REGION_ID desc");
    // The expected list comes from the same SQL run directly through m_admin. The combo must
    // reproduce its rows one for one in the server's order, with no "any" item (false) and no
    // selection.
    const ResultSet rs = m_admin->open(QStringLiteral("dspExec"), sql);
    QVERIFY(rs.rows.size() > 1);
    QComboBox combo;
    prFillComboFromSQL(&combo, sql, QStringLiteral("REGION_ID"), QStringLiteral("DESCRIP"), false);
    QCOMPARE(combo.count(), rs.rows.size());
    QCOMPARE(combo.currentIndex(), -1);
    for (int i = 0; i < combo.count(); ++i) {
        QCOMPARE(comboItemId(&combo, i), rs.rows[i][0].toInt());
        // kComboRawTextRole keeps the trimmed legacy text, while the visible item text is that
        // text converted to Unicode.
        QCOMPARE(combo.itemData(i, kComboRawTextRole).toString(), rs.rows[i][1].toString().trimmed());
        QCOMPARE(combo.itemText(i), fnGeoToUnicode(rs.rows[i][1].toString().trimmed()));
    }
    // comboSelectId finds the item by id, makes it current and returns true. comboSelectedId then
    // reads the id back.
    QVERIFY(comboSelectId(&combo, rs.rows[1][0].toInt()));
    QCOMPARE(combo.currentIndex(), 1);
    QCOMPARE(comboSelectedId(&combo), rs.rows[1][0].toInt());
}

void TestHelpers::comboWithParameters()
{
    REQUIRE_SERVER();
    QComboBox combo;
    // This overload takes a parameter list for `:REGION_ID`, bound here to 1.
    prFillComboFromSQL(&combo,
                       QStringLiteral("select DEPT_ID, DESCRIP from DEPTS where IS_DEPT = 1 and REGION_ID = :REGION_ID"),
                       {makeParam(QStringLiteral("REGION_ID"), 1)}, QStringLiteral("DEPT_ID"),
                       QStringLiteral("DESCRIP"), true);
    QVERIFY(combo.count() > 1);
    // Index 0 is the " *** " item, so it is skipped. The check expects every department id in
    // region 1 to lie between 100 and 199.
    for (int i = 1; i < combo.count(); ++i)
        QCOMPARE(comboItemId(&combo, i) / 100, 1);
}

void TestHelpers::deptsTrees()
{
    REQUIRE_SERVER();
    // The region rows come back unordered, and the tree is expected to follow this query's row
    // order. The first row becomes the single root and each later row becomes a child of it.
    const ResultSet regions = m_admin->open(QStringLiteral("dspExec"), QStringLiteral("select * from DEPTS where (IS_DEPT=0)"));
    QVERIFY(regions.rows.size() > 1);
    const int cRegion = regions.columnIndex(QStringLiteral("REGION_ID"));

    TCheckTreeView checkTree;
    prFillDeptsCheckTree(&checkTree);
    QCOMPARE(checkTree.topLevelItemCount(), 1);
    QTreeWidgetItem *root = checkTree.topLevelItem(0);
    QCOMPARE(TCheckTreeView::nodeId(root), regions.rows[0][cRegion].toInt());
    QCOMPARE(root->childCount(), regions.rows.size() - 1);
    // The root starts expanded and its regions start collapsed. Each region's children are its
    // departments with IS_DEPT=1 and WORK_TYPE=1, ordered by DEPT_ID, at level 2.
    QVERIFY(root->isExpanded());
    for (int i = 0; i < root->childCount(); ++i) {
        QTreeWidgetItem *region = root->child(i);
        QCOMPARE(TCheckTreeView::nodeId(region), regions.rows[i + 1][cRegion].toInt());
        QVERIFY(!region->isExpanded());
        const ResultSet depts = m_admin->open(
            QStringLiteral("dspExec"),
            QStringLiteral("select DEPT_ID from DEPTS where IS_DEPT=1 and WORK_TYPE=1 and REGION_ID=:R order by DEPT_ID"),
            {makeParam(QStringLiteral("R"), TCheckTreeView::nodeId(region))});
        QCOMPARE(region->childCount(), depts.rows.size());
        for (int d = 0; d < region->childCount(); ++d) {
            QCOMPARE(TCheckTreeView::nodeId(region->child(d)), depts.rows[d][0].toInt());
            QCOMPARE(TCheckTreeView::nodeLevel(region->child(d)), 2);
        }
    }
    // Cascading checks: a region checks its departments; one department unchecked makes the
    // region partial; with cascading off boxes are independent.
    QTreeWidgetItem *region = root->child(0);
    QVERIFY(region->childCount() > 1);
    // With cascading on, checking a region also checks every department under it, so the checked
    // ids number 1 + childCount.
    checkTree.setItemChecked(region, true);
    QCOMPARE(checkTree.checkedIds().size(), 1 + region->childCount());
    checkTree.setItemChecked(region->child(0), false);
    QCOMPARE(region->checkState(0), Qt::PartiallyChecked);
    checkTree.uncheckAll();
    checkTree.setCascading(false);
    // With cascading off, checking a region by id checks that box alone: the call reports one box
    // changed, and only the region id is checked.
    QCOMPARE(checkTree.setCheckedById(TCheckTreeView::nodeId(region)), 1);
    QCOMPARE(checkTree.checkedIds(), QList<int>{TCheckTreeView::nodeId(region)});

    QTreeWidget plainTree;
    // The plain tree has the same shape, but its first region starts expanded. The root text is
    // the converted Unicode description of the first region row.
    prFillDeptsTree(&plainTree);
    QCOMPARE(plainTree.topLevelItemCount(), 1);
    QVERIFY(plainTree.topLevelItem(0)->child(0)->isExpanded());
    QCOMPARE(plainTree.topLevelItem(0)->text(0),
             fnGeoToUnicode(regions.rows[0][regions.columnIndex(QStringLiteral("DESCRIP"))].toString().trimmed()));
}

void TestHelpers::logRecordsSessionUser()
{
    REQUIRE_SERVER();
    TSessionInfo s = session();
    // prLOG stores the text as given, quotes included, under the session's USER_ID. The query
    // expects exactly one TEST_LOG row, so this action code must not be logged elsewhere in the
    // database.
    prLOG(QStringLiteral("TEST_LOG"), QStringLiteral("ÓÀáÄËÉ and 'quotes'"));
    const ResultSet rs = m_admin->open(
        QStringLiteral("dspExec"),
        QStringLiteral("select USER_ID, DESCRIP from ORVEK2005_ADD_LOG where ACTION_CODE = 'TEST_LOG'"));
    QCOMPARE(rs.rows.size(), 1);
    QCOMPARE(rs.rows[0][0].toInt(), s.USER_ID);
    QCOMPARE(rs.rows[0][1].toString(), QStringLiteral("ÓÀáÄËÉ and 'quotes'"));
}

void TestHelpers::serverErrorReachesCaller()
{
    REQUIRE_SERVER();
    ClientDataSet ds(QStringLiteral("dspExec"));
    ds.setCommandText(QStringLiteral("select * from NO_SUCH_TABLE where A = :A"));
    ds.ParamByName(QStringLiteral("A")).setAsInteger(1);
    // A server-side failure reaches the caller as ServerError with a non-empty message, and leaves
    // the dataset closed.
    try {
        ds.Open();
        QFAIL("no error");
    } catch (const ServerError &e) {
        QVERIFY(!e.message().isEmpty());
    }
    QVERIFY(!ds.Active());
    // The same dataset works after the error.
    ds.setCommandText(QStringLiteral("select count(*) as N from DEPTS"));
    // Changing the command text and opening again succeeds, so the failed Open left the dataset
    // reusable.
    ds.Open();
    QVERIFY(ds.FieldByName(QStringLiteral("N")).asInteger() > 0);
}

void TestHelpers::gridFocusedWhileListArrives_data()
{
    QTest::addColumn<QString>("sql");
    QTest::newRow("short list") << "select * from DEPTS where (IS_DEPT=0)";
    // The self cross join of DEPTS gives a result far larger than the region list, so both a short
    // and a long load are covered.
    QTest::newRow("long list") << "select a.REGION_ID, b.DEPT_ID from DEPTS a, DEPTS b";
}

void TestHelpers::gridFocusedWhileListArrives()
{
    // A grid that gains the focus while the first rows are shown makes its first row current
    // before the list is complete: the list still opens, with the cursor on the first row.
    REQUIRE_SERVER();
    QFETCH(QString, sql);
    ClientDataSet ds(QStringLiteral("dspExec"));
    DataSetModel model(&ds);
    QTableView view;
    model.attachView(&view);
    int shownWhileLoading = -1;
    // firstRowsArrived fires while isLoading() is still true. The handler records how many rows
    // the model shows at that point, and sets a current index as a focused grid would.
    connect(&ds, &ClientDataSet::firstRowsArrived, &view, [&] {
        QVERIFY(ds.isLoading());
        shownWhileLoading = model.rowCount();
        view.selectionModel()->setCurrentIndex(model.index(0, 0), QItemSelectionModel::NoUpdate);
    });
    ds.setCommandText(sql);
    ds.Open();
    // Open returns only after the whole list has arrived. The record count can only have grown
    // since the early signal, and the cursor and view both remain on the first row.
    QVERIFY(shownWhileLoading > 0);
    QVERIFY(ds.Active());
    QVERIFY(ds.RecordCount() >= shownWhileLoading);
    QCOMPARE(ds.RecNo(), 1);
    QCOMPARE(view.currentIndex().row(), 0);
}

void TestHelpers::treeWithOneRegionRow()
{
    REQUIRE_SERVER();
    const ResultSet regions = m_admin->open(QStringLiteral("dspExec"), QStringLiteral("select REGION_ID from DEPTS where (IS_DEPT=0)"));
    const int rootId = regions.rows[0][0].toInt();
    // Removes every region row except the first, so the tree is built from a single root with no
    // regions under it.
    m_admin->execute(QStringLiteral("dspExec"),
                     QStringLiteral("delete from DEPTS where IS_DEPT = 0 and REGION_ID <> :R"),
                     {makeParam(QStringLiteral("R"), rootId)});
    TCheckTreeView tree;
    prFillDeptsCheckTree(&tree);
    QCOMPARE(tree.topLevelItemCount(), 1);
    QCOMPARE(tree.topLevelItem(0)->childCount(), 0);
    QCOMPARE(TCheckTreeView::nodeId(tree.topLevelItem(0)), rootId);

    // With no region rows left, refilling the same tree leaves it with no items at all, which also
    // shows the old content is cleared first.
    m_admin->execute(QStringLiteral("dspExec"), QStringLiteral("delete from DEPTS where IS_DEPT = 0"));
    prFillDeptsCheckTree(&tree);
    QCOMPARE(tree.topLevelItemCount(), 0);
}

QTEST_MAIN(TestHelpers)
#include "tst_helpers.moc"
