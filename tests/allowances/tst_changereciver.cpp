// Requests to change the receiver of a family's allowance against the real application server
// with the demo data: the checks of the family and of both receivers, the save rules, a
// request recorded through the list and edited, no delete offered, and a refused write that
// keeps the input.

#include "ChangeReciverLogic.h"
#include "ClientDataSet.h"
#include "DisablesLogic.h"
#include "SuspensionFixture.h"
#include "utAddEditChangeReciver.h"
#include "utListChangeReciver.h"

#include <QTableView>

using namespace zvk;
using namespace zvk::test;
using namespace zvk::allowances;

namespace {

// Makes the protected currentValue public, so tests can read fields of the list's current row.
class OpenList : public TfrListChangeReciver {
public:
    using TfrListChangeReciver::currentValue;
};

using Editor = TfrAddEditChangeReciver;

/// Types two different entries: "Double Error!!!" empties them, the confirmed value stays.
void typeMismatch(TDoubleMaskEdit *dme)
{
    // Types "1" into the first edit and "2" into the second, each followed by Tab, so the second
    // Tab confirms two entries that differ.
    for (QLineEdit *e : {dme->firstEdit(), dme->secondEdit()}) {
        e->setFocus(Qt::TabFocusReason);
        e->setCursorPosition(0);
        QTest::keyClicks(e, e == dme->firstEdit() ? QStringLiteral("1") : QStringLiteral("2"));
        QTest::keyClick(e, Qt::Key_Tab);
    }
}

} // namespace

// init logs in as WORKER before each test, and tests that need another role switch with loginAs.
// Rows added by the tests stay in the table, which is why the tests compare row counts with a
// count taken beforehand.
class TstChangeReciver : public QObject {
    Q_OBJECT

    std::unique_ptr<ServerFixture> fx;
    DemoUserInfo power, worker, super4;
    QString receiver, member; // of the assigned family

    // Returns the PID from the detail row with the lowest ITEM_NO among the family's rows with the
    // given MAIN_PERSON. A value of 1 gives the receiver, 0 gives another member.
    QString personOf(const QString &fid, int mainPerson)
    {
        return fx->scalar(QStringLiteral("select top 1 DD.PID from SOCIAL_PRC D inner join SOCIAL_PRC_DETAILS DD "
                                         "on D.REC_ID = DD.REC_ID where D.FID = :F and DD.MAIN_PERSON = :M order by DD.ITEM_NO"),
                          {makeParam("F", fid), makeParam("M", mainPerson)}).toString();
    }
    // Returns the Assigned family's requests ordered by REC_ID, so rows.last() is the newest;
    // column 3 is OWNER and column 4 is REC_ID.
    ResultSet requests()
    {
        return fx->open(QStringLiteral("select FID, PID_OLD, PID_NEW, OWNER, REC_ID from CHANGE_MONEY_RECIVER where FID = :F order by REC_ID"),
                        {makeParam("F", fam::Assigned)});
    }

private slots:
    void initTestCase()
    {
        // Set before the fixture and any window exist, so every box shown afterwards is recorded
        // and can be read through DialogService::shown.
        DialogService::setScripted(true);
        fx = std::make_unique<ServerFixture>();
        QVERIFY2(fx->ok(), qPrintable(fx->error()));
        power = demoUserNamed(*fx, QStringLiteral("POWER91"));
        worker = demoUserNamed(*fx, QStringLiteral("WORKER"));
        super4 = demoUserNamed(*fx, QStringLiteral("SUPER4"));
        // A zero id fails the test at once.
        QVERIFY(power.id && worker.id && super4.id);
        QVERIFY(fx->loginAs(power)); // the arranging client is the privileged user's
        receiver = personOf(fam::Assigned, 1);
        member = personOf(fam::Assigned, 0);
        // Each PID has 11 characters; the tests type them whole into the double-entry edits.
        QCOMPARE(receiver.size(), 11);
        QCOMPARE(member.size(), 11);
    }

    void init()
    {
        // Clears the recorded messages, so rawShown in each test sees only that test's boxes.
        DialogService::reset();
        QVERIFY(fx->loginAs(worker));
    }

    // Each check with its message; the edit at fault is emptied and keeps the focus.
    void checks_data()
    {
        QTest::addColumn<QString>("fid");
        QTest::addColumn<QString>("pidOld");
        QTest::addColumn<QString>("pidNew");
        QTest::addColumn<QStringList>("shown");
        // The "emptied" column is an index into the edits array in checks, or -1 when no edit is
        // emptied.
        QTest::addColumn<int>("emptied"); // 0 FID, 1 old, 2 new, -1 none
        QTest::newRow("family without assignment") << fam::NotAssigned << "" << "" << QStringList{msg::FamilyNotFound} << 0;
        QTest::newRow("unknown family") << fam::Unknown << "" << "" << QStringList{msg::FamilyNotFound} << 0;
        QTest::newRow("old receiver not the main person") << fam::Assigned << "MEMBER" << "" << QStringList{msg::WrongPid} << 1;
        QTest::newRow("current receiver named as the new one") << fam::Assigned << "RECEIVER" << "RECEIVER" << QStringList{msg::WrongPid} << 2;
        QTest::newRow("new receiver of another family") << fam::Assigned << "RECEIVER" << "OTHER" << QStringList{msg::WrongPid} << 2;
        QTest::newRow("all right") << fam::Assigned << "RECEIVER" << "MEMBER" << QStringList{} << -1;
    }
    void checks()
    {
        QFETCH(QString, fid);
        QFETCH(QString, pidOld);
        QFETCH(QString, pidNew);
        QFETCH(QStringList, shown);
        QFETCH(int, emptied);
        // Replaces the placeholders with real PIDs; OTHER is the receiver of the Paused family,
        // and any other text, such as an empty value, passes through unchanged.
        const auto person = [&](const QString &p) {
            return p == u"RECEIVER" ? receiver : p == u"MEMBER" ? member : p == u"OTHER" ? personOf(fam::Paused, 1) : p;
        };
        showEditor<Editor>(fmAdd, -1, [&](Editor *ed) {
            TDoubleMaskEdit *edits[3] = {ed->dmeFID(), ed->dmePID_OLD(), ed->dmePID_New()};
            const QString values[3] = {fid, person(pidOld), person(pidNew)};
            // Empty values are not typed, so the family rows confirm only the FID.
            for (int i = 0; i < 3; ++i)
                if (!values[i].isEmpty())
                    typeTwice(edits[i], values[i]);
            QCOMPARE(rawShown(), shown);
            for (int i = 0; i < 3; ++i) {
                if (values[i].isEmpty())
                    continue;
                // The empty value expected depends on the field: kEmptyFID for the family and
                // kEmptyPID for both persons.
                const QString blank = i == 0 ? kEmptyFID : kEmptyPID;
                QCOMPARE(edits[i]->value(), i == emptied ? blank : values[i]);
            }
            if (emptied >= 0)
                QCOMPARE(QApplication::focusWidget(), edits[emptied]->firstEdit());
        });
    }

    // Receivers checked against one family do not stay when another family's FID is confirmed
    // (the request would name persons of another family).
    void receiversFollowTheFamily_data()
    {
        QTest::addColumn<QString>("secondFid");
        QTest::addColumn<bool>("kept");
        QTest::newRow("the same family again") << fam::Assigned << true;
        QTest::newRow("another family") << fam::Paused << false;
    }
    void receiversFollowTheFamily()
    {
        QFETCH(QString, secondFid);
        QFETCH(bool, kept);
        const int before = requests().rows.size();
        showEditor<Editor>(fmAdd, -1, [&](Editor *ed) {
            typeTwice(ed->dmeFID(), fam::Assigned);
            typeTwice(ed->dmePID_OLD(), receiver);
            typeTwice(ed->dmePID_New(), member);
            // Confirming the FID again keeps both receivers for the same family and empties them
            // for another family.
            typeTwice(ed->dmeFID(), secondFid);
            QCOMPARE(rawShown(), QStringList{});
            QCOMPARE(ed->dmePID_OLD()->value(), kept ? receiver : kEmptyPID);
            QCOMPARE(ed->dmePID_New()->value(), kept ? member : kEmptyPID);
            ed->btOk()->click();
            // With the receivers kept, OK saves and closes the editor. Otherwise the editor stays
            // open showing EnterPid and nothing is written.
            QCOMPARE(ed->isVisible(), !kept);
            QCOMPARE(rawShown(), kept ? QStringList{} : QStringList{msg::EnterPid});
            // Cancel is clicked only while the editor is still open, so the handler always returns
            // with the dialog closed.
            if (ed->isVisible())
                ed->btCancel()->click();
        });
        // Exactly one row is added when the receivers are kept, and none otherwise.
        QCOMPARE(requests().rows.size(), before + (kept ? 1 : 0));
    }

    // The receivers of a loaded request stay while its own family is confirmed again.
    void editKeepsTheReceiversOfItsFamily()
    {
        // The request is inserted directly with WORKER as owner and then opened for editing as
        // SUPER4.
        fx->exec(QStringLiteral("INSERT INTO CHANGE_MONEY_RECIVER (FID, PID_OLD, PID_NEW, OWNER) VALUES (:F, :O, :N, :U)"),
                 {makeParam("F", fam::Assigned), makeParam("O", receiver), makeParam("N", member), makeParam("U", worker.id)});
        const int recId = requests().rows.last()[4].toInt();
        QVERIFY(fx->loginAs(super4));
        showEditor<Editor>(fmEdit, recId, [&](Editor *ed) {
            typeTwice(ed->dmeFID(), fam::Assigned);
            QCOMPARE(ed->dmePID_OLD()->value(), receiver);
            QCOMPARE(ed->dmePID_New()->value(), member);
            typeTwice(ed->dmeFID(), fam::Paused);
            QCOMPARE(ed->dmePID_OLD()->value(), kEmptyPID);
            QCOMPARE(ed->dmePID_New()->value(), kEmptyPID);
            ed->btCancel()->click();
        });
    }

    // A mismatch empties the entries of a value confirmed before; the save does not take the
    // old value behind them.
    void emptiedEntriesAreNotSaved_data()
    {
        QTest::addColumn<int>("input"); // 0 FID, 1 current receiver, 2 new receiver
        QTest::addColumn<QString>("message");
        QTest::newRow("FID") << 0 << msg::EnterFid;
        QTest::newRow("current receiver") << 1 << msg::EnterPid;
        QTest::newRow("new receiver") << 2 << msg::EnterPid;
    }
    void emptiedEntriesAreNotSaved()
    {
        QFETCH(int, input);
        QFETCH(QString, message);
        const int before = requests().rows.size();
        showEditor<Editor>(fmAdd, -1, [&](Editor *ed) {
            TDoubleMaskEdit *edits[3] = {ed->dmeFID(), ed->dmePID_OLD(), ed->dmePID_New()};
            typeTwice(edits[0], fam::Assigned);
            typeTwice(edits[1], receiver);
            typeTwice(edits[2], member);
            // The mismatch comes after all three inputs were confirmed; only "Double Error!!!" may
            // appear, and then OK must refuse with the message for that input.
            typeMismatch(edits[input]);
            QCOMPARE(rawShown(), QStringList{QStringLiteral("Double Error!!!")});
            ed->btOk()->click();
            QVERIFY(ed->isVisible());
            QCOMPARE(rawShown().last(), message);
            ed->btCancel()->click();
        });
        QCOMPARE(requests().rows.size(), before);
    }

    void saveRules_data()
    {
        QTest::addColumn<QString>("fid");
        QTest::addColumn<QString>("pidOld");
        QTest::addColumn<QString>("pidNew");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("focus");
        QTest::newRow("nothing") << "" << "" << "" << msg::EnterFid << 0;
        QTest::newRow("no old receiver") << fam::Assigned << "00000000000" << "01001000002" << msg::EnterPid << 1;
        QTest::newRow("no new receiver") << fam::Assigned << "01001000001" << "" << msg::EnterPid << 2;
    }
    void saveRules()
    {
        QFETCH(QString, fid);
        QFETCH(QString, pidOld);
        QFETCH(QString, pidNew);
        QFETCH(QString, message);
        QFETCH(int, focus);
        showEditor<Editor>(fmAdd, -1, [&](Editor *ed) {
            TDoubleMaskEdit *edits[3] = {ed->dmeFID(), ed->dmePID_OLD(), ed->dmePID_New()};
            // The values are set directly instead of typed, so the log must hold only the message
            // from the save.
            edits[0]->setValue(fid);
            edits[1]->setValue(pidOld);
            edits[2]->setValue(pidNew);
            ed->btOk()->click();
            QCOMPARE(rawShown(), QStringList{message});
            QVERIFY(ed->isVisible());
            // The focus may be in either edit of the input at fault, so the check uses
            // isAncestorOf.
            QVERIFY(edits[focus]->isAncestorOf(QApplication::focusWidget()));
        });
    }

    // A case worker records a request through the list; a supervisor edits it and becomes its
    // owner; nobody is offered a delete.
    void recordAndEdit()
    {
        OpenList w;
        w.FormCreate();
        QCOMPARE(w.windowTitle(), QStringLiteral("Change Reciver List"));
        const int before = requests().rows.size();
        // addThroughList pushes the handler before clicking Add, so the handler runs inside the
        // editor that Add opens.
        addThroughList<Editor>(w, [&](Editor *ed) {
            typeTwice(ed->dmeFID(), fam::Assigned);
            typeTwice(ed->dmePID_OLD(), receiver);
            typeTwice(ed->dmePID_New(), member);
            ed->btOk()->click();
            QVERIFY(!ed->isVisible());
        });
        ResultSet rs = requests();
        QCOMPARE(rs.rows.size(), before + 1);
        const auto &row = rs.rows.last();
        QCOMPARE(row[1].toString(), receiver);
        QCOMPARE(row[2].toString(), member);
        // The owner of the saved row is the user who was logged in, WORKER.
        QCOMPARE(row[3].toInt(), worker.id);
        const int recId = row[4].toInt();
        // Locate makes the new row current, so currentValue reads that row's writer name.
        QVERIFY(w.cdsListFilteredData->Locate(QStringLiteral("REC_ID"), recId));
        QCOMPARE(w.currentValue(QStringLiteral("USER_NAME")).toString(), worker.name);

        QVERIFY(fx->loginAs(super4));
        showEditor<Editor>(fmEdit, recId, [&](Editor *ed) {
            QCOMPARE(ed->dmeFID()->value(), fam::Assigned);
            QCOMPARE(ed->dmePID_OLD()->value(), receiver);
            QCOMPARE(ed->dmePID_New()->value(), member);
            ed->btOk()->click();
            QVERIFY(!ed->isVisible());
        });
        rs = requests();
        // Saving the edit makes the editing user, SUPER4, the owner.
        QCOMPARE(rs.rows.last()[3].toInt(), super4.id);
    }

    // Without a FID the list shows the requests written by users of the checked regions,
    // whatever the family's region.
    void regionIsTheWriters()
    {
        // Returns the first FID whose REGION_ID lies in [region*100, region*100+100); for region 3
        // that is 300 up to 399.
        const auto familyOfRegion = [&](int region) {
            return fx->scalar(QStringLiteral("select top 1 FID from SOCIAL_PRC where REGION_ID >= :L and REGION_ID < :H order by FID"),
                              {makeParam("L", region * 100), makeParam("H", region * 100 + 100)}).toString();
        };
        const QString ownRegionFamily = familyOfRegion(worker.region), otherRegionFamily = familyOfRegion(power.region);
        QVERIFY(!ownRegionFamily.isEmpty() && !otherRegionFamily.isEmpty());
        QVERIFY(worker.region != power.region);
        const auto add = [&](const QString &fid, const QString &marker, int owner) {
            fx->exec(QStringLiteral("INSERT INTO CHANGE_MONEY_RECIVER (FID, PID_OLD, PID_NEW, OWNER) VALUES (:F, :O, :N, :U)"),
                     {makeParam("F", fid), makeParam("O", marker), makeParam("N", member), makeParam("U", owner)});
        };
        // The PID_OLD values serve as markers that tell the two inserted rows apart in the list.
        add(ownRegionFamily, QStringLiteral("99999999901"), power.id);    // the family is the worker's region's
        add(otherRegionFamily, QStringLiteral("99999999902"), worker.id); // written in the worker's region
        OpenList w;
        w.FormCreate();
        QStringList markers;
        const int col = w.cdsListFilteredData->fieldIndex(QStringLiteral("PID_OLD"));
        QVERIFY(col >= 0);
        for (int r = 0; r < w.cdsListFilteredData->RecordCount(); ++r)
            markers << w.cdsListFilteredData->value(r, col).toString();
        // The list filters by the writer's region: the family in the worker's region written by
        // POWER91 is absent, and the worker's row for another region's family is present.
        QVERIFY(!markers.contains(QStringLiteral("99999999901")));
        QVERIFY(markers.contains(QStringLiteral("99999999902")));
        // Removes both marker rows so that later tests do not see them.
        fx->exec(QStringLiteral("DELETE FROM CHANGE_MONEY_RECIVER WHERE PID_OLD IN ('99999999901', '99999999902')"));
    }

    void noDeleteOffered_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("edit");
        QTest::newRow("case worker") << "WORKER" << false;
        QTest::newRow("privileged supervisor") << "POWER91" << true;
    }
    void noDeleteOffered()
    {
        QFETCH(QString, user);
        QFETCH(bool, edit);
        QVERIFY(fx->loginAs(demoUserNamed(*fx, user)));
        OpenList w;
        w.FormCreate();
        // The screenshot is taken once, for the POWER91 row only.
        if (user == u"POWER91")
            screenshotIfAsked(w, QStringLiteral("screenshot-change-receiver.png"));
        w.edFID1()->setText(QStringLiteral("100000000001")); // the demo's request of today
        w.btFindClick();
        QVERIFY(w.cdsListFilteredData->RecordCount() >= 1);
        QVERIFY(w.btDelete()->isHidden());
        QVERIFY(!w.btDelete()->isEnabled());
        QCOMPARE(!w.btEdit()->isHidden(), edit);
        w.btDeleteClick(); // nothing to run: no confirmation, no error
        QVERIFY(rawShown().isEmpty());
    }

    void refusedWriteKeepsTheInput()
    {
        const int before = requests().rows.size();
        showEditor<Editor>(fmAdd, -1, [&](Editor *ed) {
            ed->dmeFID()->setValue(fam::Assigned);
            ed->dmePID_OLD()->setValue(receiver);
            ed->dmePID_New()->setValue(member);
            // With the server unreachable, the save is recorded as an error and the editor keeps
            // all three values.
            withServerDown([&] { ed->btNext()->click(); });
            QCOMPARE(DialogService::shown().last().kind, DialogService::Kind::Error);
            QVERIFY(ed->isVisible());
            QCOMPARE(ed->dmeFID()->value(), fam::Assigned);
            QCOMPARE(ed->dmePID_OLD()->value(), receiver);
            QCOMPARE(ed->dmePID_New()->value(), member);
            ed->btNext()->click();
            // With the server reachable again, the same click saves and empties the FID, so
            // exactly one row is added.
            QCOMPARE(ed->dmeFID()->value(), kEmptyFID); // saved: emptied for the next family
            ed->btCancel()->click();
        });
        QCOMPARE(requests().rows.size(), before + 1);
    }
};

// QTEST_MAIN creates the application object that the widgets need. The .moc include is required
// because the test class is declared in this .cpp file.
QTEST_MAIN(TstChangeReciver)
#include "tst_changereciver.moc"
