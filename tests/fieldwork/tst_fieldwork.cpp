// Field work against the real application server: the monitoring-result editor's checks in
// their order (messages and focus), serial entry with Next, the family-data copy, corrections
// that move a row to another family, the differences of its twins (written acts, visit forms),
// authorisation through the server procedures, the local agent register (add, "^^" edit,
// mismatch colour, refused saves) and the agents' statistics for a date range.

#include "CheckTreeView.h"
#include "ClientDataSet.h"
#include "DialogService.h"
#include "DoubleMaskEdit.h"
#include "FieldWorkLogic.h"
#include "GeoText.h"
#include "Helpers.h"
#include "ListAuthorise.h"
#include "ServerFixture.h"
#include "utAddEditMonitoringisShedegi.h"
#include "utAddEditSocAgents.h"
#include "utAddEditSocialAgentCerilobitiAqti.h"
#include "utAddEditVisitForm.h"
#include "utListFormSocAgents.h"
#include "utListMonitoringisShedegi.h"
#include "utListSocialAgentCerilobitiAqtri.h"
#include "utListVisitForm.h"
#include "utSocAgentsSalaryListForm.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>

using namespace zvk;
using namespace zvk::test;
using namespace zvk::fieldwork;

// Registers FieldFormKind as a metatype so it can serve as a QTest data column and be read back
// with QFETCH.
Q_DECLARE_METATYPE(zvk::fieldwork::FieldFormKind)

namespace {

// Types the value in both edits of a double-entry input and tabs on (the confirmation).
void typeTwice(TDoubleMaskEdit *dme, const QString &value)
{
    // Each edit gets focus with the Tab reason and has its content selected, so the typed
    // characters replace the mask's zeros instead of adding to them; the final Tab leaves the
    // edit, and leaving the second edit is what triggers the comparison and the checks behind it.
    for (QLineEdit *e : {dme->firstEdit(), dme->secondEdit()}) {
        e->setFocus(Qt::TabFocusReason);
        e->selectAll();
        for (QChar c : value)
            QTest::keyClick(e, c.toLatin1());
        QTest::keyClick(e, Qt::Key_Tab);
    }
}

// Types two different entries into a double-entry input and tabs on ("Double Error!!!").
void typeMismatch(TDoubleMaskEdit *dme, const QString &first, const QString &second)
{
    for (QLineEdit *e : {dme->firstEdit(), dme->secondEdit()}) {
        e->setFocus(Qt::TabFocusReason);
        e->selectAll();
        // The first edit gets the first string and the second edit the second, so the two entries
        // disagree on purpose.
        for (QChar c : e == dme->firstEdit() ? first : second)
            QTest::keyClick(e, c.toLatin1());
        QTest::keyClick(e, Qt::Key_Tab);
    }
}

// Collects the raw texts of the dialogs DialogService recorded since its last reset, in the order
// shown, so a test can compare the whole sequence at once.
QStringList rawShown()
{
    QStringList out;
    for (const auto &s : DialogService::shown())
        out << s.rawText;
    return out;
}

// Picks the editor type for a form kind; Monitoring leaves the switch and falls through to the
// base editor, which is also what any other value gets.
std::unique_ptr<TfrAddEditMonitoringisShedegi> makeEditor(FieldFormKind kind)
{
    switch (kind) {
    case FieldFormKind::WrittenAct: return std::make_unique<TfrAddEditSocialAgentCerilobitiAqti>();
    case FieldFormKind::VisitForm: return std::make_unique<TfrAddEditVisitForm>();
    case FieldFormKind::Monitoring: break;
    }
    return std::make_unique<TfrAddEditMonitoringisShedegi>();
}

// Same mapping for the list forms: the written-act and visit-form lists are twins of the
// monitoring list.
std::unique_ptr<TfrListMonitoringisShedegi> makeList(FieldFormKind kind)
{
    switch (kind) {
    case FieldFormKind::WrittenAct: return std::make_unique<TfrListSocialAgentCerilobitiAqtri>();
    case FieldFormKind::VisitForm: return std::make_unique<TfrListVisitForm>();
    case FieldFormKind::Monitoring: break;
    }
    return std::make_unique<TfrListMonitoringisShedegi>();
}

// Reads the background colour that the filtered data model reports for a cell; an invalid QColor
// means no colour was set, which the tests use for "not coloured".
QColor cellColour(TfrListForm &list, int row, const QString &field)
{
    const QModelIndex i = list.dsListFilteredData->index(row, list.dsListFilteredData->columnOf(field));
    return list.dsListFilteredData->data(i, Qt::BackgroundRole).value<QColor>();
}

/// With ZVK_SCREENSHOT_DIR set, writes the window's picture there (documentation pictures).
void screenshotIfAsked(QWidget &w, const QString &fileName)
{
    // Without the environment variable this does nothing, so ordinary runs write no files.
    const QString dir = qEnvironmentVariable("ZVK_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        QVERIFY(w.grab().save(dir + QLatin1Char('/') + fileName));
}

// Waits until the window is really active, because focus checks and simulated key clicks only take
// effect on an active window; a QVERIFY failure here returns from this helper only, but the
// failure is still recorded.
void showActive(QWidget *w)
{
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
}

// Agent 9701 with contract REC_ID 97001 is inserted in initTestCase; the code is typed into
// edSACode and the id is chosen in cbSAgent.
const QString kAgentCode = QStringLiteral("9701");
const int kAgentId = 97001;
// Family inserted in initTestCase with current data and one member but no declaration.
const QString kNoDeclFid = QStringLiteral("777000000001");

} // namespace

// Runs against the real server through ServerFixture; initTestCase seeds families and agents
// shared by all slots, and init clears the dialog log and logs in as the privileged user before
// every slot.
class TstFieldWork : public QObject {
    Q_OBJECT

    std::unique_ptr<ServerFixture> fx;
    // Demo users by role, found by name in initTestCase, which requires all three ids to be
    // nonzero.
    DemoUserInfo power, supervisor, worker;
    // The first two seeded families by FID and the first member (by ITEM_NO) of each.
    QString fidA, fidB, memberA, memberB;
    // District of family A and the declaration REC_IDs of both families, which saved records must
    // refer to.
    int districtA = 0, declA = 0, declB = 0;

    // Case-insensitive match on the demo user's name.
    DemoUserInfo user(const QString &name)
    {
        return fx->server.demoUser([&](const DemoUserInfo &u) { return u.name.compare(name, Qt::CaseInsensitive) == 0; });
    }
    /// A visit form of family A entered by the case worker, in the given state; its REC_ID.
    int insertVisitFormOfA(int state)
    {
        fx->exec(QStringLiteral("INSERT INTO SOCIAL_AGENT_VISIT_FORM (FID, OP_DATE, REGION_ID, LAST_DECL_REC_ID, FAMILY_OWNER, "
                                "SACODE, HEAD_OF_DEPARTAMENT, OWNER, STATE) VALUES (:F, :D, :R, :L, :P, :A, N'თამარი', :O, :S)"),
                 {makeParam(QStringLiteral("F"), fidA), makeParam(QStringLiteral("D"), QDate(2020, 5, 4)),
                  makeParam(QStringLiteral("R"), districtA), makeParam(QStringLiteral("L"), declA),
                  makeParam(QStringLiteral("P"), memberA), makeParam(QStringLiteral("A"), kAgentId),
                  makeParam(QStringLiteral("O"), worker.id), makeParam(QStringLiteral("S"), state)});
        return fx->scalar(QStringLiteral("select MAX(REC_ID) from SOCIAL_AGENT_VISIT_FORM")).toInt();
    }

    // Table and condition are pasted straight into the SQL text, so callers pass only fixed
    // fragments; the default "1=1" counts every row.
    int count(const QString &table, const QString &where = QStringLiteral("1=1"))
    {
        return fx->scalar(QStringLiteral("select count(*) from %1 where %2").arg(table, where)).toInt();
    }

    /// Fills an editor as a user would: FID and member typed twice, agent code and choice,
    /// reason and comment (reason -1: none).
    void fillEntry(TfrAddEditMonitoringisShedegi &ed, const QString &fid, const QString &pid, int reason,
                   const QString &comment)
    {
        typeTwice(ed.dmeFID(), fid);
        typeTwice(ed.dmePID(), pid);
        ed.edSACode()->setText(kAgentCode);
        ed.edSACodeExit();
        comboSelectId(ed.cbSAgent(), kAgentId);
        ed.setReasonIndex(reason);
        ed.edComment()->setText(comment);
    }

private slots:
    void initTestCase()
    {
        // Scripted dialogs are switched on before the fixture starts, so no real modal box can
        // block the run.
        DialogService::setScripted(true);
        fx = std::make_unique<ServerFixture>();
        QVERIFY2(fx->ok(), qPrintable(fx->error()));
        power = user(QStringLiteral("POWER91"));
        supervisor = user(QStringLiteral("SUPER4"));
        worker = user(QStringLiteral("WORKER"));
        QVERIFY(power.id && supervisor.id && worker.id);
        QVERIFY(fx->loginAs(power));

        // Two demo families with current data, a declaration and members.
        const ResultSet fams = fx->open(QStringLiteral(
            "select TOP 2 F.FID, F.REGION_ID, V.REC_ID from FAMILY_DATA F inner join vw_DEC_V1_AND_V2 V on V.FID = F.FID "
            "where F.REGION_ID > 100 order by F.FID"));
        // Both families are needed: A for entries and B for moving a record to another family.
        QCOMPARE(fams.rows.size(), 2);
        fidA = fams.rows[0][0].toString();
        districtA = fams.rows[0][1].toInt();
        declA = fams.rows[0][2].toInt();
        fidB = fams.rows[1][0].toString();
        declB = fams.rows[1][2].toInt();
        memberA = fx->scalar(QStringLiteral("select TOP 1 PASS_ID from FAMILY_DATA_PERSONS where FID = :F order by ITEM_NO"),
                             {makeParam(QStringLiteral("F"), fidA)}).toString();
        memberB = fx->scalar(QStringLiteral("select TOP 1 PASS_ID from FAMILY_DATA_PERSONS where FID = :F order by ITEM_NO"),
                             {makeParam(QStringLiteral("F"), fidB)}).toString();
        // A member number has 11 characters, one fewer than a FID; the empty PID mask below is
        // eleven zeros and the empty FID mask twelve.
        QCOMPARE(memberA.size(), 11);
        // A family in the current data without any declaration.
        fx->exec(QStringLiteral("INSERT INTO FAMILY_DATA (FID, REGION_ID, ZIP_CODE, FULL_ADDRESS, FAMILY_SCORE) "
                                "VALUES (:F, :R, '0101', 'ÈÁÉËÉÓÉ', 1000)"),
                 {makeParam(QStringLiteral("F"), kNoDeclFid), makeParam(QStringLiteral("R"), districtA)});
        // The member of the family without a declaration; the "N" rows of the editor data type
        // this number.
        fx->exec(QStringLiteral("INSERT INTO FAMILY_DATA_PERSONS (FID, ITEM_NO, PASS_ID) VALUES (:F, 1, '77700000001')"),
                 {makeParam(QStringLiteral("F"), kNoDeclFid)});
        // Agents: 9701 runs; 9702 runs twice (two contracts at once); 9703 ended; 9704 runs
        // without a local row; 9705 runs, local name differs from the contract's.
        fx->exec(QStringLiteral(
            "INSERT INTO SOCIAL_AGENTS (REC_ID, SACODE, FULL_NAME, CONTRACT_START_DATE, CONTRACT_END_DATE) VALUES "
            "(97001, '9701', N'ნანა ტესტური', '2015-01-01', NULL), (97002, '9702', N'გია ორმაგი', '2015-01-01', NULL), "
            "(97012, '9702', N'გია ორმაგი', '2016-01-01', NULL), (97003, '9703', N'ძველი აგენტი', '2010-01-01', '2012-01-01'), "
            "(97004, '9704', N'ახალი აგენტი', '2015-01-01', NULL), (97005, '9705', N'ლია სწორი', '2015-01-01', NULL)"));
        // The local register holds 9702, 9703 and 9705; 9701 and 9704 are left out, so 9704 can
        // still be added while 9702 and 9703 count as taken; 9705's local name differs from its
        // contract name.
        fx->exec(QStringLiteral(
            "INSERT INTO SOCIAL_AGENTS_VURT (REC_ID, FULL_NAME, RAION, SACODE, STATUS) VALUES "
            "(97002, N'გია ორმაგი', 'ÂÏÒÉ', '9702', 1), (97003, N'ძველი აგენტი', 'ÂÏÒÉ', '9703', 1), "
            "(97005, N'ლია ძველი', 'ÂÏÒÉ', '9705', 1)"));
    }

    // Some slots log in as other users, so the privileged login is restored before each one.
    void init()
    {
        DialogService::reset();
        QVERIFY(fx->loginAs(power));
    }

    // ---------------------------------------------------------------- editor

    void editorChecksInOrder_data()
    {
        QTest::addColumn<FieldFormKind>("kind");
        QTest::addColumn<QString>("fid");
        QTest::addColumn<QString>("pid");
        QTest::addColumn<int>("reason");
        QTest::addColumn<QString>("comment");
        QTest::addColumn<bool>("agent");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        const auto M = FieldFormKind::Monitoring, A = FieldFormKind::WrittenAct, V = FieldFormKind::VisitForm;
        QTest::newRow("monitoring: no FID first") << M << "" << "" << -1 << "" << false << msg::EnterFid << "dmeFID";
        QTest::newRow("monitoring: no PID") << M << "A" << "" << -1 << "" << true << msg::EnterPid << "dmePID";
        QTest::newRow("monitoring: no reason") << M << "A" << "A" << -1 << "" << true << msg::StateReason << "rbReason0";
        // Reason index 1 without a comment fails, while the "no agent" row uses index 2 with no
        // comment and gets past the reason check, so in monitoring a comment is only required for
        // index 1.
        QTest::newRow("monitoring: 02 needs a comment") << M << "A" << "A" << 1 << "" << true << msg::StateReason << "edComment";
        QTest::newRow("monitoring: no agent") << M << "A" << "A" << 2 << "" << false << msg::StateAgent << "edSACode";
        QTest::newRow("monitoring: family without declaration") << M << "N" << "N" << 0 << "" << true << msg::FidNotFound << "";
        // A comment of a single space counts as no comment.
        QTest::newRow("act: other needs a comment") << A << "A" << "A" << 1 << " " << true << msg::StateReason << "edComment";
        QTest::newRow("act: no reason") << A << "A" << "A" << -1 << "" << true << msg::StateReason << "rbReason0";
        // Visit forms ask for no reason, so after FID and member the next check is the agent.
        QTest::newRow("visit form: no reason asked") << V << "A" << "A" << -1 << "" << false << msg::StateAgent << "edSACode";
        QTest::newRow("visit form: no PID") << V << "A" << "" << -1 << "" << true << msg::EnterPid << "dmePID";
    }
    void editorChecksInOrder()
    {
        QFETCH(FieldFormKind, kind);
        QFETCH(QString, fid);
        QFETCH(QString, pid);
        QFETCH(int, reason);
        QFETCH(QString, comment);
        QFETCH(bool, agent);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        // Rows of the form's own table are counted before and after, to prove that a refused save
        // writes nothing.
        const QString table = fieldFormSpec(kind).table;
        const int before = count(table);
        auto ed = makeEditor(kind);
        // Add mode with no record id is set before showing the window.
        ed->fFormMode = fmAdd;
        ed->iRecId = -1;
        showActive(ed.get());
        const QString f = fid == u"A" ? fidA : fid == u"N" ? kNoDeclFid : QString();
        const QString p = pid == u"A" ? memberA : pid == u"N" ? QStringLiteral("77700000001") : QString();
        if (!f.isEmpty())
            typeTwice(ed->dmeFID(), f);
        if (!p.isEmpty())
            typeTwice(ed->dmePID(), p);
        if (agent) {
            ed->edSACode()->setText(kAgentCode);
            ed->edSACodeExit();
            QVERIFY(comboSelectId(ed->cbSAgent(), kAgentId));
        }
        ed->setReasonIndex(reason);
        ed->edComment()->setText(comment);
        // Typing can raise messages of its own, so the log is cleared and only what trySave shows
        // is compared.
        DialogService::reset();
        QVERIFY(!ed->trySave());
        QCOMPARE(rawShown(), QStringList{message});
        if (!focus.isEmpty()) {
            QWidget *w = QApplication::focusWidget();
            QVERIFY(w);
            // The focus may land on an inner child of the named widget, such as one edit of a
            // double-entry input or a radio button in the reason group, so the parent is accepted
            // too.
            const bool inside = w->objectName() == focus || (w->parentWidget() && w->parentWidget()->objectName() == focus);
            QVERIFY2(inside, qPrintable(w->objectName()));
        }
        // Nothing written, nothing cleared.
        QCOMPARE(count(table), before);
        // A refused save clears nothing: an untyped FID still holds the mask's twelve zeros and a
        // typed one keeps its value.
        QCOMPARE(ed->dmeFID()->value().trimmed(), f.isEmpty() ? QStringLiteral("000000000000") : f);
    }

    // Columns: window caption, number of reason buttons, whether the head's name can be edited,
    // the agent label as stored (compared after fnGeoToUnicode), whether Add is offered, whether
    // an authorise button exists, whether a supervisor may delete, and whether the member is
    // checked against the family.
    void twinsDiffer_data()
    {
        QTest::addColumn<FieldFormKind>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("reasons");
        QTest::addColumn<bool>("headEditable");
        QTest::addColumn<QString>("agentLabel");
        QTest::addColumn<bool>("offersAdd");
        QTest::addColumn<bool>("authorise");
        QTest::addColumn<bool>("supervisorDeletes");
        QTest::addColumn<bool>("checksMember");
        QTest::newRow("monitoring results") << FieldFormKind::Monitoring << "მონიტორინგის შედეგი" << 4 << false
                                            << "ÌÏÍÉÔÏÒÉ:" << true << true << true << false;
        QTest::newRow("written acts") << FieldFormKind::WrittenAct << "წერილობითი აქტები" << 2 << false
                                      << "ÓÏÝÉÀËÖÒÉ ÀÂÄÍÔÉ:" << true << true << true << true;
        QTest::newRow("visit forms") << FieldFormKind::VisitForm << "სოციალური აგენტის ვიზიტის ფორმების სია" << 0 << true
                                     << "ÓÏÝÉÀËÖÒÉ ÀÂÄÍÔÉ:" << false << false << false << true;
    }
    void twinsDiffer()
    {
        QFETCH(FieldFormKind, kind);
        QFETCH(QString, caption);
        QFETCH(int, reasons);
        QFETCH(bool, headEditable);
        QFETCH(QString, agentLabel);
        QFETCH(bool, offersAdd);
        QFETCH(bool, authorise);
        QFETCH(bool, supervisorDeletes);
        QFETCH(bool, checksMember);
        const QString table = fieldFormSpec(kind).table;
        // A row for family B in district A, owned by the case worker, so the supervisor's search
        // below finds at least one record.
        fx->exec(QStringLiteral("INSERT INTO %1 (FID, OP_DATE, REGION_ID, OWNER, STATE, SACODE) "
                                "VALUES (:F, :D, :R, :O, 0, :A)").arg(table),
                 {makeParam(QStringLiteral("F"), fidB), makeParam(QStringLiteral("D"), QDate::currentDate()),
                  makeParam(QStringLiteral("R"), districtA), makeParam(QStringLiteral("O"), worker.id),
                  makeParam(QStringLiteral("A"), kAgentId)});

        // A supervisor who is not privileged.
        QVERIFY(fx->loginAs(supervisor));
        // Buttons are set up in FormCreate for the user logged in at that moment.
        auto list = makeList(kind);
        list->FormCreate();
        QCOMPARE(list->windowTitle(), caption);
        QCOMPARE(!list->btAdd()->isHidden(), offersAdd);
        // btAutorize() is null for the kind that has no authorisation.
        QCOMPARE(list->btAutorize() != nullptr, authorise);
        list->edFID1()->setText(fidB);
        list->btFindClick();
        QVERIFY(list->cdsListFilteredData->RecordCount() >= 1);
        QVERIFY(!list->btEdit()->isHidden() && list->btEdit()->isEnabled());
        QVERIFY(!list->btDelete()->isHidden());
        QCOMPARE(list->btDelete()->isEnabled(), supervisorDeletes);
        // The owner's names come along, never the password digest.
        QVERIFY(list->cdsListFilteredData->fieldIndex(QStringLiteral("USER_NAME")) >= 0);
        QCOMPARE(list->cdsListFilteredData->fieldIndex(QStringLiteral("PSWHASH")), -1);

        auto ed = makeEditor(kind);
        // The label text is stored in the legacy encoding and converted for display, so the
        // expected text goes through the same conversion.
        QCOMPARE(ed->lbSACode()->text(), fnGeoToUnicode(agentLabel));
        QCOMPARE(ed->rgReason()->findChildren<QRadioButton *>().size(), reasons);
        // With no reasons, both the reason group and the comment are hidden.
        QCOMPARE(!ed->rgReason()->isHidden(), reasons > 0);
        QCOMPARE(!ed->edComment()->isHidden(), reasons > 0);
        QCOMPARE(ed->edUfrosi()->isEnabled(), headEditable);
        QVERIFY(ed->cbRegion()->count() >= 13);
        // Region names shown in Georgian letters either way (raw or converted on the server).
        QVERIFY(ed->cbRegion()->itemText(0).contains(QRegularExpression(QStringLiteral("[\\x{10D0}-\\x{10FF}]"))));

        // The receiving member: the twins check it against the family, monitoring does not.
        ed->dmeFID()->setValue(fidA);
        bool mustReturn = true;
        // Member B is not in family A: the twins refuse it and say so, while monitoring accepts it
        // silently.
        QCOMPARE(ed->dmePIDCheck(memberB, mustReturn), !checksMember);
        QCOMPARE(rawShown(), checksMember ? QStringList{msg::PidNotInFamily} : QStringList());
        QVERIFY(ed->dmePIDCheck(memberA, mustReturn));
        if (checksMember) {
            // While the user leaves through Cancel the focus is not pulled back.
            showActive(ed.get());
            ed->btCancel()->setFocus();
            QVERIFY(!ed->dmePIDCheck(memberB, mustReturn));
            QVERIFY(!mustReturn);
        }

        // A case worker sees no edit and no delete.
        QVERIFY(fx->loginAs(worker));
        auto workerList = makeList(kind);
        workerList->FormCreate();
        QVERIFY(workerList->btEdit()->isHidden() && workerList->btDelete()->isHidden());
    }

    // Whether the member stays when the FID changes: the twins clear it, monitoring keeps it.
    void memberFollowsTheFamily_data()
    {
        QTest::addColumn<FieldFormKind>("kind");
        QTest::addColumn<bool>("checksMember");
        QTest::newRow("written act: member of the family") << FieldFormKind::WrittenAct << true;
        QTest::newRow("monitoring: member not checked") << FieldFormKind::Monitoring << false;
    }
    void memberFollowsTheFamily()
    {
        QFETCH(FieldFormKind, kind);
        QFETCH(bool, checksMember);
        const QString table = fieldFormSpec(kind).table;
        const int before = count(table);
        auto ed = makeEditor(kind);
        ed->fFormMode = fmAdd;
        ed->iRecId = -1;
        showActive(ed.get());
        fillEntry(*ed, fidA, memberA, 0, QString());
        QVERIFY(rawShown().isEmpty());
        // The same family confirmed again keeps its member.
        typeTwice(ed->dmeFID(), fidA);
        // Confirming the same family again must not clear a member that was already checked.
        QCOMPARE(ed->dmePID()->value(), memberA);
        // Another family: a member checked against family A is not kept for family B.
        typeTwice(ed->dmeFID(), fidB);
        QCOMPARE(ed->dmeFID()->value(), fidB);
        // The checking kinds reset the member to eleven zeros; monitoring keeps member A even
        // under family B.
        QCOMPARE(ed->dmePID()->value(), checksMember ? QStringLiteral("00000000000") : memberA);
        if (!checksMember)
            return;
        // The cleared member makes the save fail with EnterPid, and nothing is written.
        QVERIFY(!ed->trySave());
        QCOMPARE(rawShown(), QStringList{msg::EnterPid});
        QCOMPARE(count(table), before);
        DialogService::reset();
        // Member A does not belong to family B, so retyping it is refused at once.
        typeTwice(ed->dmePID(), memberA);
        QCOMPARE(rawShown(), QStringList{msg::PidNotInFamily});
        DialogService::reset();
        typeTwice(ed->dmePID(), memberB);
        QVERIFY(rawShown().isEmpty());
        QVERIFY(ed->trySave());
        // The saved row carries family B and member B.
        QCOMPARE(count(table, QStringLiteral("FID = '%1' AND FAMILY_OWNER = '%2'").arg(fidB, memberB)) >= 1, true);
        QCOMPARE(count(table), before + 1);
    }

    // Two different entries after a confirmation empty the input but leave the number
    // confirmed before: the save does not take it.
    void mismatchAfterConfirmation_data()
    {
        QTest::addColumn<FieldFormKind>("kind");
        QTest::addColumn<bool>("family"); // which input gets the different entries
        QTest::addColumn<QString>("message");
        const auto M = FieldFormKind::Monitoring, V = FieldFormKind::VisitForm;
        QTest::newRow("monitoring: FID") << M << true << msg::EnterFid;
        QTest::newRow("monitoring: private number") << M << false << msg::EnterPid;
        QTest::newRow("visit form: private number") << V << false << msg::EnterPid;
    }
    void mismatchAfterConfirmation()
    {
        QFETCH(FieldFormKind, kind);
        QFETCH(bool, family);
        QFETCH(QString, message);
        const QString table = fieldFormSpec(kind).table;
        const int before = count(table);
        auto ed = makeEditor(kind);
        ed->fFormMode = fmAdd;
        ed->iRecId = -1;
        showActive(ed.get());
        // Reason 0 where the kind has reasons, -1 where it has none (visit forms), so the entry
        // passes every other check.
        fillEntry(*ed, fidA, memberA, fieldFormSpec(kind).reasons.isEmpty() ? -1 : 0, QStringLiteral("შენიშვნა"));
        QVERIFY(rawShown().isEmpty());
        TDoubleMaskEdit *dme = family ? ed->dmeFID() : ed->dmePID();
        if (family)
            typeMismatch(dme, QStringLiteral("100000000011"), QStringLiteral("100000000012"));
        else
            typeMismatch(dme, QStringLiteral("01001000011"), QStringLiteral("01001000012"));
        // The two different entries only raise the mismatch message; the save message comes later.
        QCOMPARE(rawShown(), QStringList{QStringLiteral("Double Error!!!")});
        DialogService::reset();
        // The mismatch empties the value, so the save reports the missing number even though a
        // number had been confirmed before.
        QVERIFY(!ed->trySave());
        QCOMPARE(rawShown(), QStringList{message});
        QCOMPARE(count(table), before);
        // The rest of the entry stays as typed.
        QCOMPARE(TDoubleMaskEdit::editText((family ? ed->dmePID() : ed->dmeFID())->firstEdit()).trimmed(),
                 family ? memberA : fidA);
        QCOMPARE(comboSelectedId(ed->cbSAgent()), kAgentId);
        QCOMPARE(ed->edComment()->text(), QStringLiteral("შენიშვნა"));
    }

    // Next saves the entry and readies the form for the next one; this slot runs as the case
    // worker so the saved rows are owned by that user.
    void serialEntryWithNext()
    {
        QVERIFY(fx->loginAs(worker)); // a case worker records results
        const int before = count(QStringLiteral("MONITORINGIS_SHEDEGI"));
        TfrAddEditMonitoringisShedegi ed;
        ed.fFormMode = fmAdd;
        ed.iRecId = -1;
        showActive(&ed);

        // A FID that FAMILY_DATA does not hold is refused silently.
        typeTwice(ed.dmeFID(), QStringLiteral("999999999990"));
        QVERIFY(rawShown().isEmpty());
        QCOMPARE(ed.dmeFID()->value(), QStringLiteral("000000000000"));
        QVERIFY(ed.dmeFID()->firstEdit()->hasFocus());

        // The family's data is copied read-only.
        const ResultSet fam = fx->open(QStringLiteral("select ZIP_CODE, FULL_ADDRESS, FAMILY_SCORE from FAMILY_DATA where FID = :F"),
                                       {makeParam(QStringLiteral("F"), fidA)});
        fillEntry(ed, fidA, memberA, 1, QStringLiteral("ოჯახი არ იმყოფებოდა"));
        QCOMPARE(TDoubleMaskEdit::editText(ed.edZipCode()), fam.rows[0][0].toString());
        QCOMPARE(ed.edAddress()->text(), fnGeoToUnicode(fam.rows[0][1].toString()));
        // The score is shown as the whole part of the stored number, e.g. 1234.7 becomes "1234"
        // through the qint64 conversion.
        QCOMPARE(ed.edScore()->text(), QString::number(qint64(fam.rows[0][2].toDouble())));
        QCOMPARE(comboSelectedId(ed.cbDistrict()), districtA);
        // The region is the district divided by 100 with integer division, e.g. district 101
        // belongs to region 1.
        QCOMPARE(comboSelectedId(ed.cbRegion()), districtA / 100);
        QVERIFY(!ed.isLastVisitDateEmpty());
        QVERIFY(!ed.cbDistrict()->isEnabled() && ed.edAddress()->isReadOnly());
        // An agent code that no agent has leaves the list empty.
        ed.edSACode()->setText(QStringLiteral("9999"));
        ed.edSACodeExit();
        QCOMPARE(ed.cbSAgent()->count(), 0);
        ed.edSACode()->setText(kAgentCode);
        ed.edSACodeExit();
        QVERIFY(comboSelectId(ed.cbSAgent(), kAgentId));
        screenshotIfAsked(ed, QStringLiteral("screenshot-monitoring-result.png"));

        // Next saves without any message and adds exactly one row.
        ed.btNext()->click();
        QVERIFY(rawShown().isEmpty());
        QCOMPARE(count(QStringLiteral("MONITORINGIS_SHEDEGI")), before + 1);
        // Only FID and member are cleared; the rest stays for the next result.
        QCOMPARE(ed.dmeFID()->value(), QStringLiteral("000000000000"));
        QCOMPARE(ed.dmePID()->value(), QStringLiteral("00000000000"));
        QCOMPARE(ed.reasonIndex(), 1);
        QCOMPARE(ed.edComment()->text(), QStringLiteral("ოჯახი არ იმყოფებოდა"));
        QCOMPARE(comboSelectedId(ed.cbSAgent()), kAgentId);
        // The declaration reference is reset too, until a new FID is confirmed.
        QCOMPARE(ed.iDeclRecId, 0);

        // The next result, for another family, refers to that family's declaration.
        typeTwice(ed.dmeFID(), fidB);
        typeTwice(ed.dmePID(), memberB);
        ed.btNext()->click();
        QCOMPARE(count(QStringLiteral("MONITORINGIS_SHEDEGI")), before + 2);

        // Rows are ordered by REC_ID descending and limited to the case worker, so row 0 is the
        // second save (family B) and row 1 the first (family A).
        const ResultSet rs = fx->open(QStringLiteral(
            "select FID, LAST_DECL_REC_ID, FAMILY_OWNER, SACODE, REASON, REASON_COMMENT, OWNER, STATE, OP_DATE, REGION_ID "
            "from MONITORINGIS_SHEDEGI where FID in (:A, :B) and OWNER = :O order by REC_ID desc"),
            {makeParam(QStringLiteral("A"), fidA), makeParam(QStringLiteral("B"), fidB), makeParam(QStringLiteral("O"), worker.id)});
        QVERIFY(rs.rows.size() >= 2);
        QCOMPARE(rs.rows[0][0].toString(), fidB);
        QCOMPARE(rs.rows[0][1].toInt(), declB);
        QCOMPARE(rs.rows[1][0].toString(), fidA);
        QCOMPARE(rs.rows[1][1].toInt(), declA);
        QCOMPARE(rs.rows[1][2].toString(), memberA);
        QCOMPARE(rs.rows[1][3].toInt(), kAgentId);
        QCOMPARE(rs.rows[1][4].toInt(), 1);
        QCOMPARE(rs.rows[1][5].toString(), QStringLiteral("ოჯახი არ იმყოფებოდა"));
        // A new result has STATE 0, today's date and family A's district.
        QCOMPARE(rs.rows[1][7].toInt(), 0);
        QCOMPARE(rs.rows[1][8].toDate(), QDate::currentDate());
        QCOMPARE(rs.rows[1][9].toInt(), districtA);
    }

    // Another user deletes the record while it is open for editing: OK says so, writes nothing
    // and keeps the input.
    void editOfDeletedRecordIsNoSave()
    {
        // The handler pushed below runs once the form is shown by ShowForm, and drives it from
        // inside; ran proves it was called.
        const int recId = insertVisitFormOfA(0);
        TfrAddEditVisitForm ed;
        bool ran = false;
        DialogService::pushDialogHandler([&](QDialog *) {
            ran = true;
            showActive(&ed);
            ed.edUfrosi()->setText(QStringLiteral("ნანა"));
            // Another session removes the record while the form is open.
            fx->exec(QStringLiteral("DELETE FROM SOCIAL_AGENT_VISIT_FORM WHERE REC_ID = %1").arg(recId));
            ed.btOk()->click();
            // OK on a vanished record keeps the form open, shows recordGoneMessage and keeps the
            // edited text.
            QVERIFY(ed.isVisible());
            QCOMPARE(DialogService::lastText(), TfrAddEditDataForm::recordGoneMessage());
            QCOMPARE(ed.edUfrosi()->text(), QStringLiteral("ნანა"));
            ed.close();
        });
        ed.ShowForm(fmEdit, recId);
        QVERIFY(ran);
        // The record is not written back after it was deleted.
        QCOMPARE(count(QStringLiteral("SOCIAL_AGENT_VISIT_FORM"), QStringLiteral("REC_ID = %1").arg(recId)), 0);
    }

    void correctionKeepsOwnerStateAndFindsTheNewFamilysDeclaration()
    {
        // A visit form of family A, authorised, entered by the case worker.
        const int recId = insertVisitFormOfA(100);

        TfrAddEditVisitForm ed;
        bool ran = false;
        DialogService::pushDialogHandler([&](QDialog *) {
            ran = true;
            // Edit mode loads every field of the record, including the declaration reference of
            // family A.
            QCOMPARE(ed.windowTitle(), QStringLiteral("Edit"));
            QCOMPARE(ed.dmeFID()->value(), fidA);
            QCOMPARE(ed.iDeclRecId, declA);
            QCOMPARE(TDoubleMaskEdit::editText(ed.edSACode()), kAgentCode);
            QCOMPARE(comboSelectedId(ed.cbSAgent()), kAgentId);
            QCOMPARE(comboSelectedId(ed.cbDistrict()), districtA);
            QCOMPARE(ed.edVisitDate()->date(), QDate(2020, 5, 4));
            showActive(&ed);
            // First a correction of the head's name only: the declaration stays.
            ed.edUfrosi()->setText(QStringLiteral("ო'ბრაიენი"));
            // Saving with the FID unchanged leaves the declaration reference on family A.
            QVERIFY(ed.trySave());
            QCOMPARE(fx->scalar(QStringLiteral("select LAST_DECL_REC_ID from SOCIAL_AGENT_VISIT_FORM where REC_ID = %1").arg(recId)).toInt(),
                     declA);
            // Then the form is moved to family B: it refers to B's declaration from now on.
            typeTwice(ed.dmeFID(), fidB);
            typeTwice(ed.dmePID(), memberB);
            ed.btOk()->click();
            QVERIFY(!ed.isVisible());
        });
        ed.ShowForm(fmEdit, recId);
        QVERIFY(ran);
        const ResultSet rs = fx->open(QStringLiteral(
            "select FID, LAST_DECL_REC_ID, FAMILY_OWNER, OWNER, STATE, HEAD_OF_DEPARTAMENT from SOCIAL_AGENT_VISIT_FORM where REC_ID = %1").arg(recId));
        // After the move the record points to family B and its declaration, while owner and state
        // stay as they were even though another user saved it, and the name containing an
        // apostrophe is stored unchanged.
        QCOMPARE(rs.rows[0][0].toString(), fidB);
        QCOMPARE(rs.rows[0][1].toInt(), declB);
        QCOMPARE(rs.rows[0][2].toString(), memberB);
        QCOMPARE(rs.rows[0][3].toInt(), worker.id);
        QCOMPARE(rs.rows[0][4].toInt(), 100);
        QCOMPARE(rs.rows[0][5].toString(), QStringLiteral("ო'ბრაიენი"));
    }

    // ---------------------------------------------------------------- authorise

    void authoriseThroughTheProcedures_data()
    {
        QTest::addColumn<FieldFormKind>("kind");
        QTest::newRow("monitoring result") << FieldFormKind::Monitoring;
        QTest::newRow("written act, bracketed procedure name") << FieldFormKind::WrittenAct;
    }
    void authoriseThroughTheProcedures()
    {
        QFETCH(FieldFormKind, kind);
        const QString table = fieldFormSpec(kind).table;
        // A fixed FID whose earlier rows are deleted first, so the search below finds exactly the
        // three rows inserted here, for each data row.
        const QString fid = QStringLiteral("777000000099");
        fx->exec(QStringLiteral("DELETE FROM %1 WHERE FID = :F").arg(table), {makeParam(QStringLiteral("F"), fid)});
        for (int i = 0; i < 3; ++i)
            fx->exec(QStringLiteral("INSERT INTO %1 (FID, OP_DATE, REGION_ID, OWNER, STATE) VALUES (:F, :D, 101, :O, 0)").arg(table),
                     {makeParam(QStringLiteral("F"), fid), makeParam(QStringLiteral("D"), QDate::currentDate()),
                      makeParam(QStringLiteral("O"), power.id)});
        auto list = makeList(kind);
        list->FormCreate();
        list->edFID1()->setText(fid);
        list->btFindClick();
        QCOMPARE(list->cdsListFilteredData->RecordCount(), 3);
        // Sort descending by key on the client is not possible; move to the second row instead.
        list->cdsListFilteredData->setRecNo(2);
        const int recId = list->cdsListFilteredData->FieldByName(QStringLiteral("REC_ID")).asInteger();
        QVERIFY(list->btAutorize()->isEnabled());

        // Answering Cancel to the question leaves every row open.
        DialogService::pushAnswer(QMessageBox::Cancel);
        list->btAutorizeClick();
        QCOMPARE(count(table, QStringLiteral("FID = '%1' AND STATE = 100").arg(fid)), 0);

        DialogService::pushAnswer(QMessageBox::Ok);
        list->btAutorizeClick();
        // The log was not reset, so it holds the question from both clicks.
        QCOMPARE(rawShown(), (QStringList{QStringLiteral("Are You Sure?"), QStringLiteral("Are You Sure?")}));
        QCOMPARE(fx->scalar(QStringLiteral("select STATE from %1 where REC_ID = %2").arg(table).arg(recId)).toInt(), 100);
        QCOMPARE(count(table, QStringLiteral("FID = '%1' AND STATE = 100").arg(fid)), 1);
        // The list was refreshed and stays on the authorised record, now silver.
        QCOMPARE(list->cdsListFilteredData->FieldByName(QStringLiteral("REC_ID")).asInteger(), recId);
        QCOMPARE(list->cdsListFilteredData->FieldByName(QStringLiteral("STATE")).asInteger(), 100);
        const int row = list->cdsListFilteredData->currentRow();
        QCOMPARE(cellColour(*list, row, QStringLiteral("FID")), TListAuthorise::silver());
        // row == 0 ? 1 : 0 picks a row index different from the current one.
        QVERIFY(!cellColour(*list, row == 0 ? 1 : 0, QStringLiteral("FID")).isValid());
        // The client does not stop an authorised row from being edited or deleted.
        QVERIFY(list->btEdit()->isEnabled() && list->btDelete()->isEnabled());

        // Registers that authorise only open rows (the option of the shared command).
        list->authorise()->setOnlyOpenRows(true);
        QVERIFY(!list->btAutorize()->isEnabled());
        DialogService::reset();
        QVERIFY(!list->authorise()->btAutorizeClick());
        QVERIFY(rawShown().isEmpty());
        // currentRow is 0-based and setRecNo 1-based: if the current row is 0, record 2 is row 1;
        // otherwise record 1 is row 0, always an open row other than the authorised one.
        list->cdsListFilteredData->setRecNo(row == 0 ? 2 : 1);
        QVERIFY(list->btAutorize()->isEnabled());
    }

    // ---------------------------------------------------------------- local agent register

    void agentRegisterAgainstRunningContracts()
    {
        // The list joins running contracts with the local register; date and region filters and
        // Delete are hidden here.
        TfrListFormSocAgents list;
        list.FormCreate();
        QCOMPARE(list.windowTitle(), QStringLiteral("Social Agents"));
        QVERIFY(list.dtpDateFrom()->isHidden() && list.cblRegions()->isHidden());
        QVERIFY(list.btDelete()->isHidden());
        // Finds every row whose displayed SACODE equals the code, so duplicates are counted.
        auto rowsOf = [&](const QString &code) {
            QList<int> out;
            for (int r = 0; r < list.cdsListFilteredData->RecordCount(); ++r)
                if (list.dsListFilteredData->displayText(r, list.dsListFilteredData->columnOf(QStringLiteral("SACODE"))) == code)
                    out << r;
            return out;
        };
        QCOMPARE(list.dsListFilteredData->fieldName(0), QStringLiteral("SACODE"));
        QCOMPARE(rowsOf(QStringLiteral("9703")).size(), 0); // ended contract: not listed
        QCOMPARE(rowsOf(QStringLiteral("9702")).size(), 2); // two running contracts: listed twice
        const int mismatch = rowsOf(QStringLiteral("9705")).value(0, -1);
        QVERIFY(mismatch >= 0);
        // For 9705 both name columns get the mismatch colour and the district column does not;
        // 9702's names agree, so they stay uncoloured.
        QCOMPARE(cellColour(list, mismatch, QStringLiteral("FULL_NAME")), TfrAddEditSocAgents::mismatchColour());
        QCOMPARE(cellColour(list, mismatch, QStringLiteral("FULL_NAME_ORVEK2005")), TfrAddEditSocAgents::mismatchColour());
        QVERIFY(!cellColour(list, mismatch, QStringLiteral("RAION")).isValid());
        QVERIFY(!cellColour(list, rowsOf(QStringLiteral("9702")).first(), QStringLiteral("FULL_NAME")).isValid());

        // The code filter.
        list.resize(1100, 500);
        screenshotIfAsked(list, QStringLiteral("screenshot-social-agents.png"));
        // In this list edFID1 filters by agent code.
        list.edFID1()->setText(QStringLiteral("9705"));
        list.btFindClick();
        QCOMPARE(list.cdsListFilteredData->RecordCount(), 1);

        // "^^" copies the contract's name; after saving the row is no longer red.
        TfrAddEditSocAgents ed;
        // The handler runs once ShowForm opens the edit form for contract 97005.
        DialogService::pushDialogHandler([&](QDialog *) {
            // In edit mode the code cannot be changed, and the new name starts with the mismatch
            // colour.
            QVERIFY(!ed.dmeSACODE()->isEnabled());
            QCOMPARE(ed.nameNewColour(), TfrAddEditSocAgents::mismatchColour());
            QCOMPARE(ed.cbDistrict()->currentText(), fnGeoToUnicode(QStringLiteral("ÂÏÒÉ")));
            // Replacing the name copies the contract's name and removes the mismatch colour.
            ed.btReplaceName()->click();
            QCOMPARE(ed.edSA_NAME_NEW()->text(), QStringLiteral("ლია სწორი"));
            QVERIFY(ed.nameNewColour() != TfrAddEditSocAgents::mismatchColour());
            // The district is chosen by the position of its stored name in districtNames().
            ed.cbDistrict()->setCurrentIndex(int(districtNames().indexOf(QStringLiteral("ØÖÈÀÉÓÉ"))));
            ed.btOk()->click();
        });
        ed.ShowForm(fmEdit, 97005);
        // A new search shows the saved name and district, and the row is no longer coloured.
        list.btFindClick();
        QCOMPARE(list.cdsListFilteredData->FieldByName(QStringLiteral("FULL_NAME")).asString(), QStringLiteral("ლია სწორი"));
        QCOMPARE(list.cdsListFilteredData->FieldByName(QStringLiteral("RAION")).asString(), QStringLiteral("ØÖÈÀÉÓÉ"));
        QVERIFY(!cellColour(list, 0, QStringLiteral("FULL_NAME")).isValid());
    }

    void agentCodeTypedMovesTheCursor()
    {
        // Typing a code in the code filter moves the cursor to the agent without a search.
        TfrListFormSocAgents list;
        list.resize(900, 400);
        showActive(&list);
        const int rows = list.cdsListFilteredData->RecordCount();
        QVERIFY(rows > 1);
        // The cursor must start on another agent so the move can be seen.
        QVERIFY(list.cdsListFilteredData->FieldByName(QStringLiteral("SACODE")).asString() != u"9705");
        list.edFID1()->setFocus();
        list.edFID1()->selectAll();
        // Typing the code and Return moves the cursor without filtering: the row count stays the
        // same.
        QTest::keyClicks(list.edFID1(), QStringLiteral("9705"));
        QTest::keyClick(list.edFID1(), Qt::Key_Return);
        QCOMPARE(list.cdsListFilteredData->FieldByName(QStringLiteral("SACODE")).asString(), QStringLiteral("9705"));
        QCOMPARE(list.cdsListFilteredData->RecordCount(), rows);
    }

    void agentAddChecksAndRefusedSave()
    {
        QVERIFY(fx->loginAs(worker)); // anyone adds an agent with a running contract
        TfrAddEditSocAgents ed;
        ed.fFormMode = fmAdd;
        ed.iRecId = -1;
        showActive(&ed);
        // Empty code first, then the district.
        QVERIFY(!ed.trySave());
        QCOMPARE(rawShown(), QStringList{msg::StateAgentCode});
        DialogService::reset();

        // 9702 and 9703 are already in the local register (9703 even though its contract has
        // ended), and 9799 has no contract; each refusal shows the code followed by a suffix and
        // resets the input to "0000".
        const struct { const char *code; QString message; } refused[] = {
            {"9702", QStringLiteral("9702") + msg::CodeExistsSuffix},
            {"9703", QStringLiteral("9703") + msg::CodeExistsSuffix},
            {"9799", QStringLiteral("9799") + msg::NoContractSuffix},
        };
        for (const auto &r : refused) {
            typeTwice(ed.dmeSACODE(), QString::fromLatin1(r.code));
            QCOMPARE(rawShown(), QStringList{r.message});
            QCOMPARE(ed.dmeSACODE()->value().trimmed(), QStringLiteral("0000"));
            DialogService::reset();
        }
        // 9704 has a running contract and no local row: it is accepted, its contract REC_ID is
        // taken as the new record id and its contract name is filled in.
        typeTwice(ed.dmeSACODE(), QStringLiteral("9704"));
        QVERIFY(rawShown().isEmpty());
        QCOMPARE(ed.i_NEW_REC_ID, 97004);
        QCOMPARE(ed.edSA_NAME_NEW()->text(), QStringLiteral("ახალი აგენტი"));
        QVERIFY(!ed.trySave());
        QCOMPARE(rawShown(), QStringList{msg::StateDistrict});
        ed.cbDistrict()->setCurrentIndex(0);

        // Someone else registers the code meanwhile: the server's refusal is shown and the
        // input stays for another attempt.
        fx->exec(QStringLiteral("INSERT INTO SOCIAL_AGENTS_VURT (REC_ID, FULL_NAME, RAION, SACODE, STATUS) VALUES (1, N'x', 'x', '9704', 1)"));
        DialogService::reset();
        QVERIFY(!ed.trySave());
        QCOMPARE(DialogService::shown().size(), 1);
        QCOMPARE(DialogService::shown().first().kind, DialogService::Kind::Error);
        QCOMPARE(ed.dmeSACODE()->value(), QStringLiteral("9704"));
        QCOMPARE(ed.edSA_NAME_NEW()->text(), QStringLiteral("ახალი აგენტი"));
        // Once the blocking row is removed, Next saves and clears code and name for the next
        // agent.
        fx->exec(QStringLiteral("DELETE FROM SOCIAL_AGENTS_VURT WHERE REC_ID = 1"));
        ed.btNext()->click();
        QCOMPARE(ed.dmeSACODE()->value(), QStringLiteral("0000"));
        QVERIFY(ed.edSA_NAME_NEW()->text().isEmpty());
        const ResultSet rs = fx->open(QStringLiteral("select REC_ID, FULL_NAME, RAION, STATUS from SOCIAL_AGENTS_VURT where SACODE = '9704'"));
        QCOMPARE(rs.rows.size(), 1);
        QCOMPARE(rs.rows[0][0].toInt(), 97004);
        QCOMPARE(rs.rows[0][1].toString(), QStringLiteral("ახალი აგენტი"));
        // District index 0 was chosen, so the first name of districtNames() is stored.
        QCOMPARE(rs.rows[0][2].toString(), districtNames().first());
        QCOMPARE(rs.rows[0][3].toInt(), 1);
    }

    // Two different codes after a confirmed one empty the input but leave the code confirmed
    // before: the save does not register it.
    void agentMismatchAfterConfirmation_data()
    {
        QTest::addColumn<bool>("retyped"); // the code typed again (and checked) before the save
        QTest::newRow("mismatch") << false;
        QTest::newRow("code typed again") << true;
    }
    void agentMismatchAfterConfirmation()
    {
        QFETCH(bool, retyped);
        // An agent of its own with a running contract and not registered yet.
        const auto forget = [&] {
            fx->exec(QStringLiteral("DELETE FROM SOCIAL_AGENTS_VURT WHERE SACODE = '9708'"));
            fx->exec(QStringLiteral("DELETE FROM SOCIAL_AGENTS WHERE REC_ID = 97008"));
        };
        forget();
        fx->exec(QStringLiteral("INSERT INTO SOCIAL_AGENTS (REC_ID, SACODE, FULL_NAME, CONTRACT_START_DATE, CONTRACT_END_DATE) "
                                "VALUES (97008, '9708', N'მერვე აგენტი', '2015-01-01', NULL)"));
        const auto registered = [&] { return count(QStringLiteral("SOCIAL_AGENTS_VURT"), QStringLiteral("SACODE = '9708'")); };
        TfrAddEditSocAgents ed;
        ed.fFormMode = fmAdd;
        ed.iRecId = -1;
        showActive(&ed);
        ed.cbDistrict()->setCurrentIndex(0);
        typeTwice(ed.dmeSACODE(), QStringLiteral("9708"));
        QVERIFY(rawShown().isEmpty());
        // A mismatch after 9708 was confirmed empties the code.
        typeMismatch(ed.dmeSACODE(), QStringLiteral("9705"), QStringLiteral("9706"));
        QCOMPARE(rawShown(), QStringList{QStringLiteral("Double Error!!!")});
        if (retyped)
            typeTwice(ed.dmeSACODE(), QStringLiteral("9708"));
        DialogService::reset();
        // The save succeeds only if the code was typed again; otherwise it stops at the code check
        // and keeps district and name.
        QCOMPARE(ed.trySave(), retyped);
        QCOMPARE(registered(), retyped ? 1 : 0);
        if (!retyped) {
            QCOMPARE(rawShown(), QStringList{msg::StateAgentCode});
            QCOMPARE(ed.cbDistrict()->currentIndex(), 0);
            QCOMPARE(ed.edSA_NAME_NEW()->text(), QStringLiteral("მერვე აგენტი"));
        }
        forget();
    }

    // ---------------------------------------------------------------- statistics

    void statisticsForADateRange()
    {
        // Agent 97005 gets two monitoring results dated today and one dated in an earlier period,
        // plus one written act dated today.
        fx->exec(QStringLiteral("INSERT INTO MONITORINGIS_SHEDEGI (FID, OP_DATE, REGION_ID, OWNER, STATE, SACODE) VALUES "
                                "(:F, :D, 101, :O, 0, 97005), (:F, :D, 101, :O, 0, 97005), (:F, '2019-03-01', 101, :O, 0, 97005)"),
                 {makeParam(QStringLiteral("F"), fidA), makeParam(QStringLiteral("D"), QDate::currentDate()),
                  makeParam(QStringLiteral("O"), power.id)});
        fx->exec(QStringLiteral("INSERT INTO SOCIAL_AGENT_CERILOBITI_AQTI (FID, OP_DATE, REGION_ID, OWNER, STATE, SACODE) VALUES "
                                "(:F, :D, 101, :O, 0, 97005)"),
                 {makeParam(QStringLiteral("F"), fidA), makeParam(QStringLiteral("D"), QDate::currentDate()),
                  makeParam(QStringLiteral("O"), power.id)});
        TfrSocAgentsSalaryListForm list;
        list.FormCreate();
        // The statistics list has no FID filter, no Add, no Edit and no Delete.
        QVERIFY(list.edFID1()->isHidden() && !list.btAdd()->isEnabled());
        QVERIFY(list.btEdit()->isHidden() && list.btDelete()->isHidden());
        // Locates the agent's row by SACODE and copies all of its fields; the map stays empty when
        // the agent is not in the list.
        auto agentRow = [&](const QString &code) {
            QVariantMap m;
            ClientDataSet *ds = list.cdsListFilteredData;
            if (ds->Locate(QStringLiteral("SACODE"), code))
                for (const QString &f : ds->fieldNames())
                    m.insert(f, ds->FieldByName(f).value());
            return m;
        };
        // Yesterday to tomorrow: today's work.
        QVariantMap r = agentRow(QStringLiteral("9705"));
        QCOMPARE(r.value(QStringLiteral("MONITORING_RESULTS")).toInt(), 2);
        QCOMPARE(r.value(QStringLiteral("WRITTEN_ACTS")).toInt(), 1);
        // Today's work is 2 monitoring results plus 1 written act, so the total is declarations +
        // 3 + visit forms, e.g. 3 when the agent has neither declarations nor visit forms.
        QCOMPARE(r.value(QStringLiteral("TOTAL_VISITS")).toInt(),
                 r.value(QStringLiteral("DECLARATIONS")).toInt() + 3 + r.value(QStringLiteral("VISIT_FORMS")).toInt());
        QVERIFY(list.btExcel()->isEnabled());
        // March 2019 only.
        list.dtpDateFrom()->setDate(QDate(2019, 3, 1));
        list.dtpDateTo()->setDate(QDate(2019, 3, 1));
        list.btFindClick();
        r = agentRow(QStringLiteral("9705"));
        QCOMPARE(r.value(QStringLiteral("MONITORING_RESULTS")).toInt(), 1);
        QCOMPARE(r.value(QStringLiteral("WRITTEN_ACTS")).toInt(), 0);
        // A contract that ended years before the period and has no work in it is left out.
        QVERIFY(agentRow(QStringLiteral("9703")).isEmpty());
    }
};

// QTEST_MAIN supplies main(); the .moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TstFieldWork)
#include "tst_fieldwork.moc"
