// The register of declarations to delete against the real application server with the demo
// data: the FID checks in their order (archived declaration, pending request, moratorium,
// another district), the authorised person's check, the save rules, the list's filter, colours
// and buttons per user, and a refused write that keeps the input.

#include "ClientDataSet.h"
#include "DeletesLogic.h"
#include "GeoText.h"
#include "SuspensionFixture.h"
#include "utDeletesAddEditDataForm.h"
#include "utDeletesListForm.h"

#include <QCheckBox>
#include <QColor>
#include <QLabel>
#include <QRadioButton>
#include <QTableView>

using namespace zvk;
using namespace zvk::test;
using namespace zvk::allowances;

namespace {

// Re-exports the list form's protected currentValue and rowValue, so the tests can read a field of
// the current row or of any row by index without going through the grid.
class OpenList : public TfrDeletesListForm {
public:
    using TfrDeletesListForm::currentValue;
    using TfrDeletesListForm::rowValue;
};

using Editor = TfrDeletesAddEditDataForm;

} // namespace

// Each slot runs against the live server. initTestCase sets up the shared fixture once, and init
// restores the per-test state before every function and every data row.
class TstDeletes : public QObject {
    Q_OBJECT

    std::unique_ptr<ServerFixture> fx;
    // These are demo users looked up by login name. worker is the login that init restores for
    // every test, power inserts the arranged rows as their owner, and super4 edits a request.
    DemoUserInfo power, worker, super4;
    QString pausedMember; // a member of an archived declaration of the paused family

    // Counts the rows of the family with NEW = 0, the requests still waiting. The tests compare
    // the count with 0 or 1 to tell whether a save wrote a request.
    int pending(const QString &fid)
    {
        return fx->scalar(QStringLiteral("select count(*) from FIDS_FOR_DELETE where FID = :F and NEW = 0"),
                          {makeParam("F", fid)}).toInt();
    }

private slots:
    // Scripted dialogs record each message and take their answers from pushAnswer, so no box
    // blocks the run. A failing QVERIFY here stops the whole run, with the fixture's own error as
    // the reason.
    void initTestCase()
    {
        DialogService::setScripted(true);
        fx = std::make_unique<ServerFixture>();
        QVERIFY2(fx->ok(), qPrintable(fx->error()));
        power = demoUserNamed(*fx, QStringLiteral("POWER91"));
        worker = demoUserNamed(*fx, QStringLiteral("WORKER"));
        super4 = demoUserNamed(*fx, QStringLiteral("SUPER4"));
        // A zero id fails the run before any test, so every later use of these ids refers to a
        // real demo user.
        QVERIFY(power.id && worker.id && super4.id);
        QVERIFY(fx->loginAs(power)); // the arranging client is the privileged user's
        // Takes the first member of the paused family's archived declaration by ITEM_NO. The
        // length check of 11 stops the run early if the demo has no such member.
        pausedMember = fx->scalar(QStringLiteral(
            "select top 1 DD.PID from DECLARATIONS_V3_ARC D inner join DECLARATION_FAMILY_V3_ARC DD on D.REC_ID = DD.DID "
            "where D.FID = :F order by DD.ITEM_NO"), {makeParam("F", fam::Paused)}).toString();
        QCOMPARE(pausedMember.size(), 11);
    }

    // Runs before every test and data row. It clears the recorded dialogs, logs in as the case
    // worker and removes every request of the paused family, so a request saved by one test cannot
    // trip the pending-request check of the next.
    void init()
    {
        DialogService::reset();
        QVERIFY(fx->loginAs(worker));
        // Only the demo's own requests stay.
        fx->exec(QStringLiteral("DELETE FROM FIDS_FOR_DELETE WHERE FID = :F"), {makeParam("F", fam::Paused)});
    }

    // Each check of the FID in its order: the message, whether the FID stays, where the focus is.
    void fidChecks_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("fid");
        // 0 queues no answer, because the queueing step only runs for a non-zero value. Otherwise
        // the value is a QMessageBox::StandardButton.
        QTest::addColumn<int>("answer");      // to the district warning
        QTest::addColumn<int>("processed");   // an earlier request of the family, its NEW; -1 none
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<bool>("accepted");
        // The full warning is built only so its first 60 characters and its ending can be
        // compared. The district name inside it comes from the server.
        const QString warn = delmsg::otherDistrict(QStringLiteral("თბილისი"));
        // The rows follow the checks in order, and each refusal stops at its own message.
        // fam::Unknown has no archived declaration, Stopped041 already has a waiting request and
        // NotAssigned is under moratorium.
        QTest::newRow("no archived declaration") << "WORKER" << fam::Unknown << 0 << -1 << QStringList{msg::FamilyNotFound} << false;
        QTest::newRow("pending request") << "WORKER" << fam::Stopped041 << 0 << -1 << QStringList{delmsg::EntryExists} << false;
        QTest::newRow("moratorium") << "WORKER" << fam::NotAssigned << 0 << -1 << QStringList{delmsg::Moratorium} << false;
        QTest::newRow("other district, cancelled") << "WORKER" << fam::Paused << int(QMessageBox::Cancel) << -1 << QStringList{warn} << false;
        QTest::newRow("other district, accepted") << "WORKER" << fam::Paused << int(QMessageBox::Ok) << -1 << QStringList{warn} << true;
        // POWER91 sees the paused family without a warning, so no answer is queued and no message
        // is expected.
        QTest::newRow("own region's department") << "POWER91" << fam::Paused << 0 << -1 << QStringList{} << true;
        // An earlier request of the same family with NEW set to kDeleteNotDeleted is no obstacle,
        // while one left at kDeletePending gives EntryExists. The earlier request is inserted by
        // the test itself.
        QTest::newRow("processed request does not block") << "POWER91" << fam::Paused << 0 << kDeleteNotDeleted << QStringList{} << true;
        QTest::newRow("pending request of the same family") << "POWER91" << fam::Paused << 0 << kDeletePending << QStringList{delmsg::EntryExists} << false;
    }
    void fidChecks()
    {
        QFETCH(QString, user);
        QFETCH(QString, fid);
        QFETCH(int, answer);
        QFETCH(int, processed);
        QFETCH(QStringList, shown);
        QFETCH(bool, accepted);
        // The checks depend on the logged-in user's district, so the row's user logs in before the
        // editor opens.
        QVERIFY(fx->loginAs(demoUserNamed(*fx, user)));
        // Inserts an earlier request for the same family, with reason 2, the paused member and
        // power as owner, only when the row asks for one. init removes it again before the next
        // row.
        if (processed >= 0)
            fx->exec(QStringLiteral("INSERT INTO FIDS_FOR_DELETE (FID, FAMILY_OWNER_PID, OWNER, REASON, NEW) VALUES (:F, :P, :O, 2, :N)"),
                     {makeParam("F", fid), makeParam("P", pausedMember), makeParam("O", power.id), makeParam("N", processed)});
        // The answer is queued before typing, so the district question finds it when it appears.
        if (answer)
            DialogService::pushAnswer(QMessageBox::StandardButton(answer));
        showEditor<Editor>(fmAdd, -1, [&](Editor *ed) {
            typeTwice(ed->dmeFID(), fid);
            // Rows whose expected first message starts with the warning prefix take this branch.
            // The warning must have come as a Question box, its text must start with the first 60
            // characters of the built warning and end with the fixed question, and it must be the
            // only text shown.
            if (!shown.isEmpty() && shown.first().startsWith(QStringLiteral("გაფრთხილება"))) {
                // The district's name comes from the declarations view (Unicode).
                const auto boxes = DialogService::shown();
                QVERIFY(std::any_of(boxes.begin(), boxes.end(), [](const DialogService::Shown &b) {
                    return b.kind == DialogService::Kind::Question;
                }));
                QVERIFY(rawShown().value(0).startsWith(shown.first().left(60)));
                QVERIFY(rawShown().value(0).endsWith(QStringLiteral(") დარწმუნებული ხართ, რომ გინდათ წაშლა?")));
                QCOMPARE(rawShown().size(), 1);
            } else {
                // Other rows compare the full list of texts in order. An empty list means no
                // message at all.
                QCOMPARE(rawShown(), shown);
            }
            // A refused FID is reset to kEmptyFID in both the stored value and the confirming
            // entry. An accepted one keeps the typed FID in both.
            QCOMPARE(ed->dmeFID()->value(), accepted ? fid : kEmptyFID);
            QCOMPARE(TDoubleMaskEdit::editText(ed->dmeFID()->secondEdit()), accepted ? fid : kEmptyFID);
            // On a refusal the focus must be back in the first entry, ready for a new FID.
            if (!accepted)
                QCOMPARE(QApplication::focusWidget(), ed->dmeFID()->firstEdit());
        });
    }

    void authorisedPersonCheck_data()
    {
        QTest::addColumn<bool>("member");
        QTest::newRow("member of an archived declaration") << true;
        QTest::newRow("no member: two messages") << false;
    }
    // POWER91 gets no district warning for the paused family, so only the person check can show
    // messages. A number outside the declaration gives WrongPid then FamilyNotFound, and leaves
    // the PID empty while the FID stays.
    void authorisedPersonCheck()
    {
        QFETCH(bool, member);
        QVERIFY(fx->loginAs(power));
        showEditor<Editor>(fmAdd, -1, [&](Editor *ed) {
            typeTwice(ed->dmeFID(), fam::Paused);
            typeTwice(ed->dmePID(), member ? pausedMember : QStringLiteral("01001000001"));
            QCOMPARE(rawShown(), (member ? QStringList{} : QStringList{msg::WrongPid, msg::FamilyNotFound}));
            QCOMPARE(ed->dmePID()->value(), member ? pausedMember : kEmptyPID);
            QCOMPARE(ed->dmeFID()->value(), fam::Paused);
        });
    }

    // The authorised person belongs to the family: a private number checked against one family
    // does not stay when another family's FID is confirmed, so it is never saved with it.
    void memberFollowsTheFamily_data()
    {
        QTest::addColumn<bool>("sameFamily");
        QTest::newRow("the same FID typed again keeps the member") << true;
        QTest::newRow("another family's FID clears the member") << false;
    }
    void memberFollowsTheFamily()
    {
        QFETCH(bool, sameFamily);
        QVERIFY(fx->loginAs(power));
        // Another family that passes the FID checks: an archived declaration, no pending
        // request, no moratorium.
        const QString other = fx->scalar(QStringLiteral(
            "select top 1 FID from DECLARATIONS_V3_ARC where FID <> :F "
            "and FID not in (select FID from FIDS_FOR_DELETE where NEW = 0) "
            "and FID not in (select FID from FID_MORATORIUM) order by FID"), {makeParam("F", fam::Paused)}).toString();
        QCOMPARE(other.size(), 12);
        const QString second = sameFamily ? fam::Paused : other;
        showEditor<Editor>(fmAdd, -1, [&](Editor *ed) {
            typeTwice(ed->dmeFID(), fam::Paused);
            typeTwice(ed->dmePID(), pausedMember);
            QCOMPARE(ed->dmePID()->value(), pausedMember);
            // If no warning appears, the queued answer stays unused.
            DialogService::pushAnswer(QMessageBox::Ok); // a district warning, should one come
            typeTwice(ed->dmeFID(), second);
            QCOMPARE(ed->dmeFID()->value(), second);
            QCOMPARE(ed->dmePID()->value(), sameFamily ? pausedMember : kEmptyPID);
            // A reason is chosen so that only the missing PID can stop the save.
            ed->chooseReason(1);
            // Remembers the number of messages shown so far, so only the messages raised by the
            // save are compared.
            const int before = DialogService::shown().size();
            ed->btOk()->click();
            if (sameFamily) {
                QVERIFY(!ed->isVisible());
                return;
            }
            // With the member cleared, the save asks for the private number and the editor stays
            // open on the second FID.
            QCOMPARE(rawShown().mid(before), QStringList{msg::EnterPid});
            QVERIFY(ed->isVisible());
            QCOMPARE(ed->dmeFID()->value(), other);
        });
        // Only the same-family case writes a request. In no case is the paused member saved under
        // the other family's FID.
        QCOMPARE(pending(fam::Paused), sameFamily ? 1 : 0);
        QCOMPARE(fx->scalar(QStringLiteral("select count(*) from FIDS_FOR_DELETE where FID = :F and FAMILY_OWNER_PID = :P"),
                            {makeParam("F", other), makeParam("P", pausedMember)}).toInt(), 0);
    }

    // Typing two different entries ("Double Error!!!") empties the input but leaves the value
    // confirmed before; the save does not take that value, it asks for the number again.
    void mismatchAfterConfirmation_data()
    {
        QTest::addColumn<bool>("family");
        QTest::newRow("FID") << true;
        QTest::newRow("private number") << false;
    }
    void mismatchAfterConfirmation()
    {
        // Both values are confirmed and a reason chosen first, so the only thing the save can
        // object to is the value behind the mismatched entries.
        QFETCH(bool, family);
        QVERIFY(fx->loginAs(power));
        showEditor<Editor>(fmAdd, -1, [&](Editor *ed) {
            typeTwice(ed->dmeFID(), fam::Paused);
            typeTwice(ed->dmePID(), pausedMember);
            ed->chooseReason(1);
            TDoubleMaskEdit *dme = family ? ed->dmeFID() : ed->dmePID();
            // The two entries differ only in their last digit. Their lengths are 12 for a FID and
            // 11 for a private number.
            const QString entries[] = {family ? QStringLiteral("100000000011") : QStringLiteral("01001000011"),
                                       family ? QStringLiteral("100000000012") : QStringLiteral("01001000012")};
            for (int i = 0; i < 2; ++i) {
                QLineEdit *e = i == 0 ? dme->firstEdit() : dme->secondEdit();
                // Focus comes by Tab with the cursor at the start, as a user would enter the
                // field. Tab after each entry leaves it, and leaving the second runs the
                // comparison.
                e->setFocus(Qt::TabFocusReason);
                e->setCursorPosition(0);
                for (QChar c : entries[i])
                    QTest::keyClick(e, c.toLatin1());
                QTest::keyClick(e, Qt::Key_Tab);
            }
            QCOMPARE(DialogService::lastText(), QStringLiteral("Double Error!!!"));
            // After the mismatch the first entry shows the empty mask again.
            QCOMPARE(TDoubleMaskEdit::editText(dme->firstEdit()), family ? kEmptyFID : kEmptyPID);
            ed->btOk()->click();
            // The save asks for the value again rather than taking the one confirmed earlier, and
            // nothing is written.
            QCOMPARE(rawShown().last(), family ? msg::EnterFid : msg::EnterPid);
            QVERIFY(ed->isVisible());
        });
        QCOMPARE(pending(fam::Paused), 0);
    }

    // The save rules in their order; the first failure wins and takes the focus.
    void saveRules_data()
    {
        // -1 chooses no reason. focus is the objectName of the widget that must hold the focus, or
        // of its parent.
        QTest::addColumn<int>("reason");
        QTest::addColumn<QString>("fid");
        QTest::addColumn<QString>("pid");
        QTest::addColumn<QString>("comment");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        const QString F = fam::Paused, P = QStringLiteral("01001000099");
        QTest::newRow("nothing at all") << -1 << "" << "" << "" << delmsg::ChooseReason << "rbMizezi0";
        QTest::newRow("no FID") << 2 << "" << P << "" << msg::EnterFid << "dmeFID";
        // A FID of all zeros counts as no FID at all.
        QTest::newRow("untouched FID") << 2 << "000000000000" << P << "" << msg::EnterFid << "dmeFID";
        QTest::newRow("no private number") << 2 << F << "00000000000" << "" << msg::EnterPid << "dmePID";
        // Together with the next two rows, the comment under the other reason is refused at five
        // characters or fewer after trimming blanks and accepted at six.
        QTest::newRow("other reason, five characters") << kOtherReasonIndex << F << P << "ოჯახი" << delmsg::EnterComment << "edComment";
        QTest::newRow("other reason, blanks do not count") << kOtherReasonIndex << F << P << "  ოჯახი  " << delmsg::EnterComment << "edComment";
        QTest::newRow("other reason, six characters") << kOtherReasonIndex << F << P << "ოჯახმა" << "" << "";
        QTest::newRow("another reason needs no comment") << 12 << F << P << "" << "" << "";
    }
    // Values are set with setValue, which skips the typed entry checks, so only the save rules
    // run. The user is the case worker set by init.
    void saveRules()
    {
        QFETCH(int, reason);
        QFETCH(QString, fid);
        QFETCH(QString, pid);
        QFETCH(QString, comment);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        showEditor<Editor>(fmAdd, -1, [&](Editor *ed) {
            ed->dmeFID()->setValue(fid);
            ed->dmePID()->setValue(pid);
            ed->chooseReason(reason);
            // The comment field is visible only under kOtherReasonIndex.
            QCOMPARE(ed->edComment()->isVisible(), reason == kOtherReasonIndex);
            ed->edComment()->setText(comment);
            ed->btOk()->click();
            if (message.isEmpty()) {
                QVERIFY(rawShown().isEmpty());
                QVERIFY(!ed->isVisible());
                return;
            }
            QCOMPARE(rawShown(), QStringList{message});
            QVERIFY(ed->isVisible());
            QWidget *f = QApplication::focusWidget();
            QVERIFY(f);
            // A double mask edit gives the focus to one of its own entries, so the focus widget's
            // parent name is accepted too.
            QVERIFY2(f->objectName() == focus || (f->parentWidget() && f->parentWidget()->objectName() == focus),
                     qPrintable(f->objectName()));
        });
        // On success, exactly one request of the family exists, since init removed the others. It
        // holds the reason and, only under the other reason, the trimmed comment converted with
        // fnUnicodeToGeo; otherwise NULL. It is pending, owned by the worker and carries the PID.
        if (message.isEmpty()) {
            const ResultSet rs = fx->open(QStringLiteral("select REASON, COMMENT, NEW, OWNER, FAMILY_OWNER_PID from FIDS_FOR_DELETE where FID = :F"),
                                          {makeParam("F", fid)});
            QCOMPARE(rs.rows.size(), 1);
            QCOMPARE(rs.rows[0][0].toInt(), reason);
            if (reason == kOtherReasonIndex)
                QCOMPARE(rs.rows[0][1].toString(), fnUnicodeToGeo(comment.trimmed()));
            else
                QVERIFY(isNullValue(rs.rows[0][1]));
            QCOMPARE(rs.rows[0][2].toInt(), kDeletePending);
            QCOMPARE(rs.rows[0][3].toInt(), worker.id);
            QCOMPARE(rs.rows[0][4].toString(), pid);
        }
    }

    // A case worker records a request through the list, typing as a user does, and sees it.
    void workerRecordsARequest()
    {
        OpenList w;
        w.FormCreate();
        QCOMPARE(w.windowTitle(), QStringLiteral("Deletes"));
        // A case worker sees neither Edit nor Delete.
        QVERIFY(w.btEdit()->isHidden());
        QVERIFY(w.btDelete()->isHidden());
        const int before = w.cdsListFilteredData->RecordCount();
        // The worker is warned about the paused family's district, so Ok is queued before the
        // editor opens.
        DialogService::pushAnswer(QMessageBox::Ok); // the district warning
        addThroughList<Editor>(w, [&](Editor *ed) {
            QCOMPARE(ed->windowTitle(), QStringLiteral("Add"));
            QCOMPARE(QApplication::focusWidget(), ed->dmeFID()->firstEdit());
            typeTwice(ed->dmeFID(), fam::Paused);
            typeTwice(ed->dmePID(), pausedMember);
            // Clicks 8 pixels from the left edge at mid height, which lands on the button's
            // indicator, as a mouse user would.
            QTest::mouseClick(ed->reasonButton(3), Qt::LeftButton, {}, QPoint(8, ed->reasonButton(3)->height() / 2));
            QCOMPARE(ed->reasonIndex(), 3);
            QCOMPARE(QApplication::focusWidget(), ed->btNext()); // the choice moves on to Next
            QVERIFY(ed->edComment()->isHidden());
            // Next saves and keeps the editor open, emptied for another family. Cancel then closes
            // it without a second save.
            ed->btNext()->click();
            // Saved: emptied for the next family.
            QCOMPARE(ed->dmeFID()->value(), kEmptyFID);
            QCOMPARE(ed->dmePID()->value(), kEmptyPID);
            QCOMPARE(ed->reasonIndex(), -1);
            ed->btCancel()->click();
        });
        QCOMPARE(pending(fam::Paused), 1);
        // After the editor closes, the list shows one row more, and the new row is the worker's.
        QCOMPARE(w.cdsListFilteredData->RecordCount(), before + 1);
        QVERIFY(w.cdsListFilteredData->Locate(QStringLiteral("FID"), fam::Paused));
        QCOMPARE(w.currentValue(QStringLiteral("OWNER")).toInt(), worker.id);
        const int reasonCol = w.dsListFilteredData->columnOf(QStringLiteral("REASON_TXT"));
        QCOMPARE(w.dsListFilteredData->displayText(w.cdsListFilteredData->currentRow(), reasonCol),
                 QStringLiteral("დაკმაყოფილებული საჩივარი")); // reason 4 as the editor lists it
    }

    // Colours, "Not Deleted!" and the delete button on the demo's requests of today and yesterday.
    void listColoursAndFilter()
    {
        QVERIFY(fx->loginAs(power));
        OpenList w;
        w.FormCreate();
        QVERIFY(!w.btDelete()->isHidden());
        // colour is an invalid QVariant where the row must have no background at all.
        struct Expect { QString fid; QVariant colour; bool deletable; };
        const Expect expected[] = {{fam::Stopped031, QColor(192, 192, 192), false},
                                   {fam::Assigned, QColor(128, 128, 128), false},
                                   {fam::Stopped041, QVariant(), true}};
        for (const Expect &e : expected) {
            QVERIFY2(w.cdsListFilteredData->Locate(QStringLiteral("FID"), e.fid), qPrintable(e.fid));
            const int row = w.cdsListFilteredData->currentRow();
            w.dbgListFilteredData()->selectRow(row);
            // Columns 0 and 3 are both checked, so the colour is not confined to a single cell.
            for (int c : {0, 3}) {
                const QVariant bg = w.dbgListFilteredData()->model()->index(row, c).data(Qt::BackgroundRole);
                if (e.colour.isValid())
                    QCOMPARE(bg.value<QColor>(), e.colour.value<QColor>());
                else
                    QVERIFY(!bg.isValid());
            }
            QCOMPARE(w.btDelete()->isEnabled(), e.deletable);
        }
        screenshotIfAsked(w, QStringLiteral("screenshot-deletes.png"));
        // With Not Deleted checked, every row found must carry NEW = kDeleteNotDeleted, and Delete
        // stays disabled on them.
        w.cbNotDeleted()->setChecked(true);
        w.btFindClick();
        QVERIFY(w.cdsListFilteredData->RecordCount() >= 1);
        for (int r = 0; r < w.cdsListFilteredData->RecordCount(); ++r)
            QCOMPARE(w.rowValue(r, QStringLiteral("NEW")).toInt(), kDeleteNotDeleted);
        QVERIFY(!w.btDelete()->isEnabled());

        // A pending request the server processes while the list still shows it pending is not
        // deleted; a pending one is, after the confirmation.
        w.cbNotDeleted()->setChecked(false);
        w.btFindClick();
        QVERIFY(w.cdsListFilteredData->Locate(QStringLiteral("FID"), fam::Stopped041));
        w.dbgListFilteredData()->selectRow(w.cdsListFilteredData->currentRow());
        const int recId = w.currentValue(QStringLiteral("REC_ID")).toInt();
        // The server marks the request processed while the list still holds it as pending, so
        // Delete stays enabled on the stale row.
        fx->exec(QStringLiteral("UPDATE FIDS_FOR_DELETE SET NEW = 1 WHERE REC_ID = :R"), {makeParam("R", recId)});
        QVERIFY(w.btDelete()->isEnabled());
        DialogService::pushAnswer(QMessageBox::Ok);
        // The confirmation is answered Ok. The delete must then show the changed-meanwhile message
        // and leave the row in place.
        w.btDeleteClick();
        QCOMPARE(DialogService::lastText(), TfrListForm::changedMeanwhileMessage());
        QCOMPARE(fx->scalar(QStringLiteral("select count(*) from FIDS_FOR_DELETE where REC_ID = :R"), {makeParam("R", recId)}).toInt(), 1);
        // Back to pending and reloaded, the same request is deleted after the confirmation.
        fx->exec(QStringLiteral("UPDATE FIDS_FOR_DELETE SET NEW = 0 WHERE REC_ID = :R"), {makeParam("R", recId)});
        w.btFindClick();
        QVERIFY(w.cdsListFilteredData->Locate(QStringLiteral("FID"), fam::Stopped041));
        DialogService::pushAnswer(QMessageBox::Ok);
        w.btDeleteClick();
        QCOMPARE(fx->scalar(QStringLiteral("select count(*) from FIDS_FOR_DELETE where REC_ID = :R"), {makeParam("R", recId)}).toInt(), 0);
        // Puts back a pending request for Stopped041, so later tests find the pending-request case
        // again under a new REC_ID.
        fx->exec(QStringLiteral("INSERT INTO FIDS_FOR_DELETE (FID, FAMILY_OWNER_PID, OWNER, REASON, COMMENT, NEW) VALUES (:F, :P, :O, 1, NULL, 0)"),
                 {makeParam("F", fam::Stopped041), makeParam("P", QStringLiteral("01001000099")), makeParam("O", power.id)});
    }

    void buttonsPerUser_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("editAndDelete");
        // Edit and Delete appear together, only for the supervisor and the privileged user. Add is
        // shown to every user in the table.
        QTest::newRow("case worker") << "WORKER" << false;
        QTest::newRow("supervisor") << "SUPER4" << true;
        QTest::newRow("privileged") << "POWER91" << true;
        QTest::newRow("group 300") << "GROUP300" << false;
    }
    void buttonsPerUser()
    {
        QFETCH(QString, user);
        QFETCH(bool, editAndDelete);
        QVERIFY(fx->loginAs(demoUserNamed(*fx, user)));
        OpenList w;
        w.FormCreate();
        QVERIFY(!w.btAdd()->isHidden());
        QCOMPARE(!w.btEdit()->isHidden(), editAndDelete);
        QCOMPARE(!w.btDelete()->isHidden(), editAndDelete);
    }

    // The request is inserted with reason 10 and a comment converted with fnUnicodeToGeo, owned by
    // the worker. max(REC_ID) picks the row just inserted.
    void editLoadsTheRequest()
    {
        QVERIFY(fx->loginAs(super4));
        fx->exec(QStringLiteral("INSERT INTO FIDS_FOR_DELETE (FID, FAMILY_OWNER_PID, OWNER, REASON, COMMENT, NEW) VALUES (:F, :P, :O, 10, :C, 0)"),
                 {makeParam("F", fam::Paused), makeParam("P", pausedMember), makeParam("O", worker.id),
                  makeParam("C", fnUnicodeToGeo(QStringLiteral("ოჯახი გადავიდა")))});
        const int recId = fx->scalar(QStringLiteral("select max(REC_ID) from FIDS_FOR_DELETE")).toInt();
        showEditor<Editor>(fmEdit, recId, [&](Editor *ed) {
            QCOMPARE(ed->dmeFID()->value(), fam::Paused);
            QCOMPARE(ed->dmePID()->value(), pausedMember);
            // Reason 10 is loaded as kOtherReasonIndex, with the comment shown again in Unicode.
            QCOMPARE(ed->reasonIndex(), kOtherReasonIndex);
            QVERIFY(!ed->edComment()->isHidden());
            QCOMPARE(ed->edComment()->text(), QStringLiteral("ოჯახი გადავიდა"));
            // Switching to reason 0 and saving leaves COMMENT NULL and makes the editing user,
            // super4, the owner in place of the worker.
            ed->chooseReason(0);
            ed->btOk()->click();
            QVERIFY(!ed->isVisible());
        });
        const ResultSet rs = fx->open(QStringLiteral("select REASON, COMMENT, OWNER from FIDS_FOR_DELETE where REC_ID = :R"), {makeParam("R", recId)});
        QCOMPARE(rs.rows[0][0].toInt(), 0);
        QVERIFY(isNullValue(rs.rows[0][1]));
        QCOMPARE(rs.rows[0][2].toInt(), super4.id);
    }

    void refusedWriteKeepsTheInput()
    {
        // Runs as the case worker with values set directly. withServerDown makes the write behind
        // Next fail.
        showEditor<Editor>(fmAdd, -1, [&](Editor *ed) {
            ed->dmeFID()->setValue(fam::Paused);
            ed->dmePID()->setValue(pausedMember);
            ed->chooseReason(kOtherReasonIndex);
            ed->edComment()->setText(QStringLiteral("ოჯახმა დატოვა"));
            withServerDown([&] { ed->btNext()->click(); });
            // The failure shows an Error box and keeps every input, so OK with the server back
            // saves exactly one pending request.
            QCOMPARE(DialogService::shown().last().kind, DialogService::Kind::Error);
            QVERIFY(ed->isVisible());
            QCOMPARE(ed->dmeFID()->value(), fam::Paused);
            QCOMPARE(ed->dmePID()->value(), pausedMember);
            QCOMPARE(ed->reasonIndex(), kOtherReasonIndex);
            QCOMPARE(ed->edComment()->text(), QStringLiteral("ოჯახმა დატოვა"));
            ed->btOk()->click();
            QVERIFY(!ed->isVisible());
        });
        QCOMPARE(pending(fam::Paused), 1);
    }

    void logicTable_data()
    {
        // Rows show that a region-4 user matches 4 and 401 but not 101, a user of 1205 matches
        // only 1205, and a user of region 0 matches nothing.
        QTest::addColumn<int>("viewRegion");
        QTest::addColumn<int>("userRegion");
        QTest::addColumn<bool>("same");
        QTest::newRow("same region") << 4 << 4 << true;
        QTest::newRow("department of the user's region") << 401 << 4 << true;
        QTest::newRow("department of another region") << 101 << 4 << false;
        QTest::newRow("same department") << 1205 << 1205 << true;
        QTest::newRow("other department of a department user") << 1201 << 1205 << false;
        QTest::newRow("whole country user") << 101 << 0 << false;
    }
    void logicTable()
    {
        QFETCH(int, viewRegion);
        QFETCH(int, userRegion);
        QFETCH(bool, same);
        QCOMPARE(fnSameDistrict(viewRegion, userRegion), same);
    }
};

// QTEST_MAIN creates the application and runs the slots. The moc include is needed because the
// Q_OBJECT class is declared in this source file.
QTEST_MAIN(TstDeletes)
#include "tst_deletes.moc"
