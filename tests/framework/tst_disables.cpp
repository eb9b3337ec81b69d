// The disables register against the real application server: a supervisor opens the list,
// adds suspensions through the editor, sees them, edits and deletes them and exports the list;
// the editor's rules and its failure handling.

#include "ClientDataSet.h"
#include "DialogService.h"
#include "DisablesLogic.h"
#include "DoubleMaskEdit.h"
#include "GeoText.h"
#include "ServerFixture.h"
#include "DBGridToExcel.h"
#include "utDisablesAddEditDataForm.h"
#include "utDisablesListForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProgressBar>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace zvk;
using namespace zvk::test;
using namespace zvk::allowances;

namespace {

// Drives the disables list and its add/edit dialog end to end against a live server fixture,
// logged in as a supervisor demo user picked once in initTestCase. Before each test, init logs
// that user in again and empties SOCIALS_PRN_WITHOUT_PRC, so every row count starts at zero. Tests
// open a list window and script the modal editor with a handler pushed onto DialogService before
// pressing Add; the handler runs while the dialog is open and must close it. Assertions then read
// the dialog's controls, the messages DialogService recorded, the list's dataset and the table
// itself. OpenList only re-exports two protected members of the list form so tests can read
// current-row values and cell colouring.
class OpenList : public TfrDisablesListForm {
public:
    using TfrDisablesListForm::currentValue;
    using TfrDisablesListForm::dbgListFilteredDataGetCellParams;
};

// Types the value in both edits of a double-entry input and tabs on (the confirmation).
void typeTwice(TDoubleMaskEdit *dme, const QString &value)
{
    // The first edit is filled before the second, and each is left with Tab. Leaving the second
    // edit is what compares the two entries and runs the owner's check.
    for (QLineEdit *e : {dme->firstEdit(), dme->secondEdit()}) {
        e->setFocus(Qt::TabFocusReason);
        // The masked edit holds a full-width blank text, twelve zeros for a FID, so typing from
        // position 0 overwrites it digit by digit: "123" gives "123000000000".
        e->setCursorPosition(0);
        for (QChar c : value)
            QTest::keyClick(e, c.toLatin1());
        QTest::keyClick(e, Qt::Key_Tab);
    }
}

QStringList rawShown()
{
    // Collects the raw text of every message DialogService recorded since the last reset, so tests
    // can compare against the msg constants or take the latest with last().
    QStringList out;
    for (const auto &s : DialogService::shown())
        out << s.rawText;
    return out;
}

} // namespace

class TstDisables : public QObject {
    Q_OBJECT

    std::unique_ptr<ServerFixture> fx;
    // init logs in as this user before every test because caseWorkerAddsButDoesNotChange switches
    // to another user.
    DemoUserInfo supervisor;
    // freeFid has no SOCIAL_PRC row, so the editor's family checks accept it; assignedFid has one,
    // so the editor refuses it with AssignmentPlaced.
    QString freeFid, assignedFid;
    // Receives the Excel export; the directory is removed together with the test object.
    QTemporaryDir m_dir;

    // Counts rows on the server directly, apart from the list's client dataset, so a stored row
    // can be told from a refreshed list.
    int rows() { return fx->scalar(QStringLiteral("select count(*) from SOCIALS_PRN_WITHOUT_PRC")).toInt(); }

    // Runs the editor through the list's Add button with the given handler.
    void addThroughList(OpenList &w, const std::function<void(TfrDisablesAddEditDataForm *)> &fn)
    {
        // The handler is pushed before the click because the editor is modal and btAddClick blocks
        // until the handler closes it. A failing QVERIFY inside the lambda returns only from the
        // lambda, but the failure is still recorded.
        DialogService::pushDialogHandler([&](QDialog *d) {
            auto *ed = qobject_cast<TfrDisablesAddEditDataForm *>(d);
            QVERIFY(ed);
            // The window is activated and awaited so that the key clicks and the focusWidget
            // checks in fn act on this dialog.
            d->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(d));
            fn(ed);
        });
        w.btAddClick();
    }

private slots:
    void initTestCase()
    {
        // In scripted mode, pushed handlers and answers stand in for the user, and messages are
        // recorded instead of waiting.
        DialogService::setScripted(true);
        fx = std::make_unique<ServerFixture>();
        QVERIFY2(fx->ok(), qPrintable(fx->error()));
        // Accepts groups 1, 4 or 6 with a region from 1 to 13; the QVERIFY on the id below stops
        // the run if no demo user matches.
        supervisor = fx->server.demoUser([](const DemoUserInfo &u) {
            return (u.group == 1 || u.group == 4 || u.group == 6) && u.region > 0 && u.region <= 13;
        });
        QVERIFY(supervisor.id);
        QVERIFY(fx->loginAs(supervisor));
        // TOP 1 with ORDER BY FID picks the same FIDs on every run against the same data.
        freeFid = fx->scalar(QStringLiteral("SELECT TOP 1 FID FROM SOCIALS_PRN WHERE FID NOT IN (SELECT FID FROM SOCIAL_PRC) ORDER BY FID")).toString();
        assignedFid = fx->scalar(QStringLiteral("SELECT TOP 1 P.FID FROM SOCIALS_PRN P INNER JOIN SOCIAL_PRC C ON C.FID = P.FID ORDER BY P.FID")).toString();
        // Twelve characters fill the FID mask exactly, so typeTwice can enter these values.
        QCOMPARE(freeFid.size(), 12);
        QCOMPARE(assignedFid.size(), 12);
    }

    void init()
    {
        // Clears the messages recorded by the previous test, so rawShown and shown() see only this
        // test's dialogs.
        DialogService::reset();
        QVERIFY(fx->loginAs(supervisor));
        fx->exec(QStringLiteral("DELETE FROM SOCIALS_PRN_WITHOUT_PRC"));
    }

    void validationOrder_data()
    {
        QTest::addColumn<int>("form");
        QTest::addColumn<QString>("fid");
        QTest::addColumn<bool>("reason");
        QTest::addColumn<bool>("date");
        QTest::addColumn<int>("fault");
        // The checks run in the order form, FID, reason (form 1 only), date. This first row fails
        // all four but reports only NoForm, and each later row keeps the earlier fields valid so
        // that exactly one check fails. A form of -1 means none chosen.
        QTest::newRow("no form before anything") << -1 << "" << false << false << int(DisableFault::NoForm);
        QTest::newRow("no FID") << 2 << "" << false << true << int(DisableFault::NoFid);
        // Twelve zeros are the edit's blank text and count as no FID at all.
        QTest::newRow("blank FID") << 2 << "000000000000" << false << true << int(DisableFault::NoFid);
        QTest::newRow("form 1 needs a reason") << 1 << "000000000001" << false << true << int(DisableFault::NoReason);
        QTest::newRow("form 1 with a reason") << 1 << "000000000001" << true << true << int(DisableFault::None);
        QTest::newRow("other forms need none") << 3 << "000000000001" << false << true << int(DisableFault::None);
        QTest::newRow("no date") << 3 << "000000000001" << false << false << int(DisableFault::NoDate);
    }
    void validationOrder()
    {
        QFETCH(int, form);
        QFETCH(QString, fid);
        QFETCH(bool, reason);
        QFETCH(bool, date);
        QFETCH(int, fault);
        DisableEntry e;
        e.form = form;
        e.fid = fid;
        // A single reason flag is enough to turn NoReason into None in the form 1 rows.
        e.reasons[4] = reason;
        if (date)
            e.opDate = QDate(2019, 3, 1);
        QCOMPARE(int(fnValidateDisable(e)), fault);
    }

    void supervisorAddsSeesAndExports()
    {
        OpenList w;
        w.FormCreate();
        QCOMPARE(w.windowTitle(), QStringLiteral("Disables"));
        // The list starts empty after init, and Excel stays disabled while it has no rows.
        QCOMPARE(w.cdsListFilteredData->RecordCount(), 0);
        QVERIFY(!w.btExcel()->isEnabled());

        const QDate opDate = QDate::currentDate().addDays(-3);
        addThroughList(w, [&](TfrDisablesAddEditDataForm *ed) {
            QCOMPARE(ed->windowTitle(), QStringLiteral("Add"));
            QCOMPARE(ed->formTypeCount(), 4);
            // The form panel stays disabled until a form type is chosen.
            QVERIFY(!ed->pnForm()->isEnabled());
            // The stored FORM is the index plus one: index 1 is saved as FORM 2 below, index 0 as
            // 1 and index 2 as 3 in the later tests.
            ed->chooseFormIndex(1);
            QVERIFY(ed->pnForm()->isEnabled());
            // This form hides the reason group and the comment; index 0 shows the reasons and
            // index 3 the comment.
            QVERIFY(ed->gbMizezi()->isHidden());
            QVERIFY(ed->edComment()->isHidden());
            typeTwice(ed->dmeFID(), freeFid);
            QCOMPARE(ed->dmeFID()->value(), freeFid);
            ed->dtpDate()->setDate(opDate);
            // OK stores the row and closes the dialog, which makes btAddClick return and the list
            // refresh.
            ed->btOk()->click();
            QVERIFY(!ed->isVisible());
        });
        for (const auto &s : DialogService::shown()) // only the editor itself was shown
            QCOMPARE(s.kind, DialogService::Kind::Modal);

        // The list was refreshed and shows the new suspension.
        QCOMPARE(w.cdsListFilteredData->RecordCount(), 1);
        QCOMPARE(w.currentValue(QStringLiteral("FID")).toString(), freeFid);
        // OWNER comes from the logged-in user, not from any control in the editor.
        QCOMPARE(w.currentValue(QStringLiteral("OWNER")).toInt(), supervisor.id);
        QCOMPARE(w.currentValue(QStringLiteral("FORM")).toInt(), 2);
        // Both stay NULL because this form's controls for them were hidden.
        QVERIFY(w.currentValue(QStringLiteral("COMMENT")).isNull());
        QVERIFY(w.currentValue(QStringLiteral("MIZEZI_5")).isNull());
        QVERIFY(w.btExcel()->isEnabled());
        QVERIFY(w.btDelete()->isEnabled());
        // The column is looked up by field name, so a change in the grid's column order does not
        // break the read.
        const int formCol = w.dsListFilteredData->columnOf(QStringLiteral("FORM_NAME"));
        const QString formName = w.dbgListFilteredData()->model()->index(0, formCol).data().toString();
        QVERIFY(formName.contains(QChar(0x10D0)) || formName.contains(QChar(0x10DD))); // shown in Unicode Georgian
        // REC_ID is hidden in the grid, yet the export still writes it, as the N1 header checked
        // at the end.
        QVERIFY(w.dbgListFilteredData()->isColumnHidden(w.dsListFilteredData->columnOf(QStringLiteral("REC_ID"))));

        // Filter by the FID as well.
        QLineEdit *fidEdit = w.edFID1();
        // Filtering on the same FID still keeps the single row.
        fidEdit->setText(freeFid);
        w.btFindClick();
        QCOMPARE(w.cdsListFilteredData->RecordCount(), 1);

        // Export and read the cells back.
        w.DBGridToExcel1->OutputPath = m_dir.filePath(QStringLiteral("disables.xlsx"));
        w.btExcelClick();
        // The progress bar is hidden again once btExcelClick returns, so the file is complete by
        // then.
        QVERIFY(!w.pbExcel()->isVisible());
        QProcess py;
        // Reads the workbook back with openpyxl. The output maps each non-empty cell's coordinate
        // to its value as a string and its number format. This needs python3 with openpyxl at that
        // path.
        py.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import json,sys,openpyxl\nws=openpyxl.load_workbook(sys.argv[1]).active\n"
                                 "print(json.dumps({c.coordinate:[str(c.value),c.number_format] for r in ws.iter_rows() for c in r if c.value is not None}))"),
                  w.DBGridToExcel1->OutputPath});
        // Waits at most 60 seconds; a timeout fails the test before the output is parsed.
        QVERIFY(py.waitForFinished(60000));
        const QJsonObject cells = QJsonDocument::fromJson(py.readAllStandardOutput()).object();
        auto cell = [&](const char *ref) { return cells.value(QLatin1String(ref)).toArray(); };
        QCOMPARE(cell("A1").at(0).toString(), QStringLiteral("FID"));
        QCOMPARE(cell("B1").at(0).toString(), fnGeoToUnicode(QStringLiteral("×ÏÒÌÉÓ ÓÀáÄËÉ")));
        QCOMPARE(cell("A2").at(0).toString(), freeFid);
        // The text format "@" keeps the FID a string, leading zeros included.
        QCOMPARE(cell("A2").at(1).toString(), QStringLiteral("@"));
        QCOMPARE(cell("B2").at(0).toString(), formName);
        // The date comes back as a datetime, so its string form carries " 00:00:00"; the cell is
        // shown with the yyyy/mm/dd format.
        QCOMPARE(cell("C2").at(0).toString(), opDate.toString(Qt::ISODate) + QStringLiteral(" 00:00:00"));
        QCOMPARE(cell("C2").at(1).toString(), QStringLiteral("yyyy/mm/dd"));
        QCOMPARE(cell("N1").at(0).toString(), QStringLiteral("REC_ID"));
    }

    void formOneNeedsAReason()
    {
        OpenList w;
        w.FormCreate();
        addThroughList(w, [&](TfrDisablesAddEditDataForm *ed) {
            // Index 0 is form 1, the only form that shows the reason group.
            ed->chooseFormIndex(0);
            QVERIFY(!ed->gbMizezi()->isHidden());
            QVERIFY(!ed->reasonBox(0)->isHidden());
            // The boxes are numbered from 0, but their "tag" properties count from 1, so box 6
            // carries tag 7.
            QVERIFY(!ed->reasonBox(6)->isHidden()); // seven reasons in the demo data
            QVERIFY(ed->reasonBox(7)->isHidden());
            QCOMPARE(ed->reasonBox(6)->property("tag").toInt(), 7);
            typeTwice(ed->dmeFID(), freeFid);
            ed->btOk()->click();
            // OK without any reason shows only ChooseReason and keeps the dialog open with its
            // input.
            QCOMPARE(rawShown(), QStringList{msg::ChooseReason});
            QVERIFY(ed->isVisible());
            ed->reasonBox(1)->setChecked(true);
            ed->reasonBox(6)->setChecked(true); // shown, but beyond the stored five
            ed->btOk()->click();
            QVERIFY(!ed->isVisible());
        });
        // Box i is stored in MIZEZI_(5+i) for i from 0 to 4. Box 1 therefore lands in MIZEZI_6
        // (column 2), unchecked box 0 leaves MIZEZI_5 NULL rather than 0, and box 6 is stored
        // nowhere.
        const ResultSet rs = fx->open(QStringLiteral("select FORM, MIZEZI_5, MIZEZI_6, MIZEZI_7, MIZEZI_8, MIZEZI_9 from SOCIALS_PRN_WITHOUT_PRC"));
        QCOMPARE(rs.rows.size(), 1);
        QCOMPARE(rs.rows[0][0].toInt(), 1);
        QVERIFY(isNullValue(rs.rows[0][1]));
        QCOMPARE(rs.rows[0][2].toInt(), 1);
        for (int i = 3; i <= 5; ++i)
            QVERIFY(isNullValue(rs.rows[0][i]));
    }

    void missingDateIsRefusedAndCommentIsStored()
    {
        OpenList w;
        w.FormCreate();
        addThroughList(w, [&](TfrDisablesAddEditDataForm *ed) {
            // Index 3 shows the comment field that the other forms checked here keep hidden.
            ed->chooseFormIndex(3);
            QVERIFY(!ed->edComment()->isHidden());
            typeTwice(ed->dmeFID(), freeFid);
            ed->edComment()->setText(QStringLiteral("ოჯახის თხოვნა"));
            ed->clearDate();
            ed->btOk()->click();
            QCOMPARE(rawShown(), QStringList{msg::EnterDate});
            QVERIFY(ed->isVisible());
            // A refused date moves the focus to the date edit and keeps the FID, and nothing is
            // written.
            QCOMPARE(QApplication::focusWidget(), ed->dtpDate());
            QCOMPARE(ed->dmeFID()->value(), freeFid);
            QCOMPARE(rows(), 0);
            ed->dtpDate()->setDate(QDate::currentDate());
            ed->btOk()->click();
            QVERIFY(!ed->isVisible());
        });
        // The comment is stored as fnUnicodeToGeo makes it, not as the Unicode text typed.
        QCOMPARE(fx->scalar(QStringLiteral("select COMMENT from SOCIALS_PRN_WITHOUT_PRC")).toString(),
                 fnUnicodeToGeo(QStringLiteral("ოჯახის თხოვნა")));
        // OP_DATE comes back as a date-time; only its date part is compared.
        QCOMPARE(fx->scalar(QStringLiteral("select OP_DATE from SOCIALS_PRN_WITHOUT_PRC")).toDateTime().date(),
                 QDate::currentDate());
    }

    void familyChecks_data()
    {
        QTest::addColumn<bool>("assigned");
        QTest::newRow("unknown family") << false;
        QTest::newRow("assignment placed") << true;
    }
    void familyChecks()
    {
        QFETCH(bool, assigned);
        OpenList w;
        w.FormCreate();
        addThroughList(w, [&](TfrDisablesAddEditDataForm *ed) {
            ed->chooseFormIndex(2);
            // "999999999998" is a FID expected to match no family in the demo data.
            typeTwice(ed->dmeFID(), assigned ? assignedFid : QStringLiteral("999999999998"));
            // The refusal appears as soon as both entries agree, before OK is pressed. It empties
            // the input and returns the focus to the first edit.
            QCOMPARE(rawShown(), QStringList{assigned ? msg::AssignmentPlaced : msg::FamilyNotFound});
            QCOMPARE(ed->dmeFID()->value(), QStringLiteral("000000000000"));
            QCOMPARE(TDoubleMaskEdit::editText(ed->dmeFID()->secondEdit()), QStringLiteral("000000000000"));
            QCOMPARE(QApplication::focusWidget(), ed->dmeFID()->firstEdit());
            ed->btOk()->click();
            // OK then refuses with EnterFid, so neither refused FID can be stored.
            QCOMPARE(rawShown().last(), msg::EnterFid);
        });
        QCOMPARE(rows(), 0);
    }

    // Two different entries ("Double Error!!!") empty the input but leave the FID confirmed
    // before; the save does not take it behind the user's back.
    void mismatchAfterConfirmation()
    {
        OpenList w;
        w.FormCreate();
        addThroughList(w, [&](TfrDisablesAddEditDataForm *ed) {
            ed->chooseFormIndex(2);
            typeTwice(ed->dmeFID(), freeFid);
            QCOMPARE(ed->dmeFID()->value(), freeFid);
            // Two twelve-digit entries that differ only in their last digit.
            const QString entries[] = {QStringLiteral("100000000011"), QStringLiteral("100000000012")};
            for (int i = 0; i < 2; ++i) {
                // Types as typeTwice does, but with a different text in each edit.
                QLineEdit *e = i == 0 ? ed->dmeFID()->firstEdit() : ed->dmeFID()->secondEdit();
                e->setFocus(Qt::TabFocusReason);
                e->setCursorPosition(0);
                for (QChar c : entries[i])
                    QTest::keyClick(e, c.toLatin1());
                QTest::keyClick(e, Qt::Key_Tab);
            }
            QCOMPARE(DialogService::lastText(), QStringLiteral("Double Error!!!"));
            QCOMPARE(TDoubleMaskEdit::editText(ed->dmeFID()->firstEdit()), QStringLiteral("000000000000"));
            // freeFid was confirmed earlier, yet OK now refuses with EnterFid; the blanked input
            // counts as having no FID.
            ed->btOk()->click();
            QCOMPARE(rawShown().last(), msg::EnterFid);
            QVERIFY(ed->isVisible());
            // Cancel closes the dialog so btAddClick returns; nothing was stored.
            ed->btCancel()->click();
        });
        QCOMPARE(rows(), 0);
    }

    void failedWriteKeepsTheInput()
    {
        OpenList w;
        w.FormCreate();
        addThroughList(w, [&](TfrDisablesAddEditDataForm *ed) {
            ed->chooseFormIndex(2);
            typeTwice(ed->dmeFID(), freeFid);
            const QDate date = QDate::currentDate().addDays(-1);
            ed->dtpDate()->setDate(date);
            // Points the connection at a free loopback port so that the write fails to connect,
            // and restores the good URL right after, so the later OK reaches the server.
            const QUrl good = ServerConnection::instance().baseUrl();
            ServerConnection::instance().setBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(freeLoopbackPort())));
            ed->btNext()->click();
            ServerConnection::instance().setBaseUrl(good);
            QCOMPARE(DialogService::shown().size(), 1);
            // The failed write shows exactly one Error dialog and keeps every field, including
            // form id 3 for index 2.
            QCOMPARE(DialogService::shown().first().kind, DialogService::Kind::Error);
            QVERIFY(ed->isVisible());
            QCOMPARE(ed->dmeFID()->value(), freeFid);
            QCOMPARE(ed->dtpDate()->date(), date);
            QCOMPARE(ed->selectedFormId(), 3);
            ed->btOk()->click();
            QVERIFY(!ed->isVisible());
        });
        // Only the OK after the restore stored a row.
        QCOMPARE(rows(), 1);
    }

    void nextClearsAndTheListWaits()
    {
        OpenList w;
        w.FormCreate();
        addThroughList(w, [&](TfrDisablesAddEditDataForm *ed) {
            ed->chooseFormIndex(1);
            typeTwice(ed->dmeFID(), freeFid);
            // Next stores the row, then blanks the FID and the date and puts the focus on the
            // first FID edit, with the dialog still open.
            ed->btNext()->click();
            QVERIFY(ed->isVisible());
            QCOMPARE(rows(), 1);
            QCOMPARE(ed->dmeFID()->value(), QStringLiteral("000000000000"));
            QVERIFY(ed->isDateEmpty());
            QCOMPARE(QApplication::focusWidget(), ed->dmeFID()->firstEdit());
            QCOMPARE(w.cdsListFilteredData->RecordCount(), 0); // refreshed when the dialog closes
            ed->btCancel()->click();
        });
        // After Cancel the list refreshes and shows the row saved by Next, although the dialog
        // itself was cancelled.
        QCOMPARE(w.cdsListFilteredData->RecordCount(), 1);
    }

    void editLoadsAndUpdates()
    {
        // OWNER 1 and reasons MIZEZI_5 and MIZEZI_7 are loaded here; the save below must replace
        // OWNER and clear MIZEZI_5.
        fx->exec(QStringLiteral("INSERT INTO SOCIALS_PRN_WITHOUT_PRC (FID, OWNER, FORM, MIZEZI_5, MIZEZI_7, OP_DATE, STATE) "
                                "VALUES (:FID, 1, 1, 1, 1, :OP_DATE, 0)"),
                 {makeParam("FID", freeFid), makeParam("OP_DATE", QDate(2019, 2, 3))});
        // init emptied the table, so the highest REC_ID is the row just inserted.
        const int recId = fx->scalar(QStringLiteral("select max(REC_ID) from SOCIALS_PRN_WITHOUT_PRC")).toInt();
        TfrDisablesAddEditDataForm ed;
        // The editor is opened directly with ShowForm; the handler runs while it is shown modally
        // and closes it with OK.
        DialogService::pushDialogHandler([&](QDialog *) {
            QCOMPARE(ed.windowTitle(), QStringLiteral("Edit"));
            QCOMPARE(ed.dmeFID()->value(), freeFid);
            // FORM 1 loads as index 0, and MIZEZI_5 and MIZEZI_7 as boxes 0 and 2.
            QCOMPARE(ed.selectedFormIndex(), 0);
            QVERIFY(!ed.gbMizezi()->isHidden());
            QVERIFY(ed.reasonBox(0)->isChecked());
            QVERIFY(!ed.reasonBox(1)->isChecked());
            QVERIFY(ed.reasonBox(2)->isChecked());
            QCOMPARE(ed.dtpDate()->date(), QDate(2019, 2, 3));
            ed.reasonBox(0)->setChecked(false);
            ed.btOk()->click();
        });
        ed.ShowForm(fmEdit, recId);
        const ResultSet rs = fx->open(QStringLiteral("select OWNER, MIZEZI_5, MIZEZI_7 from SOCIALS_PRN_WITHOUT_PRC where REC_ID = :R"),
                                      {makeParam("R", recId)});
        QCOMPARE(rs.rows.size(), 1);
        // Saving replaces OWNER 1 with the logged-in supervisor's id.
        QCOMPARE(rs.rows[0][0].toInt(), supervisor.id);
        // The cleared box is written as NULL, not 0.
        QVERIFY(isNullValue(rs.rows[0][1]));
        QCOMPARE(rs.rows[0][2].toInt(), 1);
    }

    void missingRecordShowsEmptyControls()
    {
        TfrDisablesAddEditDataForm ed;
        DialogService::pushDialogHandler([&](QDialog *) {
            // REC_ID 987654 is not in the emptied table: the FID shows blank, no form is chosen
            // and the form panel stays disabled.
            QCOMPARE(ed.dmeFID()->value(), QStringLiteral("000000000000"));
            QCOMPARE(ed.selectedFormIndex(), -1);
            QVERIFY(!ed.pnForm()->isEnabled());
        });
        ed.ShowForm(fmView, 987654);
        // View mode hides OK.
        QVERIFY(ed.btOk()->isHidden());
    }

    // Every user lists and adds suspensions; editing and deleting them is the supervisors'.
    void caseWorkerAddsButDoesNotChange()
    {
        const DemoUserInfo worker = fx->server.demoUser([](const DemoUserInfo &u) { return u.name == QLatin1String("WORKER"); });
        QVERIFY(worker.id);
        QVERIFY(fx->loginAs(worker));
        OpenList w;
        w.FormCreate();
        // The case worker keeps Add but has Edit and Delete hidden.
        QVERIFY(!w.btAdd()->isHidden());
        QVERIFY(w.btEdit()->isHidden());
        QVERIFY(w.btDelete()->isHidden());
        addThroughList(w, [&](TfrDisablesAddEditDataForm *ed) {
            ed->chooseFormIndex(0);
            typeTwice(ed->dmeFID(), freeFid); // both family checks run for the case worker too
            QCOMPARE(ed->dmeFID()->value(), freeFid);
            ed->reasonBox(0)->setChecked(true);
            ed->btOk()->click();
            QVERIFY(!ed->isVisible());
        });
        for (const auto &shown : DialogService::shown()) // only the editor: no message, no refusal
            QCOMPARE(shown.kind, DialogService::Kind::Modal);
        QCOMPARE(rows(), 1);
        QCOMPARE(w.cdsListFilteredData->RecordCount(), 1);
        // The row belongs to the worker, and box 0 was stored as MIZEZI_5 = 1.
        QCOMPARE(w.currentValue(QStringLiteral("OWNER")).toInt(), worker.id);
        QCOMPARE(w.currentValue(QStringLiteral("MIZEZI_5")).toInt(), 1);
    }

    void processedRowsAreGreyAndKept()
    {
        // Inserts a row with STATE 100 and then one with STATE 0 for the same FID.
        for (int state : {100, 0})
            fx->exec(QStringLiteral("INSERT INTO SOCIALS_PRN_WITHOUT_PRC (FID, OWNER, FORM, OP_DATE, STATE) VALUES (:FID, :O, 2, :D, :S)"),
                     {makeParam("FID", freeFid), makeParam("O", supervisor.id), makeParam("D", QDate::currentDate()),
                      makeParam("S", state)});
        OpenList w;
        w.FormCreate();
        QCOMPARE(w.cdsListFilteredData->RecordCount(), 2);
        QCOMPARE(w.currentValue(QStringLiteral("STATE")).toInt(), 100);
        // Only the STATE 100 row gets a grey background; the other row has no background role at
        // all.
        QCOMPARE(w.dbgListFilteredData()->model()->index(0, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(128, 128, 128));
        QVERIFY(!w.dbgListFilteredData()->model()->index(1, 0).data(Qt::BackgroundRole).isValid());
        // Delete is disabled on the STATE 100 row, and clicking it anyway shows nothing and
        // deletes nothing.
        QVERIFY(!w.btDelete()->isEnabled());
        w.btDeleteClick();
        QVERIFY(DialogService::shown().isEmpty());
        w.dbgListFilteredData()->selectRow(1);
        QVERIFY(w.btDelete()->isEnabled());
        QVERIFY(w.btEdit()->isEnabled());
        // The pushed Ok answers the delete confirmation.
        DialogService::pushAnswer(QMessageBox::Ok);
        w.btDeleteClick();
        // Only the STATE 100 row is left, both in the table and in the list.
        QCOMPARE(rows(), 1);
        QCOMPARE(w.cdsListFilteredData->RecordCount(), 1);
    }
};

QTEST_MAIN(TstDisables)
#include "tst_disables.moc"
