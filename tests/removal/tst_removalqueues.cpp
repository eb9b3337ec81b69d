// The removal queues against the real application server: the entry rules, a case worker
// queueing a family whose entry a privileged supervisor's utility then processes, the family
// checks, a write the server refuses, and the FIDs queue with its withdrawal.

#include "ClientDataSet.h"
#include "GeoText.h"
#include "RemovalLogic.h"
#include "RemovalTestSupport.h"
#include "utAddEditApps2ForDelete.h"
#include "utAddEditChasadziriFIDebi.h"
#include "utFidUtils.h"
#include "utListApp2ForDeletes.h"
#include "utListChasadziriFIDebi.h"

#include <QApplication>
#include <QColor>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QTableView>

using namespace zvk;
using namespace zvk::test;
using namespace zvk::removal;

namespace {
const QString F1 = QStringLiteral("100000000001");
const QString F2 = QStringLiteral("100000000002");
const QString F3 = QStringLiteral("100000000003");
const QString F4 = QStringLiteral("100000000004");
const QString F5 = QStringLiteral("100000000005");

class App2List : public TfrListApp2ForDeletes {
public:
    using TfrListApp2ForDeletes::currentValue;
};
class FidsList : public TfrListChasadziriFIDebi {
public:
    using TfrListChasadziriFIDebi::currentValue;
};

// Runs the list's editor through its Add button with the given handler.
template <typename Editor, typename List> void addThroughList(List &w, const std::function<void(Editor *)> &fn)
{
    // The handler is queued before Add is clicked so that DialogService passes it the dialog the
    // click opens; the qobject_cast check fails the test if any other dialog appears, and the
    // window is made active so that typing and focus checks reach the editor.
    DialogService::pushDialogHandler([&](QDialog *d) {
        auto *ed = qobject_cast<Editor *>(d);
        QVERIFY(ed);
        d->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(d));
        fn(ed);
    });
    w.btAddClick();
}

// Moves the list's cursor to the row of a FID.
bool selectFid(TfrListForm &w, const QString &fid)
{
    // Locate moves the list's cursor and returns false when no row has that FID, which the tests
    // also use to prove that a row has gone after a refresh.
    return w.cdsListFilteredData->Locate(QStringLiteral("FID"), fid);
}
} // namespace

// Every slot runs against one server that is started once, so the data left by one slot is visible
// to the next; each slot logs in as the user it needs before it opens any form.
class TstRemovalQueues : public QObject {
    Q_OBJECT

    std::unique_ptr<ServerFixture> fx;

    void login(const QString &name) { loginNamed(*fx, name); }
    // The columns come back in a fixed order, REASON 0, COMMENT 1, NEW 2, OWNER 3 and OP_DATE 4,
    // ordered by REC_ID so that row 0 is the oldest entry; the tests read values by these
    // positions.
    ResultSet entries(const QString &table, const QString &fid)
    {
        return fx->open(QStringLiteral("select REASON, COMMENT, NEW, OWNER, OP_DATE from %1 where FID = :FID order by REC_ID").arg(table),
                        {makeParam(QStringLiteral("FID"), fid)});
    }
    ResultSet allEntries(const QString &fid)
    {
        // Here the positions are COMMENT 0, NEW 1, OWNER 2, REGION_ID 3 and REC_ID 4.
        return fx->open(QStringLiteral("select COMMENT, NEW, OWNER, REGION_ID, REC_ID from FIDS_FOR_DELETE_ALL where FID = :FID order by REC_ID"),
                        {makeParam(QStringLiteral("FID"), fid)});
    }

private slots:
    void initTestCase() { startServer(fx); }

    void init()
    {
        // Clearing the queued handlers and answers keeps anything a failed slot left behind from
        // answering a dialog in the next slot.
        DialogService::reset();
    }

    void entryRules_data()
    {
        // fidsQueue chooses which validator a row checks; reason -1 means that no reason was
        // chosen, and the fault is compared as an int.
        QTest::addColumn<bool>("fidsQueue");
        QTest::addColumn<int>("reason");
        QTest::addColumn<QString>("fid");
        QTest::addColumn<QString>("comment");
        QTest::addColumn<int>("fault");
        QTest::newRow("no reason before anything") << false << -1 << "" << "" << int(QueueFault::NoReason);
        QTest::newRow("no FID") << false << 0 << "000000000000" << "" << int(QueueFault::NoFid);
        QTest::newRow("a plain reason needs no comment") << false << 2 << F1 << "" << int(QueueFault::None);
        // The padded " abcde " is expected to fail, so the spaces do not count: an "other" reason
        // needs six characters after trimming, while the FIDs queue rows below accept five.
        QTest::newRow("other: 5 characters") << false << kOtherReason << F1 << " abcde " << int(QueueFault::ShortComment);
        QTest::newRow("other: 6 characters") << false << kOtherReason << F1 << "abcdef" << int(QueueFault::None);
        QTest::newRow("FIDs queue: no FID") << true << -1 << "" << "abcdef" << int(QueueFault::NoFid);
        QTest::newRow("FIDs queue: 4 characters") << true << -1 << F1 << "abcd    " << int(QueueFault::ShortComment);
        QTest::newRow("FIDs queue: 5 characters") << true << -1 << F1 << "abcde" << int(QueueFault::None);
    }
    void entryRules()
    {
        QFETCH(bool, fidsQueue);
        QFETCH(int, reason);
        QFETCH(QString, fid);
        QFETCH(QString, comment);
        QFETCH(int, fault);
        if (fidsQueue)
            QCOMPARE(int(fnValidateFidsEntry(fid, comment)), fault);
        else
            QCOMPARE(int(fnValidateApp2({reason, fid, comment})), fault);
    }

    // A case worker queues a family; a privileged supervisor's "Del Appl V2" removes the
    // application and processes the entry, which turns grey and can no longer be deleted; the
    // family can be queued again.
    void queueAndProcess()
    {
        login(QStringLiteral("WORKER"));
        {
            App2List w;
            w.FormCreate();
            QCOMPARE(w.windowTitle(), QStringLiteral("წასაშლელი განაცხადები"));
            // A case worker does not see the Edit button.
            QVERIFY(w.btEdit()->isHidden()); // supervisors only
            addThroughList<TfrAddEditApps2ForDelete>(w, [&](TfrAddEditApps2ForDelete *ed) {
                QCOMPARE(ed->reasonIndex(), -1);
                QVERIFY(ed->edComment()->isHidden());
                // Once F3 is typed, the value stays and no message containing "!" has been shown,
                // which means the family checks passed.
                typeTwice(ed->dmeFID(), F3);
                QCOMPARE(ed->dmeFID()->value(), F3); // the checks passed without a word
                QVERIFY2(rawShown().filter(QStringLiteral("!")).isEmpty(), qPrintable(rawShown().join(u'|')));
                // Choosing the "other" reason shows the comment field and moves focus to it.
                ed->chooseReason(kOtherReason);
                QVERIFY(!ed->edComment()->isHidden());
                QCOMPARE(QApplication::focusWidget(), ed->edComment());
                // A five-letter comment is refused with EnterComment and the editor stays open;
                // the six-letter one below is accepted and closes it.
                ed->edComment()->setText(QStringLiteral("ოჯახი"));
                ed->btOk()->click();
                QCOMPARE(rawShown().last(), msg::EnterComment);
                ed->edComment()->setText(QStringLiteral("ოჯახის"));
                ed->btOk()->click();
                QVERIFY(!ed->isVisible());
            });
            QVERIFY(selectFid(w, F3));
            // The new entry is pending (NEW 0) and is listed under the worker's name.
            QCOMPARE(w.currentValue(QStringLiteral("NEW")).toInt(), 0);
            QCOMPARE(w.currentValue(QStringLiteral("USER_NAME")).toString(), QStringLiteral("WORKER"));
        }
        ResultSet rs = entries(QStringLiteral("FIDS_FOR_DELETE_APP2"), F3);
        QCOMPARE(rs.rows.size(), 1);
        QCOMPARE(rs.rows[0][0].toInt(), kOtherReason);
        // The comment is stored in the legacy encoding, so the stored value is compared with the
        // converted text.
        QCOMPARE(rs.rows[0][1].toString(), fnUnicodeToGeo(QStringLiteral("ოჯახის")));

        login(QStringLiteral("POWER696"));
        {
            TfrFidUtils u;
            u.show();
            u.dmeFID()->setValue(F3);
            u.edComment()->setText(QStringLiteral("queue entry"));
            // The supervisor runs the btDelAppV2 utility on F3; it must report success.
            QVERIFY(u.runUtility(QStringLiteral("btDelAppV2")));
        }
        rs = entries(QStringLiteral("FIDS_FOR_DELETE_APP2"), F3);
        // After processing, the entry's NEW is 1 and its OP_DATE is filled in.
        QCOMPARE(rs.rows[0][2].toInt(), 1);
        QVERIFY(!isNullValue(rs.rows[0][4]));

        App2List w;
        w.FormCreate();
        QVERIFY(selectFid(w, F3));
        // The supervisor sees the Delete button, but it is disabled on a processed row, and that
        // row is painted grey (128, 128, 128).
        QVERIFY(!w.btDelete()->isHidden());
        QVERIFY(!w.btDelete()->isEnabled());
        const int row = w.cdsListFilteredData->currentRow();
        QCOMPARE(w.dbgListFilteredData()->model()->index(row, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(128, 128, 128));
        QVERIFY(!w.dbgListFilteredData()->model()->index(row, 3).data().toString().isEmpty()); // OP_DATE shown

        // The application is gone, so the family cannot be queued again.
        addThroughList<TfrAddEditApps2ForDelete>(w, [&](TfrAddEditApps2ForDelete *ed) {
            typeTwice(ed->dmeFID(), F3);
            // F3's application was removed, so the family check now reports FamilyNotFound.
            QCOMPARE(rawShown().last(), msg::FamilyNotFound);
        });

        // Processed entries do not block a new one (100000000001 has one); a plain reason
        // stores no comment even when one was typed.
        addThroughList<TfrAddEditApps2ForDelete>(w, [&](TfrAddEditApps2ForDelete *ed) {
            // Choosing "other", typing a comment and then switching to reason 1 hides the field;
            // the stored COMMENT below is null even though text was typed.
            ed->chooseReason(kOtherReason);
            ed->edComment()->setText(QStringLiteral("typed before"));
            ed->chooseReason(1);
            QVERIFY(ed->edComment()->isHidden());
            typeTwice(ed->dmeFID(), F1);
            ed->btOk()->click();
            QVERIFY2(!ed->isVisible(), qPrintable(DialogService::shownTexts().join(u'|')));
        });
        rs = entries(QStringLiteral("FIDS_FOR_DELETE_APP2"), F1);
        // F1 now has two rows, its earlier processed entry and this one; the new row, index 1 in
        // REC_ID order, is pending and owned by 696, the supervisor now logged in.
        QCOMPARE(rs.rows.size(), 2);
        QCOMPARE(rs.rows[1][0].toInt(), 1);
        QVERIFY(isNullValue(rs.rows[1][1]));
        QCOMPARE(rs.rows[1][2].toInt(), 0);
        QCOMPARE(rs.rows[1][3].toInt(), 696);

        // A pending entry: a supervisor deletes it after "Are You Sure?".
        w.edFID1()->setText(F1);
        w.btFindClick();
        // The list is filtered to F1 and then searched on both FID and NEW, so that the cursor
        // lands on the pending row and not on the processed one.
        QVERIFY(w.cdsListFilteredData->Locate(QStringLiteral("FID;NEW"), QVariantList{F1, 0}));
        QVERIFY(w.btDelete()->isEnabled());
        // The queued Ok answers the confirmation; afterwards only the processed F1 row is left.
        DialogService::pushAnswer(QMessageBox::Ok);
        w.btDeleteClick();
        QCOMPARE(entries(QStringLiteral("FIDS_FOR_DELETE_APP2"), F1).rows.size(), 1);
    }

    void familyChecks_data()
    {
        QTest::addColumn<bool>("fidsQueue");
        QTest::addColumn<QString>("fid");
        QTest::addColumn<QString>("message");
        // An empty message means the check must stay silent and keep the FID; otherwise exactly
        // that message must be shown and the field reset to "000000000000".
        QTest::newRow("applications: unknown family") << false << "999999999998" << msg::FamilyNotFound;
        QTest::newRow("applications: pending entry") << false << F5 << msg::EntryExists;
        QTest::newRow("applications: processed entry only") << false << F1 << QString();
        QTest::newRow("FIDs: unknown family") << true << "999999999998" << msg::FamilyNotFound;
        QTest::newRow("FIDs: pending entry") << true << F5 << msg::EntryExists;
        QTest::newRow("FIDs: processed entry only") << true << F2 << QString();
    }
    void familyChecks()
    {
        QFETCH(bool, fidsQueue);
        QFETCH(QString, fid);
        QFETCH(QString, message);
        // The same supervisor login serves both queues' editors.
        login(QStringLiteral("POWER91"));
        std::unique_ptr<TfrAddEditDataForm> ed;
        if (fidsQueue)
            ed = std::make_unique<TfrAddEditChasadziriFIDebi>();
        else
            ed = std::make_unique<TfrAddEditApps2ForDelete>();
        // The editor is held through its base class, so its FID field is found by object name.
        auto *dme = ed->findChild<TDoubleMaskEdit *>(QStringLiteral("dmeFID"));
        showActive(ed.get());
        typeTwice(dme, fid);
        QCOMPARE(rawShown(), message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(dme->value(), message.isEmpty() ? fid : QStringLiteral("000000000000"));
    }

    // The server refuses the write (a case worker may add, not change an entry): the server's
    // message is shown and everything typed stays.
    void refusedWriteKeepsTheInput()
    {
        // A pending F2 entry is written straight into the table with OWNER 201, REASON 0 and no
        // comment; the max REC_ID read next is taken as this new row's id.
        fx->exec(QStringLiteral("INSERT INTO FIDS_FOR_DELETE_APP2 (FID, OWNER, REASON, NEW) VALUES (:FID, 201, 0, 0)"),
                 {makeParam(QStringLiteral("FID"), F2)});
        const int recId = fx->scalar(QStringLiteral("select max(REC_ID) from FIDS_FOR_DELETE_APP2")).toInt();
        login(QStringLiteral("WORKER"));
        TfrAddEditApps2ForDelete ed;
        // This handler drives the editor that ShowForm opens in edit mode; the row read after
        // ShowForm returns must still hold REASON 0 and a null COMMENT.
        DialogService::pushDialogHandler([&](QDialog *d) {
            QCOMPARE(ed.dmeFID()->value(), F2);
            QCOMPARE(ed.reasonIndex(), 0);
            // The entry being edited does not count as another pending entry of its family.
            d->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(d));
            typeTwice(ed.dmeFID(), F2);
            QVERIFY(!rawShown().contains(msg::EntryExists));
            QCOMPARE(ed.dmeFID()->value(), F2);
            ed.chooseReason(kOtherReason);
            ed.edComment()->setText(QStringLiteral("ოჯახის წევრი გარდაიცვალა"));
            ed.btOk()->click();
            // The refusal arrives as a Message dialog with the server's text, and the editor stays
            // open with the FID, the reason and the comment unchanged.
            QCOMPARE(shownKinds().last(), DialogService::Kind::Message); // a refusal, in the message window
            QVERIFY2(DialogService::lastText().contains(QStringLiteral("not allowed")), qPrintable(DialogService::lastText()));
            QVERIFY(ed.isVisible());
            QCOMPARE(ed.dmeFID()->value(), F2);
            QCOMPARE(ed.reasonIndex(), kOtherReason);
            QCOMPARE(ed.edComment()->text(), QStringLiteral("ოჯახის წევრი გარდაიცვალა"));
        });
        ed.ShowForm(fmEdit, recId);
        const ResultSet rs = fx->open(QStringLiteral("select REASON, COMMENT from FIDS_FOR_DELETE_APP2 where REC_ID = :R"),
                                      {makeParam(QStringLiteral("R"), recId)});
        QCOMPARE(rs.rows[0][0].toInt(), 0);
        QVERIFY(isNullValue(rs.rows[0][1]));
    }

    // The FIDs queue: entries through the adding procedure with the user's region; no delete
    // or edit of the list; "Chadzirva" withdraws a pending entry and is off on processed ones.
    void fidsQueueAddAndWithdraw()
    {
        // The GALI login only confirms that such a user's top region differs from its region, so
        // the region check below can tell the two apart.
        login(QStringLiteral("GALI")); // a department user: its top region differs from its region
        const TSessionInfo s = session();
        QVERIFY(s.TOP_REGION_ID != s.REGION_ID);
        login(QStringLiteral("POWER91"));
        // Any F3 entry in the FIDs queue is removed first, so the single-row check below counts
        // only the entry added here.
        fx->exec(QStringLiteral("DELETE FROM FIDS_FOR_DELETE_ALL WHERE FID = :FID"), {makeParam(QStringLiteral("FID"), F3)});
        FidsList w;
        w.FormCreate();
        QCOMPARE(w.windowTitle(), QStringLiteral("წასაშლელი FIDები"));
        // The FIDs list offers neither Delete nor Edit, only Chadzirva.
        QVERIFY(w.btDelete()->isHidden());
        QVERIFY(w.btEdit()->isHidden());
        QVERIFY(!w.btChadzirva()->isHidden());

        addThroughList<TfrAddEditChasadziriFIDebi>(w, [&](TfrAddEditChasadziriFIDebi *ed) {
            typeTwice(ed->dmeFID(), F3);
            // " ორი " is padded to five characters but has three letters once trimmed, too short
            // for the five the FIDs queue needs; the six-letter "ორმაგი" passes.
            ed->edComment()->setText(QStringLiteral(" ორი "));
            ed->btOk()->click();
            QCOMPARE(rawShown().last(), msg::EnterComment);
            QCOMPARE(QApplication::focusWidget(), ed->edComment());
            ed->edComment()->setText(QStringLiteral("ორმაგი"));
            ed->btOk()->click();
            QVERIFY(!ed->isVisible());
        });
        ResultSet rs = allEntries(F3);
        QCOMPARE(rs.rows.size(), 1);
        QCOMPARE(rs.rows[0][0].toString(), fnUnicodeToGeo(QStringLiteral("ორმაგი")));
        QCOMPARE(rs.rows[0][1].toInt(), 0);
        QCOMPARE(rs.rows[0][2].toInt(), 91);
        // The stored entry is pending, owned by 91, and carries the session's top region rather
        // than its region.
        QCOMPARE(rs.rows[0][3].toInt(), session().TOP_REGION_ID);

        // Processed entries: grey or silver, nothing to withdraw.
        QVERIFY(selectFid(w, F2));
        // F2's processed entry is grey and F4's is silver (192, 192, 192); on both, Chadzirva is
        // disabled and a click returns false.
        QCOMPARE(w.dbgListFilteredData()->model()->index(w.cdsListFilteredData->currentRow(), 0).data(Qt::BackgroundRole).value<QColor>(),
                 QColor(128, 128, 128));
        QVERIFY(!w.btChadzirva()->isEnabled());
        QVERIFY(!w.btChadzirvaClick());
        QVERIFY(selectFid(w, F4));
        QCOMPARE(w.dbgListFilteredData()->model()->index(w.cdsListFilteredData->currentRow(), 0).data(Qt::BackgroundRole).value<QColor>(),
                 QColor(192, 192, 192));
        QVERIFY(!w.btChadzirva()->isEnabled());

        // Cancel keeps the entry; OK withdraws it.
        QVERIFY(selectFid(w, F3));
        QVERIFY(w.btChadzirva()->isEnabled());
        // Cancel makes Chadzirva return false and keeps the entry; Ok makes it return true,
        // removes the entry and refreshes the list, after which F3 can no longer be located.
        DialogService::pushAnswer(QMessageBox::Cancel);
        QVERIFY(!w.btChadzirvaClick());
        QCOMPARE(allEntries(F3).rows.size(), 1);
        QVERIFY(selectFid(w, F3));
        DialogService::pushAnswer(QMessageBox::Ok);
        QVERIFY(w.btChadzirvaClick());
        QCOMPARE(allEntries(F3).rows.size(), 0);
        QVERIFY(!selectFid(w, F3)); // refreshed
    }
};

QTEST_MAIN(TstRemovalQueues)
#include "tst_removalqueues.moc"
