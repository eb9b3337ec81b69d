// The FID utilities and the accrual date window against the real application server: what
// each utility changes on the demo families, the checks before a run, the busy state, a
// comment stored as typed, the refusal for users without the right, and the accrual date's
// rules.

#include "AppContext.h"
#include "Commands.h"
#include "ClientDataSet.h"
#include "GeoText.h"
#include "RemovalLogic.h"
#include "RemovalTestSupport.h"
#include "utChangeAccrDate.h"
#include "utFidUtils.h"
#include "utFidUtilsForAll.h"

#include <QDateEdit>
#include <QLabel>
#include <QPushButton>

using namespace zvk;
using namespace zvk::test;
using namespace zvk::removal;

namespace {
// Demo family FIDs; each test picks the family whose demo state suits the utility, such as F4 for
// the cancellation form and the register status.
const QString F1 = QStringLiteral("100000000001");
const QString F2 = QStringLiteral("100000000002");
const QString F3 = QStringLiteral("100000000003");
const QString F4 = QStringLiteral("100000000004");
const QString F5 = QStringLiteral("100000000005");
} // namespace

// As in the control data tests, the fixture is made once and init logs POWER91 in before every
// test, since some tests switch users.
class TstFidUtils : public QObject {
    Q_OBJECT

    std::unique_ptr<ServerFixture> fx;

    // Runs a query with :FID bound and returns its single value; an empty result converts to 0.
    qint64 number(const QString &sql, const QString &fid)
    {
        return fx->scalar(sql, {makeParam(QStringLiteral("FID"), fid)}).toLongLong();
    }
    // Counts FID_UTILS_LOG rows for one procedure; the tests compare the count before and after a
    // run to see whether the server ran it.
    qint64 journalRows(const QString &proc)
    {
        return fx->scalar(QStringLiteral("select count(*) from FID_UTILS_LOG where PROC_NAME = :P"),
                          {makeParam(QStringLiteral("P"), proc)})
            .toLongLong();
    }
    void login(const QString &name) { loginNamed(*fx, name); }

private slots:
    void initTestCase() { startServer(fx); }

    // Clears the shown entries and undoes the user switch of rightsOfTheCommands.
    void init()
    {
        DialogService::reset();
        login(QStringLiteral("POWER91"));
    }

    // Each utility on a demo family: the number the query returns moves by `delta` (or ends at
    // `delta` when absolute), the run is journalled, the FID is emptied, nothing is shown; while
    // the call runs the window is busy and a second run is refused.
    void utilityEffects_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("fid");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("delta");
        QTest::addColumn<bool>("absolute");
        // An empty setup means the row needs no preparation.
        const QString none;
        QTest::newRow("restore V1") << "btRestAppFromHist" << F1 << none
                                    << "select count(*) from FAMILY_APPLICATIONS where FID = :FID" << 1 << false;
        QTest::newRow("restore V2") << "btRestoreAPP_V2" << F2 << none
                                    << "select count(*) from APPLICATIONS2_ARC where FID = :FID" << 1 << false;
        QTest::newRow("restore V3") << "btRestoreAPP_V3" << F2 << none
                                    << "select count(*) from APPLICATIONS_V3_ARC where FID = :FID" << 1 << false;
        QTest::newRow("restore declaration") << "btRestoreDeclaration" << F2 << none
                                             << "select count(*) from DECLARATIONS_V3_ARC where FID = :FID" << 1 << false;
        QTest::newRow("archive and formula") << "btCalculateFamily" << F1 << none
                                             << "select count(*) from FAMILY_DATA_HISTORY where FID = :FID" << 1 << false;
        // FID_VERSION of family F3 goes up by one.
        QTest::newRow("archive and formula V2") << "btCalculateFamilyV2" << F3 << none
                                                << "select FID_VERSION from FAMILY_DATA where FID = :FID" << 1 << false;
        // The setup clears the previous score so the count moves from 0 to 1 only if the formula
        // stores it again.
        QTest::newRow("formula keeps the previous score")
            << "btReCalc" << F3 << "UPDATE FAMILY_DATA SET SCORE_BEFORE_RECALC = NULL WHERE FID = :FID"
            << "select count(*) from FAMILY_DATA where FID = :FID and SCORE_BEFORE_RECALC IS NOT NULL" << 1 << false;
        // Member 2 is marked with ACTION_TYPE 1, and MEMBERS_COUNT must end at 1.
        QTest::newRow("formula V2 counts the members still in the family")
            << "btReCalcV2" << F5 << "UPDATE FAMILY_DATA_PERSONS SET ACTION_TYPE = 1 WHERE FID = :FID AND ITEM_NO = 2"
            << "select MEMBERS_COUNT from FAMILY_DATA where FID = :FID" << 1 << true;
        QTest::newRow("assignment refreshed, previous kept")
            << "btUpdateSocialPRC" << F1 << none << "select count(*) from SOCIAL_PRC_HISTORY where FID = :FID" << 1 << false;
        QTest::newRow("register status removed") << "btRemoveBlockStatus" << F4 << none
                                                 << "select REC_STATE from SOCIALS_PRN where FID = :FID" << 0 << true;
        QTest::newRow("form 4") << "btForma4" << F2 << none
                                << "select count(*) from SOCIALS_PRN_HISTORY where FID = :FID" << 1 << false;
        // The setup adds a V1 application so the count starts at one or more and must end at 0.
        QTest::newRow("applications V1 to history")
            << "btDelAppl" << F3 << "INSERT INTO FAMILY_APPLICATIONS (FID, ADT) VALUES (:FID, GETDATE())"
            << "select count(*) from FAMILY_APPLICATIONS where FID = :FID" << 0 << true;
        // A queued row with NEW 0 is added, and the count of such rows must end at 0.
        QTest::newRow("last application V2 to history, queue processed")
            << "btDelAppV2" << F3
            << "INSERT INTO FIDS_FOR_DELETE_APP2 (FID, OWNER, REASON, NEW) VALUES (:FID, 91, 1, 0)"
            << "select count(*) from FIDS_FOR_DELETE_APP2 where FID = :FID and NEW = 0" << 0 << true;
        // YEAR(DT) of the cancellation form moves back by three.
        QTest::newRow("cancellation term ends") << "btChangeCancel3Year" << F4 << none
                                                << "select YEAR(DT) from FORM_3 where FID = :FID" << -3 << false;
        QTest::newRow("cancellation form to history") << "btDeleteF3" << F4 << none
                                                      << "select count(*) from FORM_3_HISTORY where FID = :FID" << 1 << false;
        // This utility takes no FID; the absolute check needs at least one pending STATE 0 row
        // before the run.
        QTest::newRow("receiver changes applied") << "btChangeMoneyReciever" << QString() << none
                                                  << "select count(*) from CHANGE_MONEY_RECIVER where STATE = 0" << 0 << true;
    }
    void utilityEffects()
    {
        QFETCH(QString, button);
        QFETCH(QString, fid);
        QFETCH(QString, setup);
        QFETCH(QString, query);
        QFETCH(int, delta);
        QFETCH(bool, absolute);
        // The setup statement gets the same :FID parameter as the query.
        if (!setup.isEmpty())
            fx->exec(setup, {makeParam(QStringLiteral("FID"), fid)});
        const qint64 before = number(query, fid);
        // fidUtility maps the button name to its procedure and whether it needs an FID.
        const FidUtility &u = fidUtility(button);
        const qint64 journalled = journalRows(u.procedure);

        TfrFidUtils w;
        w.show();
        if (!fid.isEmpty())
            w.dmeFID()->setValue(fid);
        // A comment is given for every row so the utilities that send one are not refused.
        w.edComment()->setText(QStringLiteral("demo run"));
        bool busyChecked = false;
        // Called while the utility's call runs: busy text, disabled button, visible label,
        // animation only for the FID-less utility, and a second run refused.
        w.onBusy = [&] {
            busyChecked = true;
            QCOMPARE(AppContext::statusText(0), QStringLiteral("Please Wait..."));
            QVERIFY(!w.utilityButton(button)->isEnabled());
            QVERIFY(w.lbProcess()->isVisible());
            QCOMPARE(w.anWait()->isVisible(), !u.needsFid());
            QVERIFY(!w.runUtility(QStringLiteral("btChangeMoneyReciever"))); // no second run meanwhile
        };
        w.utilityButton(button)->click();

        // Fails the row if the busy state was never reached.
        QVERIFY(busyChecked);
        QVERIFY2(DialogService::shown().isEmpty(), qPrintable(DialogService::lastText()));
        const qint64 after = number(query, fid);
        // For example a count of 3 must end at 4, while an absolute row such as the register
        // status must end at 0.
        QCOMPARE(after, absolute ? qint64(delta) : before + delta);
        // An absolute row must also change, so a value already at its target does not pass.
        if (absolute)
            QVERIFY(before != after);
        QCOMPARE(journalRows(u.procedure), journalled + 1);
        // After a successful run the FID reads as twelve zeros.
        QCOMPARE(w.dmeFID()->value(), kEmptyFIDText());
        // The busy state is fully undone: button enabled, label hidden, status text empty.
        QVERIFY(w.utilityButton(button)->isEnabled());
        QVERIFY(!w.lbProcess()->isVisible());
        QVERIFY(AppContext::statusText(0).isEmpty());
    }

    // The checks before a run, in order, and the clean-up after a failed one.
    void checksBeforeARun()
    {
        TfrFidUtils w;
        w.show();
        const qint64 journalled = journalRows(QStringLiteral("UPDATE_SOCIAL_PRC"));

        // Two buttons in a row: the first run emptied the FID.
        w.dmeFID()->setValue(F1);
        // The first click runs and empties the FID; the second finds no FID and only shows
        // msg::EnterFid.
        w.utilityButton(QStringLiteral("btUpdateSocialPRC"))->click();
        w.utilityButton(QStringLiteral("btUpdateSocialPRC"))->click();
        QCOMPARE(rawShown(), QStringList{msg::EnterFid});
        // Only the first click reached the journal.
        QCOMPARE(journalRows(QStringLiteral("UPDATE_SOCIAL_PRC")), journalled + 1);

        // The three utilities that send a comment refuse a blank one and keep the FID.
        for (const QString &b : {QStringLiteral("btRestoreDeclaration"), QStringLiteral("btDelAppV2"), QStringLiteral("btDeleteF3")}) {
            DialogService::reset();
            w.dmeFID()->setValue(F2);
            w.edComment()->setText(QStringLiteral("   "));
            QVERIFY(!w.runUtility(b));
            QCOMPARE(rawShown(), QStringList{msg::StateComment});
            QCOMPARE(w.dmeFID()->value(), F2);
        }

        // A procedure's failure is shown after the clean-up; the window stays usable.
        DialogService::reset();
        // No such family: the procedure fails, and the test expects one Error entry naming the
        // FID.
        w.dmeFID()->setValue(QStringLiteral("999999999999"));
        QVERIFY(!w.runUtility(QStringLiteral("btCalculateFamily")));
        QCOMPARE(shownKinds(), QList<DialogService::Kind>{DialogService::Kind::Error});
        QVERIFY(DialogService::lastText().contains(QStringLiteral("999999999999")));
        // The clean-up empties the FID and re-enables the button even though the run failed.
        QCOMPARE(w.dmeFID()->value(), kEmptyFIDText());
        QVERIFY(w.utilityButton(QStringLiteral("btCalculateFamily"))->isEnabled());
    }

    // Which message a refused button shows, in its order: the buttons that send a comment ask
    // for it before the family.  A refusal runs nothing and keeps what was typed.
    void checkOrder_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("fid");
        QTest::addColumn<QString>("comment");
        QTest::addColumn<QString>("message");
        // No FID and a blank comment: the comment message comes first.
        QTest::newRow("comment asked before the family") << "btDelAppV2" << QString() << "   " << msg::StateComment;
        QTest::newRow("comment blank, family typed") << "btRestoreDeclaration" << F2 << "\t " << msg::StateComment;
        QTest::newRow("comment given, no family") << "btDeleteF3" << QString() << "order 5" << msg::EnterFid;
        // btReCalc sends no comment, so only the missing FID is reported.
        QTest::newRow("no comment needed, no family") << "btReCalc" << QString() << QString() << msg::EnterFid;
        // btForma4 ignores the blank comment and asks for the FID.
        QTest::newRow("comment ignored, no family") << "btForma4" << QString() << "   " << msg::EnterFid;
    }
    void checkOrder()
    {
        QFETCH(QString, button);
        QFETCH(QString, fid);
        QFETCH(QString, comment);
        QFETCH(QString, message);
        const QString proc = fidUtility(button).procedure;
        const qint64 journalled = journalRows(proc);
        TfrFidUtils w;
        w.show();
        if (!fid.isEmpty())
            w.dmeFID()->setValue(fid);
        w.edComment()->setText(comment);
        w.utilityButton(button)->click();
        // Exactly one message, with nothing run and the FID and comment left as typed.
        QCOMPARE(rawShown(), QStringList{message});
        QCOMPARE(journalRows(proc), journalled);
        QCOMPARE(w.dmeFID()->value(), fid.isEmpty() ? kEmptyFIDText() : fid);
        QCOMPARE(w.edComment()->text(), comment);
    }

    // A family confirmed earlier whose entries a mismatch ("Double Error!!!") has emptied since
    // is not run: the windows act only on the family their input shows.
    void staleFamilyNotRun_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("fid");
        QTest::addColumn<QString>("procedure");
        QTest::newRow("Utils") << "utils" << F3 << "RECALCULATE_FID";
        QTest::newRow("Utils for All") << "forall" << F1 << "UPDATE_SOCIAL_PRC";
        QTest::newRow("accrual date") << "accr" << F3 << "CHANGE_ACCR_DATE";
    }
    void staleFamilyNotRun()
    {
        QFETCH(QString, window);
        QFETCH(QString, fid);
        QFETCH(QString, procedure);
        const qint64 journalled = journalRows(procedure);
        std::unique_ptr<QDialog> w;
        if (window == u"utils")
            w = std::make_unique<TfrFidUtils>();
        else if (window == u"forall")
            w = std::make_unique<TfrFidUtilsForAll>();
        else
            w = std::make_unique<TfrChangeAccrDate>();
        // All three windows name their input "dmeFID", so one lookup serves each.
        auto *dme = w->findChild<TDoubleMaskEdit *>(QStringLiteral("dmeFID"));
        // Key clicks reach only an active window.
        showActive(w.get());
        typeTwice(dme, fid);
        QCOMPARE(dme->value(), fid);
        // Two different entries: both edits are emptied, the value confirmed before stays.
        const QString entries[2] = {QStringLiteral("111111111111"), QStringLiteral("222222222222")};
        // Two different twelve-digit entries, typed with keyClicks, make the input show "Double
        // Error!!!", empty both edits and keep the value confirmed before.
        for (int i = 0; i < 2; ++i) {
            QLineEdit *e = i == 0 ? dme->firstEdit() : dme->secondEdit();
            e->setFocus(Qt::TabFocusReason);
            e->setCursorPosition(0);
            QTest::keyClicks(e, entries[i]);
            QTest::keyClick(e, Qt::Key_Tab);
        }
        QCOMPARE(rawShown().last(), QStringLiteral("Double Error!!!"));
        QCOMPARE(dme->value(), fid);

        DialogService::reset();
        bool ran = true;
        // The accrual window also needs the first of a month, so only the FID check is left to
        // refuse it.
        if (auto *accr = qobject_cast<TfrChangeAccrDate *>(w.get())) {
            accr->edAccrDate()->setDate(QDate(2027, 4, 1));
            ran = accr->btOkClick();
        } else {
            // The other two windows are TFidUtilityWindow, which runUtility belongs to.
            ran = static_cast<TFidUtilityWindow *>(w.get())
                      ->runUtility(window == u"utils" ? QStringLiteral("btReCalc") : QStringLiteral("btUpdateSocialPRC"));
        }
        // No run, the FID message, and no journal row: the kept value is not used.
        QVERIFY(!ran);
        QCOMPARE(rawShown(), QStringList{msg::EnterFid});
        QCOMPARE(journalRows(procedure), journalled);
    }

    // The comment reaches the database exactly as typed, whatever it holds; the user is the
    // session's.
    void commentStoredAsTyped_data()
    {
        QTest::addColumn<QString>("comment");
        // Quotes and statement text must be stored unchanged, not parsed.
        QTest::newRow("quotes") << QStringLiteral("O'Brien said \"no\"'; DELETE FROM FORM_3; --");
        QTest::newRow("Georgian") << QStringLiteral("ოჯახის თხოვნა — 'გადამოწმება'");
        // Leading, inner and trailing blanks are kept; only a comment of blanks alone is refused.
        QTest::newRow("blanks kept") << QStringLiteral("  two  blanks  ");
    }
    void commentStoredAsTyped()
    {
        QFETCH(QString, comment);
        // Adds a cancellation form for F5 so btDeleteF3 has one to move to history.
        fx->exec(QStringLiteral("INSERT INTO FORM_3 (FID, DT) VALUES (:FID, GETDATE())"), {makeParam(QStringLiteral("FID"), F5)});
        TfrFidUtils w;
        w.show();
        w.dmeFID()->setValue(F5);
        w.edComment()->setText(comment);
        QVERIFY(w.runUtility(QStringLiteral("btDeleteF3")));
        // The newest history row of F5 by OP_DATE.
        const ResultSet rs = fx->open(QStringLiteral("select top 1 COMMENT, USER_ID from FORM_3_HISTORY where FID = :FID order by OP_DATE desc"),
                                      {makeParam(QStringLiteral("FID"), F5)});
        QCOMPARE(rs.rows.size(), 1);
        QCOMPARE(rs.rows[0][0].toString(), comment);
        // The stored user is the logged-in session's, id 91.
        QCOMPARE(rs.rows[0][1].toInt(), 91);
        // Cancellation forms remain, so the comment's statement text was not executed.
        QVERIFY(fx->scalar(QStringLiteral("select count(*) from FORM_3")).toInt() > 0); // nothing else ran
    }

    // The server runs a utility only for the users its command is meant for.
    void rightsOfTheCommands_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("group 1, not privileged: Utils") << "ADMIN" << "utils" << false;
        QTest::newRow("case worker: Utils") << "WORKER" << "utils" << false;
        QTest::newRow("case worker: Utils for All") << "WORKER" << "forall" << true;
        QTest::newRow("group 1: accrual date") << "ADMIN" << "accr" << true;
        QTest::newRow("group 300: accrual date") << "GROUP300" << "accr" << false;
    }
    void rightsOfTheCommands()
    {
        QFETCH(QString, user);
        QFETCH(QString, window);
        QFETCH(bool, allowed);
        login(user);
        // The procedure each window's chosen utility journals.
        const QString proc = window == u"utils"    ? QStringLiteral("CALCULATE_FAMILY")
                             : window == u"forall" ? QStringLiteral("UPDATE_SOCIAL_PRC")
                                                   : QStringLiteral("CHANGE_ACCR_DATE");
        const qint64 journalled = journalRows(proc);
        bool ran = false;
        // The accrual window needs a registered family typed twice and the first of a month.
        if (window == u"accr") {
            TfrChangeAccrDate w;
            showActive(&w);
            typeTwice(w.dmeFID(), F2);
            w.edAccrDate()->setDate(QDate(2027, 3, 1));
            ran = w.btOkClick();
        } else {
            std::unique_ptr<TFidUtilityWindow> w;
            if (window == u"utils")
                w = std::make_unique<TfrFidUtils>();
            else
                w = std::make_unique<TfrFidUtilsForAll>();
            w->show();
            // Setting the value directly skips the double entry these two windows would also
            // accept.
            w->findChild<TDoubleMaskEdit *>(QStringLiteral("dmeFID"))->setValue(F1);
            ran = w->runUtility(window == u"utils" ? QStringLiteral("btCalculateFamily") : QStringLiteral("btUpdateSocialPRC"));
        }
        QCOMPARE(ran, allowed);
        QCOMPARE(journalRows(proc), journalled + (allowed ? 1 : 0));
        if (!allowed) {
            // A refusal is the first entry shown, in the message window, and its text contains
            // "not allowed".
            QCOMPARE(shownKinds().value(0), DialogService::Kind::Message); // a refusal, in the message window
            QVERIFY2(DialogService::lastText().contains(QStringLiteral("not allowed")), qPrintable(DialogService::lastText()));
        }
    }

    // "Utils for All" takes the status-removal date from its date edit, at most ten days back.
    void utilsForAllDate()
    {
        TfrFidUtilsForAll w;
        w.show();
        const QDate today = QDate::currentDate();
        // The date edit starts at today.
        QCOMPARE(w.edOpDate()->date(), today);
        w.edOpDate()->setDate(today.addDays(-11));
        // Eleven days back is clamped to ten days back.
        QCOMPARE(w.edOpDate()->date(), today.addDays(-10));
        w.dmeFID()->setValue(F4);
        QVERIFY(w.runUtility(QStringLiteral("btRemoveBlockStatus")));
        // The latest REMOVE_BLOCK_STATUS journal row carries the date from the edit.
        QCOMPARE(fx->scalar(QStringLiteral("select top 1 DOC_DATE from FID_UTILS_LOG where PROC_NAME = 'REMOVE_BLOCK_STATUS' "
                                           "order by REC_ID desc"))
                     .toDateTime()
                     .date(),
                 today.addDays(-10));
        // This window has no form-4 button, so utilityButton returns nullptr.
        QVERIFY(w.utilityButton(QStringLiteral("btForma4")) == nullptr); // only its three buttons
    }

    // The accrual date window: a registered family, a confirmed FID, the first of a month.
    void changeAccrDate()
    {
        TfrChangeAccrDate w;
        showActive(&w);
        QCOMPARE(w.windowTitle(), QStringLiteral("Change AccrDate"));

        // Nothing entered: the FID message, nothing runs.
        QVERIFY(!w.btOkClick());
        QCOMPARE(rawShown(), QStringList{msg::EnterFid});

        // A family outside the register cannot be entered.
        DialogService::reset();
        // The unregistered FID is refused while typing, with the FID followed by
        // msg::FidNotFoundSuffix.
        typeTwice(w.dmeFID(), QStringLiteral("999999999991"));
        QCOMPARE(rawShown(), QStringList{QStringLiteral("999999999991") + msg::FidNotFoundSuffix});
        // The refused FID was not taken, so OK still asks for one.
        QVERIFY(!w.btOkClick());
        QCOMPARE(rawShown().last(), msg::EnterFid);

        // A registered family loads its date and comment; the 15th is refused, the 1st taken.
        DialogService::reset();
        // The register holds the comment legacy-encoded, written with fnUnicodeToGeo.
        fx->exec(QStringLiteral("UPDATE SOCIALS_PRN SET COMMENT = :C WHERE FID = :FID"),
                 {makeParam(QStringLiteral("C"), fnUnicodeToGeo(QStringLiteral("ძველი"))), makeParam(QStringLiteral("FID"), F3)});
        // Typing a registered FID loads its accrual date and the comment decoded to Unicode, with
        // nothing shown.
        typeTwice(w.dmeFID(), F3);
        QVERIFY(DialogService::shown().isEmpty());
        QCOMPARE(w.edAccrDate()->date(),
                 fx->scalar(QStringLiteral("select ACCR_DATE from SOCIALS_PRN where FID = :FID"), {makeParam(QStringLiteral("FID"), F3)})
                     .toDateTime()
                     .date());
        QCOMPARE(w.edComment()->text(), QStringLiteral("ძველი"));
        // The 15th is refused with msg::DateError; the 1st of the same month is accepted.
        w.edAccrDate()->setDate(QDate(2027, 2, 15));
        QVERIFY(!w.btOkClick());
        QCOMPARE(rawShown(), QStringList{msg::DateError});
        w.edAccrDate()->setDate(QDate(2027, 2, 1));
        w.edComment()->setText(QStringLiteral("ბრძანება N 5's"));
        QVERIFY(w.btOkClick());
        // Joins the register row with its SOCIAL_PRC row, whose accrual date must change too.
        const ResultSet rs = fx->open(QStringLiteral("select P.ACCR_DATE, P.COMMENT, C.ACCR_DATE from SOCIALS_PRN P "
                                                     "left outer join SOCIAL_PRC C on C.FID = P.FID where P.FID = :FID"),
                                      {makeParam(QStringLiteral("FID"), F3)});
        QCOMPARE(rs.rows.size(), 1);
        QCOMPARE(rs.rows[0][0].toDateTime().date(), QDate(2027, 2, 1));
        // The register's comment stays legacy-encoded, like the one loaded.
        QCOMPARE(rs.rows[0][1].toString(), fnUnicodeToGeo(QStringLiteral("ბრძანება N 5's")));
        QCOMPARE(rs.rows[0][2].toDateTime().date(), QDate(2027, 2, 1));
        QVERIFY(w.isVisible()); // stays open for the next family

        // The family entered again shows the comment as it was written.
        w.edComment()->clear();
        typeTwice(w.dmeFID(), F3);
        QCOMPARE(w.edComment()->text(), QStringLiteral("ბრძანება N 5's"));
        QCOMPARE(w.edAccrDate()->date(), QDate(2027, 2, 1));
    }

    // The main menu's commands open these windows (their rights are the shell's).
    void commandsOpenTheirWindows_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("modal");
        QTest::newRow("Utils") << "acFIDUtils" << "zvk::TfrFidUtils" << true;
        QTest::newRow("Utils for All") << "acUtilsForAll" << "zvk::TfrFidUtilsForAll" << true;
        QTest::newRow("accrual date") << "acChangeAccrDate" << "zvk::TfrChangeAccrDate" << true;
        QTest::newRow("applications to delete") << "acListApp2ForDeletes" << "zvk::TfrListApp2ForDeletes" << false;
        QTest::newRow("FIDs to delete") << "acListChasadziriFIDebi" << "zvk::TfrListChasadziriFIDebi" << false;
        QTest::newRow("control data") << "acListDataForControl" << "zvk::TfrListDataForControl" << false;
    }
    void commandsOpenTheirWindows()
    {
        QFETCH(QString, action);
        QFETCH(QString, window);
        QFETCH(bool, modal);
        // An action missing from the map gives an empty factory, which fails the check below.
        const shell::WindowFactory factory = shell::windowFactories().value(action);
        QVERIFY(factory);
        QString opened;
        // Modal windows run through DialogService, so their class is caught by the handler.
        if (modal)
            DialogService::pushDialogHandler([&](QDialog *d) { opened = QString::fromLatin1(d->metaObject()->className()); });
        std::unique_ptr<QWidget> w(factory(nullptr));
        // A non-modal window is the returned widget itself.
        if (!modal)
            opened = QString::fromLatin1(w->metaObject()->className());
        // Class names include the zvk namespace.
        QCOMPARE(opened, window);
    }

private:
    // The value the FID input reports once emptied.
    static QString kEmptyFIDText() { return QStringLiteral("000000000000"); }
};

QTEST_MAIN(TstFidUtils)
#include "tst_fidutils.moc"
