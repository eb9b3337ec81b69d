// TfrListForm against the real application server: filter rules, region tree, button rules,
// sorting, delete confirmation, refreshes, the position panel, and long lists that show their
// first rows while the rest arrive.

#include "CheckTreeView.h"
#include "ClientDataSet.h"
#include "DialogService.h"
#include "RegisterFilter.h"
#include "ServerFixture.h"
#include "utListForm.h"

#include <QDateEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace zvk;
using namespace zvk::test;

namespace {

// A register over the disables table: FID, state and entry date; rows with STATE <> 0 can be
// neither edited nor deleted.
class TestList : public TfrListForm {
public:
    // Counts calls to fnAssignEditor, which View, Add and Edit all make.
    int assigns = 0;
    // Counts ProcFind calls. activationRefreshes shows that a refresh re-runs the list without
    // calling ProcFind again.
    int finds = 0;
    qint64 failAt = 0; ///< when set, the row with this REC_ID fails the query (division by zero)
    // The statement binds :REC_ID from the current row. Clearing it takes delete away from the
    // form.
    TestList() { stDeleteSQL = QStringLiteral("DELETE from dbo.SOCIALS_PRN_WITHOUT_PRC where REC_ID=:REC_ID"); }
    using TfrListForm::currentValue;

protected:
    void ProcFind() override
    {
        ++finds;
        // With failAt = 42, the text ", 1 / (P.REC_ID - 42) AS Q" goes in before FROM. The server
        // then divides by zero only when it reaches that row, so rows before it can already have
        // arrived.
        const QString failing = failAt ? QStringLiteral(", 1 / (P.REC_ID - %1) AS Q").arg(failAt) : QString();
        // The arguments are the base query with its date parameters, the column the FID box
        // filters on, the column matched against the checked regions, and the ordering. The cases
        // show that a FID filter replaces the region rule.
        prOpenFiltered(QStringLiteral("SELECT P.REC_ID, P.FID, P.STATE, P.REC_DATE%1 FROM dbo.SOCIALS_PRN_WITHOUT_PRC P (NOLOCK) "
                                      "INNER JOIN USERS U ON P.OWNER = U.USER_ID "
                                      "WHERE P.REC_DATE BETWEEN :DATE_FROM AND :DATE_TO").arg(failing),
                       QStringLiteral("P.FID"), QStringLiteral("U.REGION_ID"), QStringLiteral("ORDER BY P.REC_ID"));
    }
    // Only rows with STATE 0 may be deleted or edited. The cases use STATE 100 for a row that is
    // already authorised.
    bool fnAllowDelete() override { return currentValue(QStringLiteral("STATE")).toInt() == 0; }
    bool fnAllowEdit() override { return currentValue(QStringLiteral("STATE")).toInt() == 0; }
    // Returning false stands for a register with no editor. The count lets the cases see that the
    // buttons still reach this hook.
    bool fnAssignEditor() override
    {
        ++assigns;
        return false;
    }
};

// Reads the field as text for every record, in the dataset's current order, so the cases can
// compare whole columns after a sort or a refresh.
QStringList column(const ClientDataSet *ds, const QString &field)
{
    QStringList out;
    const int f = ds->fieldIndex(field);
    for (int r = 0; r < ds->RecordCount(); ++r)
        out << ds->value(r, f).toString();
    return out;
}

} // namespace

class TstListForm : public QObject {
    Q_OBJECT

    std::unique_ptr<ServerFixture> fx;
    // supervisor is in group 1, 4 or 6 with a region from 1 to 13, other is in a different region
    // in that range, and worker is in none of those groups.
    DemoUserInfo supervisor, other, worker;

    // The owner decides the row's region through the USERS join in ProcFind. recDate defaults to
    // the moment of each call.
    void addRow(const QString &fid, int owner, int state = 0, const QDateTime &recDate = QDateTime::currentDateTime())
    {
        fx->exec(QStringLiteral("INSERT INTO SOCIALS_PRN_WITHOUT_PRC (FID, OWNER, FORM, STATE, REC_DATE) "
                                "VALUES (:FID, :OWNER, 1, :STATE, :REC_DATE)"),
                 {makeParam("FID", fid), makeParam("OWNER", owner), makeParam("STATE", state),
                  makeParam("REC_DATE", recDate)});
    }

    // 2^doublings rows of the supervisor, REC_IDs ascending.
    void addRows(int doublings)
    {
        // Each INSERT ... SELECT copies every row, so the count doubles: 9 doublings give 512 rows
        // and 12 give 4096.
        addRow(QStringLiteral("000000000200"), supervisor.id);
        for (int i = 0; i < doublings; ++i)
            fx->exec(QStringLiteral("INSERT INTO SOCIALS_PRN_WITHOUT_PRC (FID, OWNER, FORM, STATE, REC_DATE) "
                                    "SELECT FID, OWNER, FORM, STATE, REC_DATE FROM SOCIALS_PRN_WITHOUT_PRC"));
    }

    // Sends one key press per character, so the line edit's per-key handling runs exactly as it
    // does for a user, starting from position 0.
    static void typeFid(QLineEdit *e, const QString &fid)
    {
        e->setFocus();
        e->setCursorPosition(0);
        for (QChar c : fid)
            QTest::keyClick(e, c.toLatin1());
    }

private slots:
    void initTestCase()
    {
        DialogService::setScripted(true);
        fx = std::make_unique<ServerFixture>();
        // Without a reachable server, every case would fail, so the whole run stops here with the
        // fixture's error.
        QVERIFY2(fx->ok(), qPrintable(fx->error()));
        auto sup = [](const DemoUserInfo &u) { return (u.group == 1 || u.group == 4 || u.group == 6) && u.region > 0 && u.region <= 13; };
        supervisor = fx->server.demoUser(sup);
        QVERIFY(supervisor.id);
        other = fx->server.demoUser([&](const DemoUserInfo &u) { return u.region > 0 && u.region <= 13 && u.region != supervisor.region; });
        QVERIFY(other.id);
        worker = fx->server.demoUser([](const DemoUserInfo &u) { return u.group != 1 && u.group != 4 && u.group != 6 && u.region > 0; });
        QVERIFY(worker.id);
    }

    void init()
    {
        DialogService::reset();
        // Each case starts as the supervisor on an empty table, so the row counts only see that
        // case's rows.
        QVERIFY(fx->loginAs(supervisor));
        fx->exec(QStringLiteral("DELETE FROM SOCIALS_PRN_WITHOUT_PRC"));
    }

    void registerDates_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QDate>("wantFrom");
        QTest::addColumn<QDate>("wantTo");
        // Today is fixed at 2019-03-17. A from-date after today becomes today. An empty to-date,
        // or one before 2006-07-01, becomes tomorrow, 2019-03-18, while 2006-07-01 itself stays.
        const QDate today(2019, 3, 17);
        QTest::newRow("as typed") << QDate(2019, 1, 1) << QDate(2019, 2, 1) << QDate(2019, 1, 1) << QDate(2019, 2, 1);
        QTest::newRow("future from is today") << QDate(2019, 5, 1) << QDate(2019, 6, 1) << today << QDate(2019, 6, 1);
        QTest::newRow("empty to is tomorrow") << QDate(2019, 1, 1) << QDate() << QDate(2019, 1, 1) << today.addDays(1);
        QTest::newRow("to before July 2006 is tomorrow") << QDate(2019, 1, 1) << QDate(2006, 6, 30) << QDate(2019, 1, 1) << today.addDays(1);
        QTest::newRow("1 July 2006 stays") << QDate(2006, 7, 1) << QDate(2006, 7, 1) << QDate(2006, 7, 1) << QDate(2006, 7, 1);
    }
    void registerDates()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QDate, wantFrom);
        QFETCH(QDate, wantTo);
        const RegisterDates d = fnRegisterDates(from, to, QDate(2019, 3, 17));
        QCOMPARE(d.from, wantFrom);
        QCOMPARE(d.to, wantTo);
    }

    void checkedInText()
    {
        // The list always starts with -1, so with no region checked it is still a valid IN list
        // that matches nothing.
        QCOMPARE(fnCheckedIN({}), QStringLiteral(" (-1) "));
        QCOMPARE(fnCheckedIN({3, 301, 302}), QStringLiteral(" (-1,3,301,302) "));
        // fnFIDFilter trims the text, and all zeros count as "no FID", which gives an empty
        // filter.
        QCOMPARE(fnFIDFilter(QStringLiteral("000000000000")), QString());
        QCOMPARE(fnFIDFilter(QStringLiteral(" 000000000123 ")), QStringLiteral("000000000123"));
    }

    void createSetsFiltersAndSearches()
    {
        addRow(QStringLiteral("000000000001"), supervisor.id);
        TestList w;
        // FormCreate runs exactly one search, with the pickers set from yesterday to tomorrow and
        // the user's region checked. The panel shows "current / count".
        w.FormCreate();
        QCOMPARE(w.finds, 1);
        QCOMPARE(w.dtpDateFrom()->date(), QDate::currentDate().addDays(-1));
        QCOMPARE(w.dtpDateTo()->date(), QDate::currentDate().addDays(1));
        QVERIFY(w.cblRegions()->checkedIds().contains(supervisor.region));
        QVERIFY(w.stCheckedIN.contains(QStringLiteral(",%1").arg(supervisor.region)));
        QVERIFY(w.stCheckedIN.startsWith(QStringLiteral(" (-1")));
        QCOMPARE(w.cdsListFilteredData->RecordCount(), 1);
        QCOMPARE(w.statusPanelText(0), QStringLiteral("1 / 1"));
        QVERIFY(w.cblRegions()->isEnabled());
    }

    void fidFilterWinsOverRegions()
    {
        // The default region rule shows only the supervisor's region, so the other user's row
        // starts out hidden.
        addRow(QStringLiteral("000000000011"), supervisor.id);
        addRow(QStringLiteral("000000000022"), other.id);
        TestList w;
        w.FormCreate();
        QCOMPARE(column(w.cdsListFilteredData, QStringLiteral("FID")), QStringList{QStringLiteral("000000000011")});
        typeFid(w.edFID1(), QStringLiteral("000000000022"));
        w.btFindClick();
        QCOMPARE(column(w.cdsListFilteredData, QStringLiteral("FID")), QStringList{QStringLiteral("000000000022")});
        // Emptied again (all zeros): the regions rule returns.
        w.edFID1()->clear();
        w.btFindClick();
        QCOMPARE(column(w.cdsListFilteredData, QStringLiteral("FID")), QStringList{QStringLiteral("000000000011")});
    }

    void dateRules()
    {
        const QDateTime now = QDateTime::currentDateTime();
        // The default range starts yesterday, so the row dated five days back only appears once
        // from is moved to six days ago.
        addRow(QStringLiteral("000000000031"), supervisor.id, 0, now.addDays(-5));
        addRow(QStringLiteral("000000000032"), supervisor.id, 0, now);
        TestList w;
        w.FormCreate();
        QCOMPARE(column(w.cdsListFilteredData, QStringLiteral("FID")), QStringList{QStringLiteral("000000000032")});
        w.dtpDateFrom()->setDate(QDate::currentDate().addDays(-6));
        w.btFindClick();
        QCOMPARE(w.cdsListFilteredData->RecordCount(), 2);
        // A from-date in the future searches from today: today's row is found.
        w.dtpDateFrom()->setDate(QDate::currentDate().addDays(1));
        w.btFindClick();
        QCOMPARE(column(w.cdsListFilteredData, QStringLiteral("FID")), QStringList{QStringLiteral("000000000032")});
        // Today's records can always be searched: the pickers reach tomorrow.
        QVERIFY(w.dtpDateTo()->maximumDate() >= QDate::currentDate().addDays(1));
        // The from-picker cannot go before 2006-07-01, the same limit fnRegisterDates applies to
        // the to-date.
        QCOMPARE(w.dtpDateFrom()->minimumDate(), QDate(2006, 7, 1));
    }

    void regionMatchingNoNodeSeesNothing()
    {
        addRow(QStringLiteral("000000000041"), supervisor.id);
        // A session region that matches no tree node leaves only the -1 in the IN list, so the
        // search finds nothing.
        ServerFixture::patchSession([](TSessionInfo &s) { s.REGION_ID = 987654; });
        TestList w;
        w.FormCreate();
        QCOMPARE(w.stCheckedIN, QStringLiteral(" (-1) "));
        QCOMPARE(w.cdsListFilteredData->RecordCount(), 0);
        // A FID finds the family regardless of the regions.
        typeFid(w.edFID1(), QStringLiteral("000000000041"));
        w.btFindClick();
        QCOMPARE(w.cdsListFilteredData->RecordCount(), 1);
        // Checking a region (the tree answers at once; leaving it rebuilds the list too).
        w.edFID1()->clear();
        w.cblRegions()->setCheckedById(supervisor.region);
        w.btFindClick();
        QCOMPARE(w.cdsListFilteredData->RecordCount(), 1);
    }

    void topRegionLocksTheTree()
    {
        // With TOP_REGION_ID set to 21, the region tree is disabled, so the user cannot change the
        // regions.
        ServerFixture::patchSession([](TSessionInfo &s) { s.TOP_REGION_ID = 21; });
        TestList w;
        w.FormCreate();
        QVERIFY(!w.cblRegions()->isEnabled());
    }

    void buttonsFollowTheCursor()
    {
        TestList w;
        w.FormCreate();
        // Empty result: nothing to edit, view, delete or export.
        QVERIFY(w.btEdit()->isVisible() || !w.isVisible());
        QVERIFY(!w.btEdit()->isHidden());
        for (QPushButton *b : {w.btEdit(), w.btDelete(), w.btView(), w.btExcel()})
            QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
        QVERIFY(w.btAdd()->isEnabled());

        addRow(QStringLiteral("000000000051"), supervisor.id, 0);
        // Rows come back in REC_ID order, so this STATE 100 row is second.
        addRow(QStringLiteral("000000000052"), supervisor.id, 100);
        w.btFindClick();
        QCOMPARE(w.cdsListFilteredData->RecordCount(), 2);
        QVERIFY(w.btView()->isEnabled());
        QVERIFY(w.btExcel()->isEnabled());
        QVERIFY(w.btEdit()->isEnabled());
        QVERIFY(w.btDelete()->isEnabled());
        QCOMPARE(w.statusPanelText(0), QStringLiteral("1 / 2"));

        // The grid's current row moves the cursor: an authorised row locks edit and delete.
        w.dbgListFilteredData()->selectRow(1);
        // Selecting grid row 1 (0-based) moves the dataset cursor to RecNo 2 (1-based).
        QCOMPARE(w.cdsListFilteredData->RecNo(), 2);
        QCOMPARE(w.statusPanelText(0), QStringLiteral("2 / 2"));
        QVERIFY(!w.btEdit()->isEnabled());
        QVERIFY(!w.btDelete()->isEnabled());
        QVERIFY(w.btView()->isEnabled());
        w.dbgListFilteredData()->selectRow(0);
        QVERIFY(w.btEdit()->isEnabled());
        QVERIFY(w.btDelete()->isEnabled());
    }

    void nonSupervisorHasNoEditOrDelete()
    {
        // A user outside the supervisor groups gets edit and delete hidden, not just disabled,
        // while View and Excel stay.
        QVERIFY(fx->loginAs(worker));
        addRow(QStringLiteral("000000000061"), worker.id);
        TestList w;
        w.FormCreate();
        QVERIFY(w.btEdit()->isHidden());
        QVERIFY(w.btDelete()->isHidden());
        QVERIFY(!w.btView()->isHidden());
        QVERIFY(!w.btExcel()->isHidden());
    }

    void sortAscendingThenRefused()
    {
        addRow(QStringLiteral("000000000073"), supervisor.id);
        addRow(QStringLiteral("000000000071"), supervisor.id);
        addRow(QStringLiteral("000000000072"), supervisor.id);
        TestList w;
        w.FormCreate();
        const QStringList serverOrder = column(w.cdsListFilteredData, QStringLiteral("FID"));
        // The server sorts by REC_ID, so the list keeps insertion order 73, 71, 72 until the
        // header is clicked.
        QCOMPARE(serverOrder.first(), QStringLiteral("000000000073"));
        const int fidColumn = w.dsListFilteredData->columnOf(QStringLiteral("FID"));
        const QStringList ascending{QStringLiteral("000000000071"), QStringLiteral("000000000072"), QStringLiteral("000000000073")};
        QHeaderView *header = w.dbgListFilteredData()->horizontalHeader();
        // Emitting sectionClicked goes through the same handler as a mouse click. The first click
        // sorts the loaded rows ascending.
        emit header->sectionClicked(fidColumn);
        QCOMPARE(column(w.cdsListFilteredData, QStringLiteral("FID")), ascending);
        // The second click asks for descending order: refused, the order stays.
        emit header->sectionClicked(fidColumn);
        QCOMPARE(column(w.cdsListFilteredData, QStringLiteral("FID")), ascending);
        QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
        // The model's first row matches the dataset, so the grid and the cursor agree on the
        // order.
        QCOMPARE(w.dbgListFilteredData()->model()->index(0, fidColumn).data().toString(), ascending.first());
    }

    void deleteAsksAndAlwaysRefreshes()
    {
        addRow(QStringLiteral("000000000081"), supervisor.id);
        TestList w;
        w.FormCreate();
        QCOMPARE(w.cdsListFilteredData->RecordCount(), 1);

        // Cancel: nothing deleted, but the list is refreshed (it shows a row added meanwhile).
        addRow(QStringLiteral("000000000082"), supervisor.id);
        DialogService::pushAnswer(QMessageBox::Cancel);
        w.btDeleteClick();
        QCOMPARE(DialogService::shownTexts(), QStringList{QStringLiteral("Are You Sure?")});
        QCOMPARE(w.cdsListFilteredData->RecordCount(), 2);

        // OK: the current row goes.
        DialogService::pushAnswer(QMessageBox::Ok);
        w.btDeleteClick();
        // OK deleted the current row, the first one (081), then refreshed, so only 082 is left
        // both in the list and in the table.
        QCOMPARE(column(w.cdsListFilteredData, QStringLiteral("FID")), QStringList{QStringLiteral("000000000082")});
        QCOMPARE(fx->scalar(QStringLiteral("select count(*) from SOCIALS_PRN_WITHOUT_PRC")).toInt(), 1);
    }

    void deleteIsNotOfferedWithoutAStatementOrWhenRefused()
    {
        addRow(QStringLiteral("000000000091"), supervisor.id, 100);
        addRow(QStringLiteral("000000000092"), supervisor.id, 0);
        TestList w;
        w.FormCreate();
        // The first row has STATE 100, so the click does nothing and asks nothing.
        w.btDeleteClick(); // current row is authorised
        QVERIFY(DialogService::shown().isEmpty());
        w.dbgListFilteredData()->selectRow(1);
        QVERIFY(w.btDelete()->isEnabled());
        w.stDeleteSQL.clear();
        // Clearing stDeleteSQL only shows up once the buttons are recomputed on a cursor move,
        // hence moving away and back.
        w.dbgListFilteredData()->selectRow(0);
        w.dbgListFilteredData()->selectRow(1);
        QVERIFY(!w.btDelete()->isEnabled());
        w.btDeleteClick();
        QVERIFY(DialogService::shown().isEmpty());
        QCOMPARE(fx->scalar(QStringLiteral("select count(*) from SOCIALS_PRN_WITHOUT_PRC")).toInt(), 2);
    }

    void addAndEditRefreshViewDoesNot()
    {
        addRow(QStringLiteral("000000000101"), supervisor.id);
        TestList w;
        w.FormCreate();
        addRow(QStringLiteral("000000000102"), supervisor.id);
        // View calls the editor hook but does not refresh, so the row added meanwhile is not shown
        // yet.
        w.btViewClick();
        QCOMPARE(w.assigns, 1);
        QCOMPARE(w.cdsListFilteredData->RecordCount(), 1);
        w.btAddClick(); // no editor in this register, yet the list is refreshed
        QCOMPARE(w.assigns, 2);
        QCOMPARE(w.cdsListFilteredData->RecordCount(), 2);
        addRow(QStringLiteral("000000000103"), supervisor.id);
        w.btEditClick();
        QCOMPARE(w.cdsListFilteredData->RecordCount(), 3);
    }

    void addedRecordIsCurrentAndInSight()
    {
        for (int i = 0; i < 40; ++i)
            addRow(QStringLiteral("0000000002%1").arg(i, 2, 10, QLatin1Char('0')), supervisor.id);
        TestList w;
        w.resize(600, 300);
        // The window must be shown and exposed for the viewport and visualRect geometry to be
        // real.
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.FormCreate();
        w.dbgListFilteredData()->selectRow(0);
        addRow(QStringLiteral("000000000299"), supervisor.id);   // what the editor would save
        w.btAddClick();
        QCOMPARE(w.cdsListFilteredData->RecordCount(), 41);
        QCOMPARE(w.currentValue(QStringLiteral("FID")).toString(), QStringLiteral("000000000299"));
        QTableView *grid = w.dbgListFilteredData();
        // The new record has the highest REC_ID, so it is last at row 40. It becomes current even
        // though row 0 was selected, and the grid scrolls to it.
        QCOMPARE(grid->currentIndex().row(), 40);
        QVERIFY(grid->viewport()->rect().intersects(grid->visualRect(grid->currentIndex())));
    }

    void refreshKeepsTheSortAndTheCurrentRecord()
    {
        addRow(QStringLiteral("000000000172"), supervisor.id);
        addRow(QStringLiteral("000000000174"), supervisor.id);
        TestList w;
        w.FormCreate();
        const int fidColumn = w.dsListFilteredData->columnOf(QStringLiteral("FID"));
        // One click sorts by FID ascending, so row 1 is 174.
        emit w.dbgListFilteredData()->horizontalHeader()->sectionClicked(fidColumn);
        w.dbgListFilteredData()->selectRow(1);
        QCOMPARE(w.currentValue(QStringLiteral("FID")).toString(), QStringLiteral("000000000174"));
        // Another window adds a family that sorts above the current one.
        addRow(QStringLiteral("000000000171"), supervisor.id);
        w.FormActivate();
        QCOMPARE(column(w.cdsListFilteredData, QStringLiteral("FID")),
                 (QStringList{QStringLiteral("000000000171"), QStringLiteral("000000000172"), QStringLiteral("000000000174")}));
        QCOMPARE(w.currentValue(QStringLiteral("FID")).toString(), QStringLiteral("000000000174"));
        QCOMPARE(w.statusPanelText(0), QStringLiteral("3 / 3"));
        // The refresh re-applied the sort and followed the record, not the row number: 174 moved
        // from row 1 to row 2.
        QCOMPARE(w.dbgListFilteredData()->currentIndex().row(), 2);
        // The current record deleted elsewhere: the cursor stays on its row number.
        fx->exec(QStringLiteral("DELETE FROM SOCIALS_PRN_WITHOUT_PRC WHERE FID = '000000000174'"));
        w.dbgListFilteredData()->selectRow(1);
        fx->exec(QStringLiteral("DELETE FROM SOCIALS_PRN_WITHOUT_PRC WHERE FID = '000000000172'"));
        w.FormActivate();
        // With 174 and 172 gone, one row is left, so the position reads 1 / 1.
        QCOMPARE(w.cdsListFilteredData->RecordCount(), 1);
        QCOMPARE(w.statusPanelText(0), QStringLiteral("1 / 1"));
    }

    void activationRefreshes()
    {
        TestList w;
        w.FormCreate();
        addRow(QStringLiteral("000000000111"), supervisor.id);
        QCOMPARE(w.cdsListFilteredData->RecordCount(), 0);
        // FormActivate re-runs the last query, and finds staying at 1 shows that ProcFind was not
        // called again.
        w.FormActivate();
        QCOMPARE(w.cdsListFilteredData->RecordCount(), 1);
        QCOMPARE(w.finds, 1);
    }

    void typingAFidMovesTheCursor()
    {
        addRow(QStringLiteral("000000000121"), supervisor.id);
        addRow(QStringLiteral("000000000122"), supervisor.id);
        TestList w;
        w.FormCreate();
        QCOMPARE(w.cdsListFilteredData->RecNo(), 1);
        // The row is located with the text as it stands before each key: the twelfth digit
        // followed by Enter finds it.
        typeFid(w.edFID1(), QStringLiteral("000000000122"));
        QCOMPARE(w.cdsListFilteredData->RecNo(), 1);
        QTest::keyClick(w.edFID1(), Qt::Key_Return);
        QCOMPARE(w.cdsListFilteredData->RecNo(), 2);
        QCOMPARE(w.currentValue(QStringLiteral("FID")).toString(), QStringLiteral("000000000122"));
    }

    void longListShowsFirstRowsThenTheCount()
    {
        // 9 doublings give 512 rows, enough for the list to arrive in parts.
        addRows(9);
        TestList w;
        bool loading = false;
        int shown = -1, counted = -1;
        QString panel = QStringLiteral("?");
        // Takes a snapshot at the moment the first rows arrive. The values are checked before the
        // later refresh streams again.
        connect(w.cdsListFilteredData, &ClientDataSet::firstRowsArrived, this, [&] {
            loading = w.cdsListFilteredData->isLoading();
            shown = w.dbgListFilteredData()->model()->rowCount();
            counted = w.cdsListFilteredData->RecordCount();
            panel = w.statusPanelText(0);
        });
        w.FormCreate();
        // The grid had its first rows while the list was still arriving, uncounted.
        QVERIFY(loading);
        // The grid already held at least kFirstRows rows, while RecordCount and the panel waited
        // for the end of loading.
        QVERIFY(shown >= ClientDataSet::kFirstRows);
        QCOMPARE(counted, 0);
        QCOMPARE(panel, QString());
        // Complete: every row, counted, the cursor on the first.
        QCOMPARE(w.cdsListFilteredData->RecordCount(), 512);
        QCOMPARE(w.dbgListFilteredData()->model()->rowCount(), 512);
        QCOMPARE(w.statusPanelText(0), QStringLiteral("1 / 512"));
        // A refresh streams again and comes back to the same row.
        w.cdsListFilteredData->setRecNo(300);
        w.FormActivate();
        QCOMPARE(w.cdsListFilteredData->RecNo(), 300);
        QCOMPARE(w.statusPanelText(0), QStringLiteral("300 / 512"));
        QCOMPARE(w.dbgListFilteredData()->currentIndex().row(), 299);
    }

    void failureMidListIsShownAndLeavesNoHalfList()
    {
        // 12 doublings give 4096 rows, and the failure is set at row index 3000, well after the
        // first rows have arrived.
        addRows(12);
        const ResultSet ids = fx->open(QStringLiteral("SELECT REC_ID FROM SOCIALS_PRN_WITHOUT_PRC ORDER BY REC_ID"));
        QCOMPARE(ids.rows.size(), 4096);
        TestList w;
        w.failAt = ids.rows[3000].value(0).toLongLong();
        w.FormCreate();
        QCOMPARE(DialogService::shown().size(), 1);
        QCOMPARE(DialogService::shown().first().kind, DialogService::Kind::Error);
        QVERIFY2(DialogService::shown().first().text.contains(QLatin1String("zero"), Qt::CaseInsensitive),
                 qPrintable(DialogService::shown().first().text));
        // No part of the list stays as if it were the list.
        QVERIFY(!w.cdsListFilteredData->isActive());
        QVERIFY(!w.cdsListFilteredData->isLoading());
        QCOMPARE(w.cdsListFilteredData->RecordCount(), 0);
        QCOMPARE(w.dbgListFilteredData()->model()->rowCount(), 0);
        QVERIFY(!w.btEdit()->isEnabled() && !w.btDelete()->isEnabled());
        // The window stays usable.
        w.failAt = 0;
        w.btFindClick();
        QCOMPARE(w.cdsListFilteredData->RecordCount(), 4096);
        QCOMPARE(DialogService::shown().size(), 1);
    }

    void failedSearchLeavesNoRowButtonsNorPosition()
    {
        addRow(QStringLiteral("000000000141"), supervisor.id);
        addRow(QStringLiteral("000000000142"), supervisor.id);
        TestList w;
        w.FormCreate();
        QCOMPARE(w.cdsListFilteredData->RecordCount(), 2);
        QCOMPARE(w.statusPanelText(0), QStringLiteral("1 / 2"));
        // The next search fails on its second row: the list of the search before is gone, and
        // so are the buttons that act on a row and the position.
        w.failAt = fx->scalar(QStringLiteral("select max(REC_ID) from SOCIALS_PRN_WITHOUT_PRC")).toLongLong();
        w.btFindClick();
        QCOMPARE(DialogService::shown().size(), 1);
        QCOMPARE(DialogService::shown().first().kind, DialogService::Kind::Error);
        QVERIFY(!w.cdsListFilteredData->isActive());
        for (QPushButton *b : {w.btEdit(), w.btDelete(), w.btView(), w.btExcel()})
            QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
        // Add does not depend on a current row, so it stays enabled after the failure.
        QVERIFY(w.btAdd()->isEnabled());
        QCOMPARE(w.statusPanelText(0), QString());
        // A later good search brings them back.
        w.failAt = 0;
        w.btFindClick();
        for (QPushButton *b : {w.btEdit(), w.btDelete(), w.btView(), w.btExcel()})
            QVERIFY2(b->isEnabled(), qPrintable(b->objectName()));
        QCOMPARE(w.statusPanelText(0), QStringLiteral("1 / 2"));
    }

    void columnWidthsAreFittedOnceAndThenKept()
    {
        TestList w;
        // The list is empty at this point, so the FID column is only as wide as its title.
        w.FormCreate(); // nothing yet: the columns are as wide as their titles
        QTableView *grid = w.dbgListFilteredData();
        const int fid = w.dsListFilteredData->columnOf(QStringLiteral("FID"));
        QVERIFY(fid >= 0);
        const int titleWidth = grid->columnWidth(fid);

        // The first rows fit the columns to their contents.
        addRow(QStringLiteral("000000000151"), supervisor.id);
        w.btFindClick();
        QVERIFY(grid->columnWidth(fid) > titleWidth);

        // A width the user set survives a refresh and another search of the same columns.
        grid->setColumnWidth(fid, 333);
        addRow(QStringLiteral("000000000152"), supervisor.id);
        w.FormActivate();
        QCOMPARE(w.cdsListFilteredData->RecordCount(), 2);
        QCOMPARE(grid->columnWidth(fid), 333);
        w.btFindClick();
        QCOMPARE(grid->columnWidth(fid), 333);
    }

    void designedColumnWidthsWin()
    {
        addRow(QStringLiteral("000000000161"), supervisor.id);
        TestList w;
        QList<DataSetModel::ColumnSpec> cols;
        for (const char *field : {"REC_ID", "FID", "STATE", "REC_DATE"}) {
            DataSetModel::ColumnSpec c;
            c.field = QString::fromLatin1(field);
            // A width of -1 leaves the column without a designed width. FID is given 40.
            c.width = c.field == u"FID" ? 40 : -1;
            cols << c;
        }
        // The columns are set before FormCreate, so they fix the order (FID is column 1) and their
        // widths before the first fit.
        w.dsListFilteredData->setColumns(cols);
        w.FormCreate();
        QCOMPARE(w.cdsListFilteredData->RecordCount(), 1);
        // The designed width of 40 survives the fit to contents that the first rows would
        // otherwise apply.
        QCOMPARE(w.dbgListFilteredData()->columnWidth(1), 40);
    }

    void serverErrorKeepsTheWindowUsable()
    {
        addRow(QStringLiteral("000000000131"), supervisor.id);
        TestList w;
        w.FormCreate();
        const QUrl good = ServerConnection::instance().baseUrl();
        // Pointing the connection at a loopback port makes the search request fail. The good URL
        // is restored before the checks, so the next search works.
        ServerConnection::instance().setBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(freeLoopbackPort())));
        w.btFindClick();
        ServerConnection::instance().setBaseUrl(good);
        QCOMPARE(DialogService::shown().size(), 1);
        QCOMPARE(DialogService::shown().first().kind, DialogService::Kind::Error);
        // After the one error dialog, the same window searches again and finds the row.
        w.btFindClick();
        QCOMPARE(w.cdsListFilteredData->RecordCount(), 1);
    }
};

// QTEST_MAIN creates the application object the forms need, then runs each private slot, with
// init() before each case.
QTEST_MAIN(TstListForm)
#include "tst_listform.moc"
