// Pauses, stops and restorations of the allowance against the real application server with the
// demo data: the eligibility check of each kind with its messages in order, the receiver's
// check, pause / stop / restoration effects read back from the database, the restoration
// date, the list's colours, region rule and buttons per user, and a refused write that keeps
// the input.

#include "ClientDataSet.h"
#include "GeoText.h"
#include "StopsAndPausesLogic.h"
#include "SuspensionFixture.h"
#include "utAddEditDataSopsAndPauses.h"
#include "utListStopsAndPauses.h"

#include <QColor>
#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>

using namespace zvk;
using namespace zvk::test;
using namespace zvk::allowances;

namespace {

// Re-exports the list form's protected currentValue and rowValue, so rows can be read by index or
// at the current record.
class OpenList : public TfrListStopsAndPauses {
public:
    using TfrListStopsAndPauses::currentValue;
    using TfrListStopsAndPauses::rowValue;
};

using Editor = TfrAddEditDataSopsAndPauses;

// Setting the index alone leaves the kind open, as leavingTheKindList shows. Calling cbModeExit
// runs the handling of leaving the list, so the kind is fixed without moving the focus.
void chooseMode(Editor *ed, int mode)
{
    ed->cbMode()->setCurrentIndex(mode);
    ed->cbModeExit();
}

/// Types two different entries: "Double Error!!!" empties them, the confirmed value stays.
void typeMismatch(TDoubleMaskEdit *dme)
{
    for (QLineEdit *e : {dme->firstEdit(), dme->secondEdit()}) {
        e->setFocus(Qt::TabFocusReason);
        e->setCursorPosition(0);
        // Types "1" into the first entry and "2" into the second, so the two can never match.
        QTest::keyClicks(e, e == dme->firstEdit() ? QStringLiteral("1") : QStringLiteral("2"));
        QTest::keyClick(e, Qt::Key_Tab);
    }
}

// Gives the day/month/year text the editor's date labels use, for example 2025-03-05 as
// "05/03/2025".
QString ddmmyyyy(const QDate &d)
{
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

} // namespace

// Each slot runs against the live server. initTestCase reads the shared state once, and init
// clears the two families the tests write to.
class TstStopsAndPauses : public QObject {
    Q_OBJECT

    std::unique_ptr<ServerFixture> fx;
    DemoUserInfo power, worker;
    // NEXT_STOP_DATE from INI_DT. New pauses and stops are dated with it, and the restoration date
    // starts at it.
    QDate nextStop;

    // Returns the first PID by ITEM_NO with the given MAIN_PERSON value in the family's SOCIAL_PRC
    // rows. A value of 1 gives the receiver, 0 another member.
    QString receiverOf(const QString &fid, int mainPerson = 1)
    {
        return fx->scalar(QStringLiteral("select top 1 DD.PID from SOCIAL_PRC D inner join SOCIAL_PRC_DETAILS DD "
                                         "on D.REC_ID = DD.REC_ID where D.FID = :F and DD.MAIN_PERSON = :M order by DD.ITEM_NO"),
                          {makeParam("F", fid), makeParam("M", mainPerson)}).toString();
    }
    // Columns by index: 0 type, 1 PID, 2 stop code, 3 stop date, 4 state, 5 region, 6 stop user, 7
    // comment, 8 restore date, 9 restore user, 10 restore code, 11 restore record date, 12 REC_ID.
    // Rows are ordered by REC_ID, so their order is the insert order.
    ResultSet entries(const QString &fid)
    {
        return fx->open(QStringLiteral("select ACTION_TYPE, PID, STOP_CODE, STOP_DATE, STATE, REGION_ID, STOP_USER_ID, "
                                       "COMMENT, RESTORE_DATE, RESTORE_USER_ID, RESTORE_CODE, REC_DATE_RESTORE, REC_ID "
                                       "from SOCIAL_STOPS_AND_PAUSES where FID = :F order by REC_ID"),
                        {makeParam("F", fid)});
    }
    // Inserts an open entry (STATE 0) written by the privileged user. Region 101 is used unless
    // another is given.
    void addEntry(const QString &fid, int type, const QString &code, const QDate &stopDate, int region = 101)
    {
        fx->exec(QStringLiteral("INSERT INTO SOCIAL_STOPS_AND_PAUSES (FID, REGION_ID, ACTION_TYPE, STOP_USER_ID, STOP_CODE, "
                                "STOP_DATE, STATE) VALUES (:F, :R, :T, :U, :C, :D, 0)"),
                 {makeParam("F", fid), makeParam("R", region), makeParam("T", type), makeParam("U", power.id),
                  makeParam("C", code), makeParam("D", stopDate)});
    }

private slots:
    void initTestCase()
    {
        DialogService::setScripted(true);
        fx = std::make_unique<ServerFixture>();
        QVERIFY2(fx->ok(), qPrintable(fx->error()));
        power = demoUserNamed(*fx, QStringLiteral("POWER91"));
        worker = demoUserNamed(*fx, QStringLiteral("WORKER"));
        QVERIFY(power.id && worker.id);
        QVERIFY(fx->loginAs(power)); // the arranging client is the privileged user's
        nextStop = fx->scalar(QStringLiteral("select VALS from INI_DT where IDS = 'NEXT_STOP_DATE'")).toDateTime().date();
        QVERIFY(nextStop.isValid());
    }

    // Removes every entry of the assigned and not-assigned families before each test, so they
    // start free. The demo's paused and stopped families keep their entries.
    void init()
    {
        DialogService::reset();
        QVERIFY(fx->loginAs(worker));
        for (const QString &fid : {fam::Assigned, fam::NotAssigned})
            fx->exec(QStringLiteral("DELETE FROM SOCIAL_STOPS_AND_PAUSES WHERE FID = :F"), {makeParam("F", fid)});
    }

    // The check of a confirmed FID for each kind: messages in their order, the FID kept or
    // emptied, and for a restoration the entry it would end.
    void fidChecks_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("fid");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<bool>("accepted");
        // Empty means no entry is found to end, so the date label stays empty and iRecId stays -1.
        QTest::addColumn<QString>("dateLabel");
        QTest::newRow("pause: unknown family") << int(kPause) << fam::Unknown << QStringList{msg::FamilyNotFound} << false << "";
        // A pause is refused while the family has an open pause or an open stop.
        QTest::newRow("pause: open pause") << int(kPause) << fam::Paused << QStringList{stopmsg::AlreadyListed} << false << "";
        QTest::newRow("pause: open stop") << int(kPause) << fam::Stopped041 << QStringList{stopmsg::AlreadyListed} << false << "";
        QTest::newRow("pause: free family") << int(kPause) << fam::Assigned << QStringList{} << true << "";
        QTest::newRow("stop: unknown family") << int(kStop) << fam::Unknown << QStringList{msg::FamilyNotFound} << false << "";
        // A stop on a paused family shows InStopList but keeps the FID.
        QTest::newRow("stop: open pause is a notice") << int(kStop) << fam::Paused << QStringList{stopmsg::InStopList} << true << "";
        QTest::newRow("stop: free family") << int(kStop) << fam::Assigned << QStringList{} << true << "";
        // A restoration is refused without an assignment, with nothing open, or for a stop with
        // code 041. It ends a stop 031 or an open pause, each under its own date label.
        QTest::newRow("restore: no assignment") << int(kRestore) << fam::NotAssigned << QStringList{stopmsg::CannotRestore} << false << "";
        QTest::newRow("restore: nothing open") << int(kRestore) << fam::Assigned << QStringList{stopmsg::CannotRestore} << false << "";
        QTest::newRow("restore: stop 041") << int(kRestore) << fam::Stopped041 << QStringList{stopmsg::CannotRestore} << false << "";
        QTest::newRow("restore: stop 031") << int(kRestore) << fam::Stopped031 << QStringList{} << true << stopmsg::StopDateLabel;
        QTest::newRow("restore: open pause") << int(kRestore) << fam::Paused << QStringList{} << true << stopmsg::PauseDateLabel;
    }
    void fidChecks()
    {
        QFETCH(int, mode);
        QFETCH(QString, fid);
        QFETCH(QStringList, shown);
        QFETCH(bool, accepted);
        QFETCH(QString, dateLabel);
        showEditor<Editor>(fmAdd, -1, [&](Editor *ed) {
            chooseMode(ed, mode);
            typeTwice(ed->dmeFID(), fid);
            QCOMPARE(rawShown(), shown);
            QCOMPARE(ed->dmeFID()->value(), accepted ? fid : kEmptyFID);
            if (!accepted)
                QCOMPARE(QApplication::focusWidget(), ed->dmeFID()->firstEdit());
            if (dateLabel.isEmpty()) {
                QCOMPARE(ed->lbDateMode()->text(), QString());
                QCOMPARE(ed->iRecId, -1);
                return;
            }
            // The entry the restoration would end: open, a pause or a stop, not yet restored.
            // There must be exactly one, and iRecId must point to it.
            const ResultSet open = fx->open(QStringLiteral("select REC_ID, STOP_DATE from SOCIAL_STOPS_AND_PAUSES where FID = :F "
                                                           "and STATE = 0 and ACTION_TYPE < 2 and RESTORE_DATE is null"),
                                            {makeParam("F", fid)});
            QCOMPARE(open.rows.size(), 1);
            QCOMPARE(ed->iRecId, open.rows[0][0].toInt());
            // The label constant is converted with fnGeoToUnicode before comparison, then followed
            // by the stop date.
            QCOMPARE(ed->lbDateMode()->text(), fnGeoToUnicode(dateLabel) + ddmmyyyy(open.rows[0][1].toDateTime().date()));
        });
    }

    void restorationPriority_data()
    {
        QTest::addColumn<QList<int>>("types");   // entries of the assigned family (pause 0, stop 031 1, restored 2)
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("ends");           // index of the entry ended; -1 none
        QTest::newRow("stop 031 wins over a pause") << QList<int>{0, 1} << QString() << 1;
        QTest::newRow("only restored entries") << QList<int>{2} << stopmsg::NotListed << -1;
    }
    void restorationPriority()
    {
        QFETCH(QList<int>, types);
        QFETCH(QString, message);
        QFETCH(int, ends);
        // Each entry is dated today minus its type, so 0 is today, 1 yesterday and 2 two days
        // back. Type 1 gets kRestorableStopCode and the others "001". The rows are read back
        // before the editor opens, so an index maps to a REC_ID.
        for (int t : types)
            addEntry(fam::Assigned, t, t == 1 ? kRestorableStopCode : QStringLiteral("001"), QDate::currentDate().addDays(-t));
        const ResultSet rs = entries(fam::Assigned);
        showEditor<Editor>(fmAdd, -1, [&](Editor *ed) {
            chooseMode(ed, kRestore);
            typeTwice(ed->dmeFID(), fam::Assigned);
            QCOMPARE(rawShown(), message.isEmpty() ? QStringList{} : QStringList{message});
            QCOMPARE(ed->iRecId, ends < 0 ? -1 : rs.rows[ends][12].toInt());
        });
    }

    // A refused family forgets the entry found for the family confirmed before it.
    void refusedRestorationForgetsTheEntry()
    {
        // After a restorable family, a refused one must clear iRecId and the label. Otherwise the
        // save could end the first family's entry under the second FID.
        showEditor<Editor>(fmAdd, -1, [&](Editor *ed) {
            chooseMode(ed, kRestore);
            typeTwice(ed->dmeFID(), fam::Paused);
            QVERIFY(ed->iRecId > 0);
            QVERIFY(!ed->lbDateMode()->text().isEmpty());
            typeTwice(ed->dmeFID(), fam::Assigned);
            QCOMPARE(rawShown(), QStringList{stopmsg::CannotRestore});
            QCOMPARE(ed->iRecId, -1);
            QCOMPARE(ed->lbDateMode()->text(), QString());
            // The same after a check the server could not answer.
            typeTwice(ed->dmeFID(), fam::Paused);
            QVERIFY(ed->iRecId > 0);
            // A check that fails on the server resets the same way and also empties the FID.
            withServerDown([&] { typeTwice(ed->dmeFID(), fam::Stopped031); });
            QCOMPARE(DialogService::shown().last().kind, DialogService::Kind::Error);
            QCOMPARE(ed->iRecId, -1);
            QCOMPARE(ed->lbDateMode()->text(), QString());
            QCOMPARE(ed->dmeFID()->value(), kEmptyFID);
        });
    }

    void receiverCheck_data()
    {
        QTest::addColumn<QString>("fid");
        QTest::addColumn<int>("mainPerson");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("the receiver") << fam::Assigned << 1 << true;
        QTest::newRow("another member") << fam::Assigned << 0 << false;
    }
    void receiverCheck()
    {
        QFETCH(QString, fid);
        QFETCH(int, mainPerson);
        QFETCH(bool, accepted);
        const QString pid = receiverOf(fid, mainPerson);
        // Fails early if the demo family has no person with that MAIN_PERSON value.
        QCOMPARE(pid.size(), 11);
        showEditor<Editor>(fmAdd, -1, [&](Editor *ed) {
            // Pause is the kind that shows the PID input. Stop and restoration hide it.
            chooseMode(ed, kPause);
            typeTwice(ed->dmeFID(), fid);
            typeTwice(ed->dmePID(), pid);
            QCOMPARE(rawShown(), accepted ? QStringList{} : QStringList{msg::WrongPid});
            QCOMPARE(ed->dmePID()->value(), accepted ? pid : kEmptyPID);
        });
    }

    // The receiver checked against one family does not stay when another family's FID is
    // confirmed (it would be saved with a family it does not belong to).
    void receiverFollowsTheFamily_data()
    {
        QTest::addColumn<QString>("secondFid");
        QTest::addColumn<bool>("kept");
        QTest::newRow("the same family again") << fam::Assigned << true;
        QTest::newRow("another family") << fam::NotAssigned << false;
    }
    // The second FID passes the pause checks without a message, because init cleared both
    // families. Only the PID's fate differs.
    void receiverFollowsTheFamily()
    {
        QFETCH(QString, secondFid);
        QFETCH(bool, kept);
        const QString receiver = receiverOf(fam::Assigned);
        showEditor<Editor>(fmAdd, -1, [&](Editor *ed) {
            chooseMode(ed, kPause);
            typeTwice(ed->dmeFID(), fam::Assigned);
            typeTwice(ed->dmePID(), receiver);
            typeTwice(ed->dmeFID(), secondFid);
            QCOMPARE(rawShown(), QStringList{});
            QCOMPARE(ed->dmeFID()->value(), secondFid);
            QCOMPARE(ed->dmePID()->value(), kept ? receiver : kEmptyPID);
            ed->btOk()->click();
            // With the receiver kept, OK saves and closes. With it cleared, the editor stays open
            // asking for the PID, and Cancel closes it.
            QCOMPARE(ed->isVisible(), !kept);
            QCOMPARE(rawShown(), kept ? QStringList{} : QStringList{msg::EnterPid});
            if (ed->isVisible())
                ed->btCancel()->click();
        });
        QCOMPARE(entries(secondFid).rows.size(), kept ? 1 : 0);
    }

    // A mismatch empties the entries of a value confirmed before; the save does not take the
    // old value behind them.
    void emptiedEntriesAreNotSaved_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("fid");
        QTest::addColumn<bool>("pidMismatch"); // the mismatch is in the PID, not in the FID
        QTest::addColumn<QString>("message");
        QTest::newRow("pause, FID") << int(kPause) << fam::Assigned << false << msg::EnterFid;
        QTest::newRow("pause, PID") << int(kPause) << fam::Assigned << true << msg::EnterPid;
        QTest::newRow("stop, FID") << int(kStop) << fam::Assigned << false << msg::EnterFid;
        QTest::newRow("restoration, FID") << int(kRestore) << fam::Paused << false << msg::EnterFid;
    }
    void emptiedEntriesAreNotSaved()
    {
        QFETCH(int, mode);
        QFETCH(QString, fid);
        QFETCH(bool, pidMismatch);
        QFETCH(QString, message);
        // Rows read before the editor opens, to compare with the rows left afterwards.
        const ResultSet before = entries(fid);
        showEditor<Editor>(fmAdd, -1, [&](Editor *ed) {
            chooseMode(ed, mode);
            typeTwice(ed->dmeFID(), fid);
            // Only a pause needs its receiver confirmed before the mismatch.
            if (mode == kPause)
                typeTwice(ed->dmePID(), receiverOf(fid));
            typeMismatch(pidMismatch ? ed->dmePID() : ed->dmeFID());
            QCOMPARE(rawShown().last(), QStringLiteral("Double Error!!!"));
            ed->btOk()->click();
            QVERIFY(ed->isVisible());
            QCOMPARE(rawShown().last(), message);
            ed->btCancel()->click();
        });
        const ResultSet after = entries(fid);
        // A restoration updates its entry in place without adding a row, so the types are compared
        // too. A restoration that slipped through would turn the pause into kRestore.
        QCOMPARE(after.rows.size(), before.rows.size());
        for (int i = 0; i < after.rows.size(); ++i)
            QCOMPARE(after.rows[i][0].toInt(), before.rows[i][0].toInt()); // nothing restored
    }

    // A case worker pauses a family's allowance and restores it, through the list.
    void pauseThenRestore()
    {
        // Logged in as the case worker by init. The editor opens with the focus on the kind list
        // and the action date at the next stop date.
        OpenList w;
        w.FormCreate();
        QCOMPARE(w.windowTitle(), QStringLiteral("Stop and Pauses"));
        const QString receiver = receiverOf(fam::Assigned);
        addThroughList<Editor>(w, [&](Editor *ed) {
            QCOMPARE(QApplication::focusWidget(), ed->cbMode());
            QCOMPARE(ed->lbActionDate()->text(), ddmmyyyy(nextStop));
            chooseMode(ed, kPause);
            // After the choice the kind list is disabled, the codes panel shows 001 preselected
            // with its description, the PID input is shown and the restoration date is hidden.
            QVERIFY(!ed->cbMode()->isEnabled());
            QVERIFY(!ed->pnStopCode()->isHidden());
            QCOMPARE(ed->cbStopCode()->currentText(), QStringLiteral("001"));
            QCOMPARE(ed->lbCodeDescrip()->text(), QStringLiteral("დროებითი შეჩერება გადამოწმებამდე"));
            QVERIFY(!ed->dmePID()->isHidden());
            QVERIFY(ed->deRestoreDate()->isHidden());
            typeTwice(ed->dmeFID(), fam::Assigned);
            typeTwice(ed->dmePID(), receiver);
            // The comment is typed with blanks around it and must be stored trimmed.
            ed->edComment()->setText(QStringLiteral("  გადამოწმება  "));
            ed->btOk()->click();
            QVERIFY(!ed->isVisible());
        });
        ResultSet rs = entries(fam::Assigned);
        QCOMPARE(rs.rows.size(), 1);
        const auto &pause = rs.rows[0];
        // The new pause: type, receiver, code 001, dated at the next stop date, STATE 0, the
        // worker's region and id, the trimmed comment, and no restoration date yet.
        QCOMPARE(pause[0].toInt(), int(kPause));
        QCOMPARE(pause[1].toString(), receiver);
        QCOMPARE(pause[2].toString(), QStringLiteral("001"));
        QCOMPARE(pause[3].toDateTime().date(), nextStop);
        QCOMPARE(pause[4].toInt(), 0);
        QCOMPARE(pause[5].toInt(), worker.region);
        QCOMPARE(pause[6].toInt(), worker.id);
        QCOMPARE(pause[7].toString(), QStringLiteral("გადამოწმება"));
        QVERIFY(isNullValue(pause[8]));
        QVERIFY(w.cdsListFilteredData->Locate(QStringLiteral("FID"), fam::Assigned));
        const int textCol = w.dsListFilteredData->columnOf(QStringLiteral("ACTION_TEXT"));
        const int row = w.cdsListFilteredData->currentRow();
        // In the list the pause reads as active and its action cell is yellow.
        QCOMPARE(w.dsListFilteredData->displayText(row, textCol), QStringLiteral("შეჩერება (აქტიური)"));
        QCOMPARE(w.dbgListFilteredData()->model()->index(row, textCol).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::yellow));

        addThroughList<Editor>(w, [&](Editor *ed) {
            chooseMode(ed, kRestore);
            // The restoration codes are listed, but none is preselected: a restoration writes none.
            QVERIFY(!ed->pnStopCode()->isHidden());
            QCOMPARE(ed->cbStopCode()->currentIndex(), -1);
            QCOMPARE(ed->lbCodeDescrip()->text(), QStringLiteral("-"));
            QVERIFY(ed->dmePID()->isHidden());
            // For a restoration the PID is hidden and the restoration date is shown at the next
            // stop date, but the case worker cannot change it.
            QVERIFY(!ed->deRestoreDate()->isHidden());
            QVERIFY(!ed->deRestoreDate()->isEnabled()); // only privileged users move it
            QCOMPARE(ed->deRestoreDate()->date(), nextStop);
            typeTwice(ed->dmeFID(), fam::Assigned);
            QCOMPARE(ed->lbDateMode()->text(), fnGeoToUnicode(stopmsg::PauseDateLabel) + ddmmyyyy(nextStop));
            ed->edComment()->setText(QStringLiteral("აღდგენა"));
            ed->btOk()->click();
            QVERIFY(!ed->isVisible());
        });
        rs = entries(fam::Assigned);
        QCOMPARE(rs.rows.size(), 1); // a restoration adds no row
        const auto &restored = rs.rows[0];
        // The pause's own row becomes a restoration. It keeps code 001, takes the new comment, the
        // restoration date and the worker as restorer, leaves RESTORE_CODE NULL and sets the
        // restore record date. Its action cell turns green.
        QCOMPARE(restored[0].toInt(), int(kRestore));
        QCOMPARE(restored[2].toString(), QStringLiteral("001"));
        QCOMPARE(restored[7].toString(), QStringLiteral("აღდგენა"));
        QCOMPARE(restored[8].toDateTime().date(), nextStop);
        QCOMPARE(restored[9].toInt(), worker.id);
        QVERIFY(isNullValue(restored[10]));
        QVERIFY(!isNullValue(restored[11]));
        QVERIFY(w.cdsListFilteredData->Locate(QStringLiteral("FID"), fam::Assigned));
        QCOMPARE(w.dsListFilteredData->displayText(w.cdsListFilteredData->currentRow(), textCol), QStringLiteral("აღდგენა (აქტიური)"));
        QCOMPARE(w.dbgListFilteredData()->model()->index(w.cdsListFilteredData->currentRow(), textCol).data(Qt::BackgroundRole).value<QColor>(),
                 QColor(0, 128, 0));
    }

    // Leaving the kind list fixes the kind; another window taking the focus does not, and a
    // server failure while loading the codes is shown and leaves the kind open on the list, so
    // that leaving it again retries.
    void leavingTheKindList_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("fixed");
        QTest::addColumn<bool>("thenSave"); // the open kind is fixed by the save instead
        QTest::newRow("tab to the FID") << "tab" << true << false;
        QTest::newRow("another window") << "window" << false << false;
        QTest::newRow("server down") << "down" << false << false;
        QTest::newRow("server down, then saved") << "down" << false << true;
    }
    void leavingTheKindList()
    {
        QFETCH(QString, how);
        QFETCH(bool, fixed);
        QFETCH(bool, thenSave);
        showEditor<Editor>(fmAdd, -1, [&](Editor *ed) {
            QCOMPARE(QApplication::focusWidget(), ed->cbMode());
            // The kind is set without cbModeExit, so only the way the list is left decides whether
            // it is fixed.
            ed->cbMode()->setCurrentIndex(kStop);
            const auto leave = [&] { ed->dmeFID()->firstEdit()->setFocus(Qt::TabFocusReason); };
            if (how == u"tab") {
                leave();
            } else if (how == u"window") {
                // A FocusOut with ActiveWindowFocusReason stands for another window taking the
                // focus, sent straight to the kind list.
                QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
                QApplication::sendEvent(ed->cbMode(), &out);
            } else {
                // With the server down, leaving shows one Error box and puts the focus back on the
                // kind list.
                withServerDown(leave);
                QCOMPARE(DialogService::shown().size(), 1);
                QCOMPARE(DialogService::shown().last().kind, DialogService::Kind::Error);
                QCOMPARE(QApplication::focusWidget(), ed->cbMode());
            }
            // A fixed kind disables the list and shows the codes panel. An open one does neither.
            QCOMPARE(!ed->cbMode()->isEnabled(), fixed);
            QCOMPARE(ed->pnStopCode()->isHidden(), !fixed);
            if (fixed)
                return;
            if (thenSave) {
                // The FID is set directly and saved. The save fixes the still-open stop with its
                // default code 011 and writes it.
                ed->dmeFID()->setValue(fam::Assigned);
                ed->btOk()->click();
                QVERIFY(!ed->isVisible());
                return;
            }
            // Leaving it (again) with the server answering fixes the kind with its codes.
            leave();
            QVERIFY(!ed->cbMode()->isEnabled());
            QCOMPARE(ed->iActionType, int(kStop));
            QCOMPARE(ed->cbStopCode()->currentText(), QStringLiteral("011"));
            QVERIFY(ed->dmePID()->isHidden());
        });
        const ResultSet rs = entries(fam::Assigned);
        QCOMPARE(rs.rows.size(), thenSave ? 1 : 0);
        if (thenSave) {
            QCOMPARE(rs.rows[0][0].toInt(), int(kStop));
            QCOMPARE(rs.rows[0][2].toString(), QStringLiteral("011"));
        }
    }

    // A stop: the PID typed before the kind was fixed is not written; Next keeps the kind and
    // the chosen code for the next family.
    void stopWithNextKeepsKindAndCode()
    {
        showEditor<Editor>(fmAdd, -1, [&](Editor *ed) {
            // The PID is set while the kind is still open. The stop then hides the input, and the
            // value in it must not reach the database.
            ed->dmePID()->setValue(receiverOf(fam::Assigned));
            chooseMode(ed, kStop);
            QVERIFY(ed->dmePID()->isHidden());
            QCOMPARE(ed->cbStopCode()->currentText(), QStringLiteral("011"));
            // Switches from the default 011 to 041, whose description follows at once.
            ed->cbStopCode()->setCurrentIndex(ed->cbStopCode()->findText(QStringLiteral("041")));
            QCOMPARE(ed->lbCodeDescrip()->text(), QStringLiteral("ყალბი ინფორმაცია"));
            typeTwice(ed->dmeFID(), fam::Assigned);
            ed->dmePID()->setValue(receiverOf(fam::Assigned)); // left in the hidden input
            // Next saves the first stop, empties the FID and keeps the kind fixed with 041 in
            // stStopCode, so the second family needs only its FID.
            ed->btNext()->click();
            QVERIFY(ed->isVisible());
            QCOMPARE(ed->dmeFID()->value(), kEmptyFID);
            QVERIFY(!ed->cbMode()->isEnabled());
            QCOMPARE(ed->cbMode()->currentIndex(), int(kStop));
            QCOMPARE(ed->stStopCode, QStringLiteral("041"));
            typeTwice(ed->dmeFID(), fam::NotAssigned);
            ed->btOk()->click();
            QVERIFY(!ed->isVisible());
        });
        // Both families get a stop with code 041 and a NULL PID.
        for (const QString &fid : {fam::Assigned, fam::NotAssigned}) {
            const ResultSet rs = entries(fid);
            QCOMPARE(rs.rows.size(), 1);
            QCOMPARE(rs.rows[0][0].toInt(), int(kStop));
            QVERIFY(isNullValue(rs.rows[0][1]));
            QCOMPARE(rs.rows[0][2].toString(), QStringLiteral("041"));
        }
    }

    // The save rules in their order; the first failure wins and takes the focus.
    void saveRules_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("fid");
        QTest::addColumn<QString>("pid");
        QTest::addColumn<QString>("message");
        // An empty FID is reported before a missing PID.
        QTest::newRow("no FID before no PID") << int(kPause) << "" << "" << msg::EnterFid;
        QTest::newRow("pause without PID") << int(kPause) << fam::Assigned << "00000000000" << msg::EnterPid;
        QTest::newRow("stop needs no PID") << int(kStop) << fam::Assigned << "" << "";
        // setValue skips the FID check, so no entry to end was found, and the save refuses the
        // restoration with CannotRestore.
        QTest::newRow("restoration without an entry found") << int(kRestore) << fam::Assigned << "" << stopmsg::CannotRestore;
    }
    void saveRules()
    {
        QFETCH(int, mode);
        QFETCH(QString, fid);
        QFETCH(QString, pid);
        QFETCH(QString, message);
        showEditor<Editor>(fmAdd, -1, [&](Editor *ed) {
            chooseMode(ed, mode);
            ed->dmeFID()->setValue(fid);
            ed->dmePID()->setValue(pid);
            ed->btOk()->click();
            QCOMPARE(rawShown(), message.isEmpty() ? QStringList{} : QStringList{message});
            QCOMPARE(ed->isVisible(), !message.isEmpty());
            // The focus must lie inside the double edit named by the message: the PID edit for
            // EnterPid, the FID edit for any other message.
            if (message == msg::EnterPid)
                QVERIFY(ed->dmePID()->isAncestorOf(QApplication::focusWidget()));
            else if (!message.isEmpty())
                QVERIFY(ed->dmeFID()->isAncestorOf(QApplication::focusWidget()));
        });
        // Only the row without a message writes an entry for the assigned family.
        QCOMPARE(entries(fam::Assigned).rows.size(), message.isEmpty() ? 1 : 0);
    }

    // A privileged user may move the restoration date, but not before the entry it ends.
    void restorationDate()
    {
        // As POWER91 the restoration date is enabled. An open pause dated at the next stop date is
        // the entry to end.
        QVERIFY(fx->loginAs(power));
        addEntry(fam::Assigned, kPause, QStringLiteral("001"), nextStop);
        showEditor<Editor>(fmAdd, -1, [&](Editor *ed) {
            chooseMode(ed, kRestore);
            QVERIFY(ed->deRestoreDate()->isEnabled());
            // In a Qt display format the digits 0 and 1 are literal, so the day always shows as
            // 01.
            QCOMPARE(ed->deRestoreDate()->displayFormat(), QStringLiteral("01/MM/yyyy"));
            typeTwice(ed->dmeFID(), fam::Assigned);
            ed->deRestoreDate()->setDate(nextStop.addMonths(-1));
            // Another window taking the focus is no leaving of the date.
            QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
            QApplication::sendEvent(ed->deRestoreDate(), &away);
            QVERIFY(rawShown().isEmpty());
            QCOMPARE(ed->deRestoreDate()->date(), nextStop.addMonths(-1));
            // Leaving it for the comment checks it.
            ed->deRestoreDate()->setFocus(Qt::TabFocusReason);
            ed->edComment()->setFocus(Qt::TabFocusReason);
            QCOMPARE(rawShown(), QStringList{stopmsg::RestoreBeforePause});
            QCOMPARE(QApplication::focusWidget(), ed->deRestoreDate());
            QCOMPARE(ed->deRestoreDate()->date(), nextStop);
            // Saved straight away with a date before the pause: refused the same way.
            ed->deRestoreDate()->setDate(nextStop.addMonths(-2));
            ed->btOk()->click();
            QCOMPARE(rawShown().size(), 2);
            QVERIFY(ed->isVisible());
            QCOMPARE(ed->deRestoreDate()->date(), nextStop);
            ed->deRestoreDate()->setDate(nextStop.addMonths(2));
            ed->btOk()->click();
            QVERIFY(!ed->isVisible());
        });
        const ResultSet rs = entries(fam::Assigned);
        // The saved restoration carries the moved date, two months after the next stop date, and
        // the privileged user as restorer.
        QCOMPARE(rs.rows[0][0].toInt(), int(kRestore));
        QCOMPARE(rs.rows[0][8].toDateTime().date(), nextStop.addMonths(2));
        QCOMPARE(rs.rows[0][9].toInt(), power.id);
    }

    // Colours of the demo's entries of today and yesterday; cancelled rows silver throughout.
    void listColours()
    {
        QVERIFY(fx->loginAs(power));
        OpenList w;
        w.FormCreate();
        const int textCol = w.dsListFilteredData->columnOf(QStringLiteral("ACTION_TEXT"));
        const int fidCol = w.dsListFilteredData->columnOf(QStringLiteral("FID"));
        QVERIFY(textCol >= 0 && fidCol >= 0);
        // other is the background of the FID column. A default QColor matches a cell with no
        // background, because an empty QVariant converts to an invalid QColor.
        struct Expect { QString fid; int type; QColor text; QColor other; QString label; };
        const Expect expected[] = {
            {fam::Paused, 0, QColor(Qt::yellow), QColor(), QStringLiteral("შეჩერება (აქტიური)")},
            {fam::Stopped031, 1, QColor(Qt::red), QColor(), QStringLiteral("შეწყვეტა (აქტიური)")},
            {fam::Stopped041, 2, QColor(0, 128, 0), QColor(), QStringLiteral("აღდგენა (აქტიური)")},
            {fam::Stopped041, 11, QColor(192, 192, 192), QColor(192, 192, 192), QStringLiteral("შეწყვეტა (გაუქმებული)")},
        };
        // Stopped041 has several entries, so a row is matched by FID and type together. The label
        // in the failure message names the entry that was not found.
        for (const Expect &e : expected) {
            int row = -1;
            for (int r = 0; r < w.cdsListFilteredData->RecordCount() && row < 0; ++r)
                if (w.rowValue(r, QStringLiteral("FID")).toString() == e.fid && w.rowValue(r, QStringLiteral("ACTION_TYPE")).toInt() == e.type)
                    row = r;
            QVERIFY2(row >= 0, qPrintable(e.label));
            const auto *model = w.dbgListFilteredData()->model();
            QCOMPARE(w.dsListFilteredData->displayText(row, textCol), e.label);
            QCOMPARE(model->index(row, textCol).data(Qt::BackgroundRole).value<QColor>(), e.text);
            QCOMPARE(model->index(row, fidCol).data(Qt::BackgroundRole).value<QColor>(), e.other);
        }
        screenshotIfAsked(w, QStringLiteral("screenshot-stops-and-pauses.png"));
    }

    void buttonsPerUser_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("deleteShown");
        QTest::addColumn<bool>("deleteEnabled");
        QTest::newRow("case worker") << "WORKER" << false << false;
        QTest::newRow("supervisor, not privileged") << "SUPER4" << true << false;
        QTest::newRow("privileged supervisor") << "POWER91" << true << true;
    }
    void buttonsPerUser()
    {
        QFETCH(QString, user);
        QFETCH(bool, deleteShown);
        QFETCH(bool, deleteEnabled);
        QVERIFY(fx->loginAs(demoUserNamed(*fx, user)));
        // Region 0 makes the entry visible in every user's list, whatever the user's region.
        addEntry(fam::Assigned, kPause, QStringLiteral("001"), nextStop, 0); // region 0: every list shows it
        OpenList w;
        w.FormCreate();
        QVERIFY(w.cdsListFilteredData->Locate(QStringLiteral("FID"), fam::Assigned));
        w.dbgListFilteredData()->selectRow(w.cdsListFilteredData->currentRow());
        // View is enabled and Edit never is. Delete is shown to both supervisors but enabled only
        // for the privileged one.
        QVERIFY(w.btView()->isEnabled());
        QVERIFY(!w.btEdit()->isEnabled()); // entries are never edited
        QCOMPARE(!w.btDelete()->isHidden(), deleteShown);
        QCOMPARE(w.btDelete()->isEnabled(), deleteEnabled);
        // A confirmed delete removes the entry from the database.
        if (deleteEnabled) {
            DialogService::pushAnswer(QMessageBox::Ok);
            w.btDeleteClick();
            QCOMPARE(entries(fam::Assigned).rows.size(), 0);
        }
    }

    // Without a FID the list shows entries written in, or entered for, the checked regions and
    // those of region 0; a FID shows the family's entries whatever their region.
    void regionRule()
    {
        // As the case worker, the list shows the region-0 entry and the one in the worker's
        // region. It does not show the entry of region 801, until its FID is entered.
        addEntry(fam::Assigned, kPause, QStringLiteral("001"), nextStop, 0);
        addEntry(fam::Assigned, kStop, QStringLiteral("011"), nextStop, worker.region);
        addEntry(fam::NotAssigned, kStop, QStringLiteral("011"), nextStop, 801); // written by POWER91 (region 1)
        OpenList w;
        w.FormCreate();
        int assigned = 0, other = 0;
        for (int r = 0; r < w.cdsListFilteredData->RecordCount(); ++r) {
            const QString fid = w.rowValue(r, QStringLiteral("FID")).toString();
            assigned += fid == fam::Assigned;
            other += fid == fam::NotAssigned;
        }
        QCOMPARE(assigned, 2);
        QCOMPARE(other, 0);
        w.edFID1()->setText(fam::NotAssigned);
        w.btFindClick();
        QCOMPARE(w.cdsListFilteredData->RecordCount(), 1);
    }

    // The family with a restored pause of yesterday and two entries of today: a from-date in
    // the future is taken as today.
    void dateRule_data()
    {
        QTest::addColumn<int>("fromDays"); // from-date, days from today
        QTest::addColumn<int>("rows");
        QTest::newRow("from yesterday") << -1 << 3;
        QTest::newRow("from today") << 0 << 2;
        QTest::newRow("from tomorrow, taken as today") << 1 << 2;
    }
    void dateRule()
    {
        QFETCH(int, fromDays);
        QFETCH(int, rows);
        OpenList w;
        w.FormCreate();
        w.edFID1()->setText(fam::Stopped041);
        // The to-date is tomorrow. A from-date of yesterday also takes the restored pause. Today
        // and tomorrow give the same two entries, because tomorrow is taken as today.
        w.dtpDateFrom()->setDate(QDate::currentDate().addDays(fromDays));
        w.dtpDateTo()->setDate(QDate::currentDate().addDays(1));
        w.btFindClick();
        QCOMPARE(w.cdsListFilteredData->RecordCount(), rows);
    }

    void viewShowsTheEntry()
    {
        // The demo's stop 031 of the stopped family, and its stop date for the action-date label.
        const int recId = fx->scalar(QStringLiteral("select REC_ID from SOCIAL_STOPS_AND_PAUSES where FID = :F and STOP_CODE = '031'"),
                                     {makeParam("F", fam::Stopped031)}).toInt();
        const QDate stopDate = fx->scalar(QStringLiteral("select STOP_DATE from SOCIAL_STOPS_AND_PAUSES where REC_ID = :R"),
                                          {makeParam("R", recId)}).toDateTime().date();
        showEditor<Editor>(fmView, recId, [&](Editor *ed) {
            // View mode hides OK and shows the stored entry: a fixed stop with kRestorableStopCode
            // and its description. The action date is the entry's own stop date, not the next stop
            // date.
            QCOMPARE(ed->windowTitle(), QStringLiteral("View"));
            QVERIFY(ed->btOk()->isHidden());
            QVERIFY(!ed->cbMode()->isEnabled());
            QCOMPARE(ed->cbMode()->currentIndex(), int(kStop));
            QCOMPARE(ed->dmeFID()->value(), fam::Stopped031);
            QCOMPARE(ed->cbStopCode()->currentText(), kRestorableStopCode);
            QCOMPARE(ed->lbCodeDescrip()->text(), QStringLiteral("ოჯახი არ ცხოვრობს მისამართზე (აღდგენადი)"));
            QCOMPARE(ed->lbActionDate()->text(), ddmmyyyy(stopDate));
        });
    }

    void refusedWriteKeepsTheInput()
    {
        const QString receiver = receiverOf(fam::Assigned);
        // The write behind Next fails with the server down. The editor stays open with every
        // input, and OK with the server back writes exactly one entry.
        showEditor<Editor>(fmAdd, -1, [&](Editor *ed) {
            chooseMode(ed, kPause);
            typeTwice(ed->dmeFID(), fam::Assigned);
            typeTwice(ed->dmePID(), receiver);
            ed->edComment()->setText(QStringLiteral("შენიშვნა"));
            withServerDown([&] { ed->btNext()->click(); });
            QCOMPARE(DialogService::shown().last().kind, DialogService::Kind::Error);
            QVERIFY(ed->isVisible());
            QCOMPARE(ed->dmeFID()->value(), fam::Assigned);
            QCOMPARE(ed->dmePID()->value(), receiver);
            QCOMPARE(ed->edComment()->text(), QStringLiteral("შენიშვნა"));
            ed->btOk()->click();
            QVERIFY(!ed->isVisible());
        });
        QCOMPARE(entries(fam::Assigned).rows.size(), 1);
    }

    // Rules that need a database state the demo does not have.
    void validation_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("nextStopDate");
        QTest::addColumn<int>("fault");
        QTest::newRow("pause without a next stop date") << int(kPause) << false << int(StopFault::NoNextStopDate);
        QTest::newRow("stop without a next stop date") << int(kStop) << false << int(StopFault::NoNextStopDate);
        QTest::newRow("restoration needs none") << int(kRestore) << false << int(StopFault::None);
        QTest::newRow("pause with it") << int(kPause) << true << int(StopFault::None);
    }
    // fnValidateStop is checked on a StopEntry built in memory, without the server. Every field
    // except the next stop date is the same in each row, so a pause or stop without it gives
    // NoNextStopDate and a restoration passes.
    void validation()
    {
        QFETCH(int, mode);
        QFETCH(bool, nextStopDate);
        QFETCH(int, fault);
        StopEntry e;
        e.actionType = mode;
        e.fid = fam::Assigned;
        e.pid = QStringLiteral("01001000001");
        if (nextStopDate)
            e.nextStopDate = QDate(2026, 1, 1);
        e.restoreRecId = 7;
        e.stopDate = QDate(2025, 12, 1);
        e.restoreDate = QDate(2026, 1, 1);
        QCOMPARE(int(fnValidateStop(e)), fault);
    }
};

// QTEST_MAIN creates the application and runs the slots. The moc include is needed because the
// Q_OBJECT class is declared in this source file.
QTEST_MAIN(TstStopsAndPauses)
#include "tst_stopsandpauses.moc"
