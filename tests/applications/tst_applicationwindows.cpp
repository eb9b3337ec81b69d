// The applications windows under the offscreen platform, against the real application server
// and the fake person service on loopback ports: the editor's FID and applicant checks, the
// member list, the save, the registers' filters and authorisation, the archive viewer and the
// score window.
#include "ApplicationV3Logic.h"
#include "ClientDataSet.h"
#include "DataSetModel.h"
#include "DialogService.h"
#include "DoubleMaskEdit.h"
#include "FakeServicesProcess.h"
#include "KeyboardLayout.h"
#include "ServerConnection.h"
#include "ServiceSettings.h"
#include "Session.h"
#include "TestServer.h"
#include "utAddEditApplicationV3.h"
#include "utAddEditApplicationV3Arc.h"
#include "utApplicationV3AddEditFamilyMember.h"
#include "utCalculateScores.h"
#include "utListApplicationV3.h"
#include "utListApplicationV3Arc.h"
#include "utListDeclarationV3.h"
#include "utOutsideSource.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

using namespace zvk;
using namespace zvk::applications;

namespace {
const QString kAdultPid = QStringLiteral("98000000001");   // exactly 6205 days old today
const QString kMinorPid = QStringLiteral("98000000002");   // one day younger
const QString kDeadPid = QStringLiteral("01001000013");    // deceased in the demo data
const QString kNinoPid = QStringLiteral("01001000002");
const QDate kNinoBirth(1978, 11, 2);
const QString kGiorgiPid = QStringLiteral("01001000001");
const QDate kGiorgiBirth(1975, 3, 14);
const QString kDavitPid = QStringLiteral("01001000003");
const QDate kDavitBirth(1962, 7, 21);

/// Types one entry into each edit of a double-entry input and tabs on, as the user does: the
/// same entry twice confirms, two different ones are a mismatch.
void typeEntries(TDoubleMaskEdit *dme, const QString &first, const QString &second)
{
    const std::pair<QLineEdit *, QString> entries[] = {{dme->firstEdit(), first}, {dme->secondEdit(), second}};
    for (const auto &[edit, text] : entries) {
        edit->setFocus(Qt::TabFocusReason);
        edit->setCursorPosition(0);
        for (QChar c : text)
            QTest::keyClick(edit, c.toLatin1());
        QTest::keyClick(edit, Qt::Key_Tab);
    }
}
} // namespace

class TestApplicationWindows : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void applicantCheck_data();
    void applicantCheck();
    void fidCheckSetsTypes();
    void memberListInEditor();
    void memberDialogOkNeedsNames();
    void failedLookupClearsNames();
    void saveThroughEditorAndValidationOrder();
    void mismatchAfterConfirmation_data();
    void mismatchAfterConfirmation();
    void memberDialogMismatchAfterConfirmation_data();
    void memberDialogMismatchAfterConfirmation();
    void serverFailureKeepsInput();
    void editOfAuthorisedOrDeletedApplicationRefused();
    void enterLeavesTheGroups();
    void applicantConfirmedAfterAnswer();
    void listFiltersAuthorisationAndColours();
    void addNeedsRegionOrUser91_data();
    void addNeedsRegionOrUser91();
    void archiveViewerIsReadOnly();
    void declarationsPidFilter();
    void postalCodeLookups();
    void scoreWindowSteps();

private:
    qint64 exec(const QString &text, const ParamList &params = {});
    /// An open application of the family, today, by the test's user, with Nino as applicant and member.
    void insertNinosApplication(int recId, const QString &fid);
    qint64 scalar(const QString &text);
    /// Makes the editor's applicant valid as if typed twice and confirmed.
    void confirmApplicant(TfrAddEditApplicationV3 &ed, const QString &pid, const QDate &birth);
    void queueMemberDialog(const QString &pid, const QDate &birth);

    std::unique_ptr<test::TestServer> m_server;
    std::unique_ptr<test::FakeServicesProcess> m_fake;
    QTemporaryDir m_dir;
    test::DemoUserInfo m_user;
};

void TestApplicationWindows::initTestCase()
{
    // persons of the fake registry: the demo persons and two whose age is relative to today
    QFile demo(test::FakeServicesProcess::demoDataFile());
    QVERIFY(demo.open(QIODevice::ReadOnly));
    QJsonObject data = QJsonDocument::fromJson(demo.readAll()).object();
    QJsonArray persons = data.value(QStringLiteral("persons")).toArray();
    const QDate adult = QDate::currentDate().addDays(-kAdultAgeDays);
    for (const auto &[pid, birth] : {std::pair{kAdultPid, adult}, std::pair{kMinorPid, adult.addDays(1)}}) {
        QJsonObject p;
        p.insert(QStringLiteral("privateNumber"), pid);
        p.insert(QStringLiteral("firstName"), QStringLiteral("ახალი"));
        p.insert(QStringLiteral("lastName"), QStringLiteral("პირი"));
        p.insert(QStringLiteral("birthDate"), birth.toString(Qt::ISODate));
        p.insert(QStringLiteral("gender"), 1);
        p.insert(QStringLiteral("dead"), false);
        persons.append(p);
    }
    data.insert(QStringLiteral("persons"), persons);
    const QString dataFile = m_dir.filePath(QStringLiteral("persons.json"));
    QFile out(dataFile);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(QJsonDocument(data).toJson());
    out.close();

    m_fake = std::make_unique<test::FakeServicesProcess>(QStringList(), dataFile);
    QVERIFY2(m_fake->isRunning(), qPrintable(m_fake->errorText()));
    services::ServiceSettings settings = services::ServiceSettings::current();
    settings.personServiceUrl = m_fake->personUrl();
    services::ServiceSettings::setCurrent(settings);

    m_server = std::make_unique<test::TestServer>(true);
    QVERIFY2(m_server->isRunning(), qPrintable(m_server->errorText()));
    m_user = m_server->demoUser([](const test::DemoUserInfo &u) { return u.region > 0 && u.region <= 13; });
    QVERIFY(m_user.id != 0);
    ServerConnection::instance().setBaseUrl(m_server->url());
    const LoginResult login = ServerConnection::instance().client().login(m_user.name, m_user.password);
    QCOMPARE(login.status, LoginResult::Ok);
    TSessionInfo s;
    s.fillFromUserRow(login.user);
    s.computeDerivedFlags();
    setSession(s);
    DialogService::setScripted(true);
}

void TestApplicationWindows::init()
{
    DialogService::reset();
}

// Data the tests need and the checks of what the windows wrote go straight to the databases
// (outside the server's rights check); the windows themselves talk to the server.
void TestApplicationWindows::insertNinosApplication(int recId, const QString &fid)
{
    exec(QStringLiteral("INSERT INTO APPLICATIONS_V3 (REC_ID, APPLICATION_TYPE, FID, DOC_DATE, REGION_ID, FIRST_NAME, LAST_NAME, "
                        "BIRTH_DATE, PID, FAMILY_MEMBER, COMMUNICATION_TYPE, OWNER) "
                        "VALUES (:ID, 0, :FID, :D, :R, N'ნინო', N'ბერიძე', '1978-11-02', :PID, 1, 1, :O)"),
         {makeParam(QStringLiteral("ID"), recId), makeParam(QStringLiteral("FID"), fid),
          makeParam(QStringLiteral("D"), QDate::currentDate().toString(Qt::ISODate)),
          makeParam(QStringLiteral("R"), m_user.region), makeParam(QStringLiteral("PID"), kNinoPid),
          makeParam(QStringLiteral("O"), m_user.id)});
    exec(QStringLiteral("INSERT INTO APPLICATIONS_V3_FAMILY_MEMBERS (REC_ID, ITEM_NO, PID, FIRST_NAME, LAST_NAME, BIRTH_DATE) "
                        "VALUES (:ID, 1, :PID, N'ნინო', N'ბერიძე', '1978-11-02')"),
         {makeParam(QStringLiteral("ID"), recId), makeParam(QStringLiteral("PID"), kNinoPid)});
}

qint64 TestApplicationWindows::exec(const QString &text, const ParamList &params)
{
    return m_server->adminDatabase()->execute(QString(), text, params);
}

qint64 TestApplicationWindows::scalar(const QString &text)
{
    const ResultSet rs = m_server->adminDatabase()->open(QString(), text);
    return rs.rows.isEmpty() ? -1 : rs.rows.first().value(0).toLongLong();
}

void TestApplicationWindows::confirmApplicant(TfrAddEditApplicationV3 &ed, const QString &pid, const QDate &birth)
{
    ed.edBirthDate()->setDate(birth);
    bool mustReturn = true;
    QVERIFY(ed.dmePIDCheck(pid, mustReturn));
    ed.dmePID()->setValue(pid);
}

void TestApplicationWindows::queueMemberDialog(const QString &pid, const QDate &birth)
{
    DialogService::pushDialogHandler([pid, birth](QDialog *d) {
        auto *dlg = qobject_cast<TfrApplicationV3AddEditFamilyMember *>(d);
        QVERIFY(dlg);
        QVERIFY(!dlg->btOk()->isEnabled());          // opens with OK disabled
        dlg->edBirthDate()->setDate(birth);
        bool mustReturn = true;
        if (dlg->dmePIDCheck(pid, mustReturn)) {
            dlg->dmePID()->setValue(pid);
            emit dlg->dmePID()->valueConfirmed(pid);  // leaving the confirmed input
        }
        if (dlg->btOk()->isEnabled())
            dlg->btOk()->click();
    });
}

void TestApplicationWindows::applicantCheck_data()
{
    QTest::addColumn<QString>("pid");
    QTest::addColumn<QDate>("birth");
    QTest::addColumn<QString>("message");
    const QDate adult = QDate::currentDate().addDays(-kAdultAgeDays);
    QTest::newRow("exactly 6205 days") << kAdultPid << adult << QString();
    QTest::newRow("one day younger") << kMinorPid << adult.addDays(1) << msg::PersonMinor;
    QTest::newRow("birth date differs by a day") << kNinoPid << kNinoBirth.addDays(1) << msg::PersonNotFound;
    QTest::newRow("deceased") << kDeadPid << QDate(1949, 3, 3) << msg::PersonDead;
    QTest::newRow("unknown number") << QStringLiteral("12312312312") << kNinoBirth << msg::SearchError;
    QTest::newRow("service fault") << QStringLiteral("99000000001") << kNinoBirth << msg::SearchError;
    QTest::newRow("no birth date") << QStringLiteral("99000000006") << kNinoBirth << msg::SearchError;
}

void TestApplicationWindows::applicantCheck()
{
    QFETCH(QString, pid);
    QFETCH(QDate, birth);
    QFETCH(QString, message);
    TfrAddEditApplicationV3 ed;
    ed.edBirthDate()->setDate(birth);
    bool mustReturn = false;
    const bool ok = ed.dmePIDCheck(pid, mustReturn);
    QCOMPARE(ok, message.isEmpty());
    QCOMPARE(mustReturn, !ok);
    QCOMPARE(DialogService::lastText(), message);
    QCOMPARE(ed.edFirstName()->text().isEmpty(), !ok);

    // changing the birth date afterwards resets the private number
    ed.dmePID()->setValue(pid);
    ed.edBirthDate()->setDate(birth.addDays(-3));
    QVERIFY(isEmptyPid(ed.dmePID()->value()));
}

void TestApplicationWindows::fidCheckSetsTypes()
{
    TfrAddEditApplicationV3 ed;
    bool mustReturn = true;
    // no earlier application: first registration only, no reasons
    QVERIFY(ed.dmeFIDCheck(QStringLiteral("666000000001"), mustReturn));
    QVERIFY(!mustReturn);
    QCOMPARE(ed.appType(), 0);
    QVERIFY(!ed.appTypeButton(1)->isEnabled() && !ed.appTypeButton(2)->isEnabled());
    QVERIFY(ed.gbMizezi()->isHidden());

    // an archived application: repeated assessment preselected, reasons shown, type 1 allowed
    exec(QStringLiteral("INSERT INTO APPLICATIONS_V3_ARC (REC_ID, APPLICATION_TYPE, FID, STATE, OWNER) VALUES (910001, 0, '666000000002', 0, 1)"));
    QVERIFY(ed.dmeFIDCheck(QStringLiteral("666000000002"), mustReturn));
    QCOMPARE(ed.appType(), 2);
    QVERIFY(!ed.appTypeButton(0)->isEnabled() && ed.appTypeButton(1)->isEnabled());
    QVERIFY(!ed.gbMizezi()->isHidden());

    // reasons marked for that FID go when another FID allows only a first registration:
    // hidden, they would be saved with it or (reason 7 without its comment) block the save
    ed.cbMizezi(1)->setChecked(true);
    ed.cbMizezi(7)->setChecked(true);
    ed.edMizeziComment()->setText(QStringLiteral("სხვა"));
    QVERIFY(ed.dmeFIDCheck(QStringLiteral("666000000004"), mustReturn));
    QCOMPARE(ed.appType(), 0);
    QVERIFY(ed.gbMizezi()->isHidden());
    QCOMPARE(ed.record().reregisterBits, 0);
    QVERIFY(ed.edMizeziComment()->text().isEmpty());
    // and the reasons come back usable for a FID with earlier applications
    QVERIFY(ed.dmeFIDCheck(QStringLiteral("666000000002"), mustReturn));
    QVERIFY(!ed.gbMizezi()->isHidden() && ed.gbMizezi()->isEnabled());
    // two empty entries check nothing and change nothing
    ed.cbMizezi(2)->setChecked(true);
    QVERIFY(ed.dmeFIDCheck(kEmptyFid, mustReturn));
    QVERIFY(!mustReturn);
    QCOMPARE(ed.appType(), 2);
    QCOMPARE(ed.record().reregisterBits, 2);
    QVERIFY(!ed.appTypeButton(0)->isEnabled());

    // a cancelled registration is refused with its message
    exec(QStringLiteral("INSERT INTO FORM_3 (FID) VALUES ('666000000003')"));
    QVERIFY(!ed.dmeFIDCheck(QStringLiteral("666000000003"), mustReturn));
    QVERIFY(mustReturn);
    QCOMPARE(DialogService::lastText(), msg::FidCancelled);

    // a saved repeated assessment keeps its type and reasons when its FID is checked again
    // (the family has no other application: a new one could only be a first registration)
    exec(QStringLiteral("INSERT INTO APPLICATIONS_V3 (REC_ID, APPLICATION_TYPE, FID, DOC_DATE, REGION_ID, FIRST_NAME, LAST_NAME, "
                        "BIRTH_DATE, PID, FAMILY_MEMBER, COMMUNICATION_TYPE, REREGISTER_TYPE, REREGISTER_TYPE_TEXT, OWNER) "
                        "VALUES (960001, 2, '666000000005', :D, :R, N'ნინო', N'ბერიძე', '1978-11-02', :PID, 1, 1, 65, N'სხვა', :O)"),
         {makeParam(QStringLiteral("D"), QDate::currentDate().toString(Qt::ISODate)),
          makeParam(QStringLiteral("R"), m_user.region), makeParam(QStringLiteral("PID"), kNinoPid),
          makeParam(QStringLiteral("O"), m_user.id)});
    exec(QStringLiteral("INSERT INTO APPLICATIONS_V3_FAMILY_MEMBERS (REC_ID, ITEM_NO, PID, FIRST_NAME, LAST_NAME, BIRTH_DATE) "
                        "VALUES (960001, 1, :PID, N'ნინო', N'ბერიძე', '1978-11-02')"),
         {makeParam(QStringLiteral("PID"), kNinoPid)});
    TfrAddEditApplicationV3 saved;
    bool shown = false;
    DialogService::pushDialogHandler([&](QDialog *) {
        shown = true;
        bool mr = true;
        QVERIFY(saved.dmeFIDCheck(QStringLiteral("666000000005"), mr));
        QCOMPARE(saved.appType(), 2);
        QVERIFY(!saved.gbMizezi()->isHidden());
        QCOMPARE(saved.record().reregisterBits, 65);
        QCOMPARE(saved.edMizeziComment()->text(), QStringLiteral("სხვა"));
        // the refusals still hold
        QVERIFY(!saved.dmeFIDCheck(QStringLiteral("666000000003"), mr));
        QCOMPARE(DialogService::lastText(), msg::FidCancelled);
        QCOMPARE(saved.appType(), 2);
        saved.dmeFID()->setValue(QStringLiteral("666000000005"));
        saved.btOk()->click();
        QVERIFY(!saved.isVisible());
    });
    saved.ShowForm(fmEdit, 960001);
    QVERIFY(shown);
    QCOMPARE(scalar(QStringLiteral("SELECT REREGISTER_TYPE FROM APPLICATIONS_V3 WHERE REC_ID = 960001")), 65);
    QCOMPARE(scalar(QStringLiteral("SELECT APPLICATION_TYPE FROM APPLICATIONS_V3 WHERE REC_ID = 960001")), 2);
}

void TestApplicationWindows::memberDialogOkNeedsNames()
{
    TfrApplicationV3AddEditFamilyMember dlg;
    dlg.edBirthDate()->setDate(kGiorgiBirth);
    bool mustReturn = true;
    QVERIFY(dlg.dmePIDCheck(kGiorgiPid, mustReturn));
    dlg.dmePID()->setValue(kGiorgiPid);
    emit dlg.dmePID()->valueConfirmed(kGiorgiPid);
    QVERIFY(dlg.btOk()->isEnabled());

    // the dialog coming back to the front is no entry into the private number
    QFocusEvent windowBack(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(dlg.dmePID()->firstEdit(), &windowBack);
    QVERIFY(!dlg.edFirstName()->text().isEmpty());
    QVERIFY(dlg.btOk()->isEnabled());

    // clicking back into the private number empties the names: OK no longer accepts
    QFocusEvent focusIn(QEvent::FocusIn, Qt::MouseFocusReason);
    QCoreApplication::sendEvent(dlg.dmePID()->firstEdit(), &focusIn);
    QVERIFY(dlg.edFirstName()->text().isEmpty());
    QVERIFY(!dlg.btOk()->isEnabled());
    dlg.btOk()->click();   // even if a click reaches it, nothing is accepted
    QCOMPARE(dlg.result(), int(QDialog::Rejected));

    // both entries left empty: nobody is looked up, no message, still no OK
    const int boxes = DialogService::shown().size();
    mustReturn = true;
    QVERIFY(dlg.dmePIDCheck(kEmptyPid, mustReturn));
    QVERIFY(!mustReturn);
    QCOMPARE(DialogService::shown().size(), boxes);
    QVERIFY(!dlg.btOk()->isEnabled());
}

void TestApplicationWindows::failedLookupClearsNames()
{
    // a failed check after a successful one leaves no names of the previous person
    TfrAddEditApplicationV3 ed;
    ed.edBirthDate()->setDate(kNinoBirth);
    bool mustReturn = false;
    QVERIFY(ed.dmePIDCheck(kNinoPid, mustReturn));
    QVERIFY(!ed.edFirstName()->text().isEmpty());
    QVERIFY(!ed.dmePIDCheck(QStringLiteral("12312312312"), mustReturn));
    QVERIFY(ed.edFirstName()->text().isEmpty() && ed.edLastName()->text().isEmpty());

    TfrApplicationV3AddEditFamilyMember dlg;
    dlg.edBirthDate()->setDate(kGiorgiBirth);
    QVERIFY(dlg.dmePIDCheck(kGiorgiPid, mustReturn));
    QVERIFY(!dlg.dmePIDCheck(kNinoPid, mustReturn));   // birth date differs: not found
    QVERIFY(dlg.edFirstName()->text().isEmpty() && dlg.edLastName()->text().isEmpty());
}

void TestApplicationWindows::memberListInEditor()
{
    TfrAddEditApplicationV3 ed;
    ed.fFormMode = fmAdd;
    confirmApplicant(ed, kNinoPid, kNinoBirth);
    // "yes" adds the applicant once
    ed.familyMemberButton(0)->click();
    ed.familyMemberButton(0)->click();
    QCOMPARE(ed.members().size(), 1);
    ed.selectMember(0);
    QVERIFY(!ed.btEdit()->isEnabled() && !ed.btDelete()->isEnabled()); // the applicant's row

    queueMemberDialog(kGiorgiPid, kGiorgiBirth);
    ed.btAddClick();
    queueMemberDialog(kDavitPid, kDavitBirth);
    ed.btAddClick();
    QVERIFY2(ed.members().size() == 3, qPrintable(DialogService::shownTexts().join(QStringLiteral(" | "))));
    // a number already listed is refused
    queueMemberDialog(kGiorgiPid, kGiorgiBirth);
    ed.btAddClick();
    QCOMPARE(DialogService::lastText(), msg::AlreadyInFamily);
    QCOMPARE(ed.members().size(), 3);
    // a member whose registry birth date differs never gets an enabled OK
    queueMemberDialog(QStringLiteral("01001000005"), QDate(1988, 5, 10));
    ed.btAddClick();
    QCOMPARE(ed.members().size(), 3);

    // delete member 2 of 3: the rest is numbered 1 and 2
    ed.selectMember(1);
    QVERIFY(ed.btDelete()->isEnabled());
    DialogService::pushAnswer(QMessageBox::Ok);
    ed.btDeleteClick();
    QCOMPARE(ed.members().size(), 2);
    QCOMPARE(ed.members().rows().at(0).itemNo, 1);
    QCOMPARE(ed.members().rows().at(1).itemNo, 2);
    QCOMPARE(ed.members().rows().at(1).pid, kDavitPid);

    // "no" removes the applicant again; the applicant can then not be added as a member
    ed.familyMemberButton(1)->click();
    QCOMPARE(ed.members().size(), 1);
    queueMemberDialog(kNinoPid, kNinoBirth);
    ed.btAddClick();
    QCOMPARE(DialogService::lastText(), msg::NotFamilyMember);
    QCOMPARE(ed.members().size(), 1);
}

void TestApplicationWindows::saveThroughEditorAndValidationOrder()
{
    TfrAddEditApplicationV3 ed;
    ed.fFormMode = fmAdd;
    ed.iRecId = -1;
    // nothing typed: the empty filling date comes first, in the message window
    ed.edOpDate()->setText(QStringLiteral("  /  /    "));
    QVERIFY(!ed.trySave());
    QCOMPARE(DialogService::shown().last().kind, DialogService::Kind::Message);
    QCOMPARE(DialogService::shown().last().rawText, msg::SpecifyFillingDateLegacy);

    ed.edOpDate()->setText(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    QVERIFY(!ed.trySave());
    QCOMPARE(DialogService::lastText(), msg::EnterFid);
    bool mr = true;
    QVERIFY(ed.dmeFIDCheck(QStringLiteral("666000000010"), mr));
    ed.dmeFID()->setValue(QStringLiteral("666000000010"));
    QVERIFY(!ed.trySave());
    QCOMPARE(DialogService::lastText(), msg::EnterPid);
    confirmApplicant(ed, kNinoPid, kNinoBirth);
    QVERIFY(!ed.trySave());
    QCOMPARE(DialogService::lastText(), msg::AddMembers);
    ed.familyMemberButton(0)->click();
    queueMemberDialog(kGiorgiPid, kGiorgiBirth);
    ed.btAddClick();
    queueMemberDialog(kDavitPid, kDavitBirth);
    ed.btAddClick();
    QVERIFY(!ed.trySave());
    QCOMPARE(DialogService::lastText(), msg::SpecifyCommunication);
    ed.cbCommunication(1)->setChecked(true);
    ed.edContaqtPhone()->setText(QStringLiteral("  "));
    qobject_cast<QLineEdit *>(ed.control(QStringLiteral("edAddressNo")))->setText(QStringLiteral("12'ა"));
    QVERIFY(ed.trySave());

    const ResultSet rs = ServerConnection::instance().client().open(
        QStringLiteral("dspExec"), QStringLiteral("SELECT REC_ID, PHONE, ADDRESS_NO, FIRST_NAME, FAMILY_MEMBER FROM APPLICATIONS_V3 WHERE FID = '666000000010'"));
    QCOMPARE(rs.rows.size(), 1);
    QVERIFY(isNullValue(rs.rows[0][1]));
    QCOMPARE(rs.rows[0][2].toString(), QStringLiteral("12'ა"));
    QCOMPARE(rs.rows[0][3].toString(), QStringLiteral("ნინო"));
    QCOMPARE(rs.rows[0][4].toInt(), 1);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM APPLICATIONS_V3_FAMILY_MEMBERS WHERE REC_ID = %1").arg(rs.rows[0][0].toInt())), 3);

    // an editor opened on the saved record shows it and replaces the members on save
    TfrAddEditApplicationV3 again;
    DialogService::pushDialogHandler([&](QDialog *) {
        QCOMPARE(again.dmeFID()->value(), QStringLiteral("666000000010"));
        QVERIFY(!again.rgAppType()->isEnabled());
        QCOMPARE(again.members().size(), 3);
        again.selectMember(2);
        DialogService::pushAnswer(QMessageBox::Ok);
        again.btDeleteClick();
        again.btOk()->click();
    });
    again.ShowForm(fmEdit, rs.rows[0][0].toInt());
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM APPLICATIONS_V3_FAMILY_MEMBERS WHERE REC_ID = %1").arg(rs.rows[0][0].toInt())), 2);
}

// Two different entries after a confirmation empty the input but leave the number confirmed
// before: the save refuses with the number's message, writes nothing and keeps the rest of
// the input; the number confirmed again saves the same input.
void TestApplicationWindows::mismatchAfterConfirmation_data()
{
    QTest::addColumn<bool>("edit");
    QTest::addColumn<bool>("family");
    QTest::addColumn<QString>("fid");
    QTest::newRow("new application, FID") << false << true << QStringLiteral("666000000060");
    QTest::newRow("new application, private number") << false << false << QStringLiteral("666000000061");
    QTest::newRow("saved application, FID") << true << true << QStringLiteral("666000000062");
    QTest::newRow("saved application, private number") << true << false << QStringLiteral("666000000063");
}

void TestApplicationWindows::mismatchAfterConfirmation()
{
    QFETCH(bool, edit);
    QFETCH(bool, family);
    QFETCH(QString, fid);
    const QString phone = QStringLiteral("599000000");
    int recId = -1;
    if (edit) {
        recId = 940000 + fid.right(2).toInt();
        insertNinosApplication(recId, fid);
    }
    const auto rows = [&] { return scalar(QStringLiteral("SELECT COUNT(*) FROM APPLICATIONS_V3 WHERE FID = '%1'").arg(fid)); };
    const auto rowsWithPhone = [&] {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM APPLICATIONS_V3 WHERE FID = '%1' AND PHONE = '%2'").arg(fid, phone));
    };

    TfrAddEditApplicationV3 ed;
    bool handled = false;
    DialogService::pushDialogHandler([&](QDialog *d) {
        handled = true;
        d->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(d));
        if (!edit) {
            ed.edOpDate()->setText(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
            bool mustReturn = true;
            QVERIFY(ed.dmeFIDCheck(fid, mustReturn));
            ed.dmeFID()->setValue(fid);
            confirmApplicant(ed, kNinoPid, kNinoBirth);
            ed.familyMemberButton(0)->click();
            ed.cbCommunication(1)->setChecked(true);
        }
        ed.edContaqtPhone()->setText(phone);
        TDoubleMaskEdit *dme = family ? ed.dmeFID() : ed.dmePID();
        TDoubleMaskEdit *other = family ? ed.dmePID() : ed.dmeFID();
        const QString confirmed = family ? fid : kNinoPid;
        QCOMPARE(dme->shownValue(), confirmed);

        typeEntries(dme, family ? QStringLiteral("100000000011") : QStringLiteral("01001000011"),
                    family ? QStringLiteral("100000000012") : QStringLiteral("01001000012"));
        QCOMPARE(DialogService::lastText(), QStringLiteral("Double Error!!!"));
        QCOMPARE(TDoubleMaskEdit::editText(dme->firstEdit()), family ? kEmptyFid : kEmptyPid);
        QCOMPARE(dme->value().trimmed(), confirmed);   // the input keeps it, out of sight

        const int boxes = DialogService::shown().size();
        ed.btOk()->click();
        QCOMPARE(DialogService::shown().size(), boxes + 1);
        QCOMPARE(DialogService::lastText(), family ? msg::EnterFid : msg::EnterPid);
        QVERIFY(ed.isVisible());
        QCOMPARE(QApplication::focusWidget(), dme->firstEdit());
        QCOMPARE(rows(), edit ? 1 : 0);
        QCOMPARE(rowsWithPhone(), 0);
        // the rest of the input stays as typed
        QCOMPARE(ed.edContaqtPhone()->text(), phone);
        QCOMPARE(ed.edFirstName()->text(), QStringLiteral("ნინო"));
        QCOMPARE(other->shownValue(), family ? kNinoPid : fid);
        QCOMPARE(ed.members().size(), 1);
        QVERIFY(ed.cbCommunication(1)->isChecked());

        // the number confirmed again: the same input saves
        dme->setValue(confirmed);
        ed.btOk()->click();
        QVERIFY(!ed.isVisible());
    });
    ed.ShowForm(edit ? fmEdit : fmAdd, recId);
    QVERIFY(handled);
    QCOMPARE(rows(), 1);
    QCOMPARE(rowsWithPhone(), 1);
}

// The member dialog: a mismatch after the registry confirmed a number leaves no member to
// accept, whether the member is new or edited; the list keeps what it had and the dialog
// keeps the typed birth date.
void TestApplicationWindows::memberDialogMismatchAfterConfirmation_data()
{
    QTest::addColumn<bool>("editing");
    QTest::newRow("new member") << false;
    QTest::newRow("member edited") << true;
}

void TestApplicationWindows::memberDialogMismatchAfterConfirmation()
{
    QFETCH(bool, editing);
    TfrAddEditApplicationV3 ed;
    ed.fFormMode = fmAdd;
    confirmApplicant(ed, kNinoPid, kNinoBirth);
    ed.familyMemberButton(1)->click();   // the applicant is not listed
    queueMemberDialog(kGiorgiPid, kGiorgiBirth);
    ed.btAddClick();
    QCOMPARE(ed.members().size(), 1);

    bool handled = false;
    DialogService::pushDialogHandler([&](QDialog *d) {
        auto *dlg = qobject_cast<TfrApplicationV3AddEditFamilyMember *>(d);
        QVERIFY(dlg);
        handled = true;
        d->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(d));
        dlg->edBirthDate()->setDate(kDavitBirth);
        typeEntries(dlg->dmePID(), kDavitPid, kDavitPid);   // the registry knows him
        QVERIFY(dlg->btOk()->isEnabled());
        QCOMPARE(dlg->member().pid, kDavitPid);

        typeEntries(dlg->dmePID(), QStringLiteral("01001000011"), QStringLiteral("01001000012"));
        QCOMPARE(DialogService::lastText(), QStringLiteral("Double Error!!!"));
        QCOMPARE(dlg->dmePID()->value(), kDavitPid);   // the input keeps it, out of sight
        QCOMPARE(dlg->member().pid, QString());
        dlg->btOk()->click();
        QVERIFY(dlg->isVisible());
        QVERIFY(!dlg->btOk()->isEnabled());
        QCOMPARE(dlg->edBirthDate()->date(), kDavitBirth);
    });
    if (editing) {
        ed.selectMember(0);
        QVERIFY(ed.btEdit()->isEnabled());
        ed.btEditClick();
    } else {
        ed.btAddClick();
    }
    QVERIFY(handled);
    QCOMPARE(ed.members().size(), 1);
    QCOMPARE(ed.members().rows().at(0).pid, kGiorgiPid);
}

// The application server unreachable: the FID check accepts nothing and leaves every type
// selectable; OK shows the error and keeps the editor open with all its input, which saves
// once the server answers again.
void TestApplicationWindows::serverFailureKeepsInput()
{
    const QString fid = QStringLiteral("666000000080");
    const QUrl good = ServerConnection::instance().baseUrl();
    const QUrl down(QStringLiteral("http://127.0.0.1:%1").arg(test::freeLoopbackPort()));
    TfrAddEditApplicationV3 ed;
    bool handled = false;
    DialogService::pushDialogHandler([&](QDialog *) {
        handled = true;
        ed.edOpDate()->setText(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
        bool mustReturn = false;
        ServerConnection::instance().setBaseUrl(down);
        QVERIFY(!ed.dmeFIDCheck(fid, mustReturn));
        ServerConnection::instance().setBaseUrl(good);
        QVERIFY(mustReturn);
        QCOMPARE(DialogService::shown().last().kind, DialogService::Kind::Error);
        for (int i = 0; i < 3; ++i)
            QVERIFY(ed.appTypeButton(i)->isEnabled());

        QVERIFY(ed.dmeFIDCheck(fid, mustReturn));
        ed.dmeFID()->setValue(fid);
        confirmApplicant(ed, kNinoPid, kNinoBirth);
        ed.familyMemberButton(0)->click();
        queueMemberDialog(kGiorgiPid, kGiorgiBirth);
        ed.btAddClick();
        ed.cbCommunication(3)->setChecked(true);
        ed.edContaqtPhone()->setText(QStringLiteral("599111222"));
        const ApplicationV3Record typed = ed.record();

        ServerConnection::instance().setBaseUrl(down);
        const int boxes = DialogService::shown().size();
        ed.btOk()->click();
        ServerConnection::instance().setBaseUrl(good);
        QCOMPARE(DialogService::shown().size(), boxes + 1);
        QCOMPARE(DialogService::shown().last().kind, DialogService::Kind::Error);
        QVERIFY(ed.isVisible());
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM APPLICATIONS_V3 WHERE FID = '%1'").arg(fid)), 0);
        const ApplicationV3Record kept = ed.record();
        QCOMPARE(kept.fid, typed.fid);
        QCOMPARE(kept.pid, typed.pid);
        QCOMPARE(kept.firstName, typed.firstName);
        QCOMPARE(kept.phone, typed.phone);
        QCOMPARE(kept.communicationBits, typed.communicationBits);
        QCOMPARE(ed.members().size(), 2);

        ed.btOk()->click();
        QVERIFY(!ed.isVisible());
    });
    ed.ShowForm(fmAdd, -1);
    QVERIFY(handled);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM APPLICATIONS_V3 WHERE FID = '%1' AND PHONE = '599111222'").arg(fid)), 1);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM APPLICATIONS_V3_FAMILY_MEMBERS M JOIN APPLICATIONS_V3 A ON A.REC_ID = M.REC_ID "
                                   "WHERE A.FID = '%1'").arg(fid)), 2);
}

// Another user authorises, then deletes, the application while it is open for editing: each
// save says so, writes nothing and keeps the input; the editor stays open.
void TestApplicationWindows::editOfAuthorisedOrDeletedApplicationRefused()
{
    const int recId = 940090;
    const QString fid = QStringLiteral("666000000090");
    const ParamList id{makeParam(QStringLiteral("ID"), recId)};
    insertNinosApplication(recId, fid);
    const QString phone = QStringLiteral("599000090");

    TfrAddEditApplicationV3 ed;
    bool handled = false;
    DialogService::pushDialogHandler([&](QDialog *) {
        handled = true;
        ed.edContaqtPhone()->setText(phone);
        exec(QStringLiteral("UPDATE dbo.APPLICATIONS_V3 set REC_STATE=100-REC_STATE where REC_ID=:ID"), id);
        int boxes = DialogService::shown().size();
        ed.btOk()->click();
        QCOMPARE(DialogService::shown().size(), boxes + 1);
        QCOMPARE(DialogService::lastText(), *applications::editedStateProblem(qint64(100)));
        QVERIFY(ed.isVisible());
        QCOMPARE(ed.edContaqtPhone()->text(), phone);

        exec(QStringLiteral("DELETE FROM APPLICATIONS_V3 WHERE REC_ID = :ID"), id);
        boxes = DialogService::shown().size();
        ed.btOk()->click();
        QCOMPARE(DialogService::shown().size(), boxes + 1);
        QCOMPARE(DialogService::lastText(), *applications::editedStateProblem(std::nullopt));
        QVERIFY(ed.isVisible());
        QCOMPARE(ed.edContaqtPhone()->text(), phone);
        QCOMPARE(ed.members().size(), 1);
        ed.close();
    });
    ed.ShowForm(fmEdit, recId);
    QVERIFY(handled);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM APPLICATIONS_V3 WHERE FID = '%1'").arg(fid)), 0);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM APPLICATIONS_V3_FAMILY_MEMBERS WHERE REC_ID = %1").arg(recId)), 1);
}

// Enter on the type leads to the birth date, which comes before the private number checked
// against it; Enter on the family-member question leads to the city.
void TestApplicationWindows::enterLeavesTheGroups()
{
    TfrAddEditApplicationV3 ed;
    bool handled = false;
    DialogService::pushDialogHandler([&](QDialog *d) {
        handled = true;
        d->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(d));
        const auto focusIn = [](QWidget *w) {
            QWidget *f = QApplication::focusWidget();
            return f && (f == w || w->isAncestorOf(f));
        };
        const struct { QAbstractButton *from; QWidget *to; } steps[] = {
            {ed.appTypeButton(0), ed.edBirthDate()}, {ed.familyMemberButton(1), ed.edCity()}};
        for (const auto &step : steps) {
            step.from->setFocus(Qt::TabFocusReason);
            QVERIFY(step.from->hasFocus());
            QTest::keyClick(step.from, Qt::Key_Return);
            QVERIFY2(focusIn(step.to), qPrintable(step.to->objectName()));
        }
        QCOMPARE(ed.familyMemberAnswer(), -1);   // Enter answers nothing

        // from the birth date on: the private number's two entries, then the question
        ed.edBirthDate()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), ed.dmePID()->firstEdit());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), ed.dmePID()->secondEdit());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(ed.rgFamilyMember()->isAncestorOf(QApplication::focusWidget()));
        QCOMPARE(ed.familyMemberAnswer(), -1);
        QCOMPARE(DialogService::shown().size(), 0);   // nobody looked up for empty entries
        ed.btCancel()->click();
    });
    ed.ShowForm(fmAdd, -1);
    QVERIFY(handled);
}

// The family-member question answered before the applicant is confirmed: "yes" lists the
// applicant once confirmed, "no" keeps the confirmed applicant out of the list.
void TestApplicationWindows::applicantConfirmedAfterAnswer()
{
    TfrAddEditApplicationV3 ed;
    bool handled = false;
    DialogService::pushDialogHandler([&](QDialog *d) {
        handled = true;
        d->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(d));
        ed.familyMemberButton(0)->click();
        QCOMPARE(ed.members().size(), 0);   // nobody to list yet
        ed.edBirthDate()->setDate(kNinoBirth);
        typeEntries(ed.dmePID(), kNinoPid, kNinoPid);
        QCOMPARE(ed.dmePID()->shownValue(), kNinoPid);
        QCOMPARE(ed.members().size(), 1);
        QCOMPARE(ed.members().rows().at(0).pid, kNinoPid);
        QCOMPARE(ed.members().rows().at(0).firstName, ed.edFirstName()->text());
        ed.selectMember(0);
        QVERIFY(!ed.btEdit()->isEnabled());

        // "no", then another applicant who was listed as a member: taken out of the list
        ed.familyMemberButton(1)->click();
        QCOMPARE(ed.members().size(), 0);
        queueMemberDialog(kGiorgiPid, kGiorgiBirth);
        ed.btAddClick();
        QCOMPARE(ed.members().size(), 1);
        d->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(d));
        ed.edBirthDate()->setDate(kGiorgiBirth);
        typeEntries(ed.dmePID(), kGiorgiPid, kGiorgiPid);
        QCOMPARE(ed.dmePID()->shownValue(), kGiorgiPid);
        QCOMPARE(ed.members().size(), 0);
        ed.btCancel()->click();
    });
    ed.ShowForm(fmAdd, -1);
    QVERIFY(handled);
}

void TestApplicationWindows::listFiltersAuthorisationAndColours()
{
    // an application listing a member, found by the member's private number
    TfrAddEditApplicationV3 ed;
    ed.fFormMode = fmAdd;
    ed.iRecId = -1;
    ed.edOpDate()->setText(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    ed.dmeFID()->setValue(QStringLiteral("666000000020"));
    confirmApplicant(ed, kGiorgiPid, kGiorgiBirth);
    const QDate adult = QDate::currentDate().addDays(-kAdultAgeDays);
    queueMemberDialog(kAdultPid, adult);
    ed.btAddClick();
    ed.cbCommunication(2)->setChecked(true);
    QVERIFY(ed.trySave());

    TfrListApplicationV3 list;
    list.FormCreate();
    QCOMPARE(list.windowTitle(), QStringLiteral("List Application V3"));
    QCOMPARE(list.btAdd()->isEnabled(), session().REGION_ID != 0 || session().USER_ID == 91);
    list.edPID()->setText(kAdultPid);
    list.btFindClick();
    QCOMPARE(list.cdsListFilteredData->RecordCount(), 1);
    QVERIFY(list.btEdit()->isEnabled() && list.btDelete()->isEnabled() && list.btAutorize()->isEnabled());

    // authorise: silver, no edit, no delete; view and export stay
    DialogService::pushAnswer(QMessageBox::Ok);
    list.btAutorizeClick();
    QCOMPARE(list.cdsListFilteredData->FieldByName(QStringLiteral("REC_STATE")).asInteger(), 100);
    QVERIFY(!list.btEdit()->isEnabled() && !list.btDelete()->isEnabled());
    QVERIFY(list.btView()->isEnabled() && list.btExcel()->isEnabled());
    const QModelIndex cell = list.dsListFilteredData->index(0, 0);
    QCOMPARE(list.dsListFilteredData->data(cell, Qt::BackgroundRole).value<QColor>(), QColor(192, 192, 192));
    // Cancel executes nothing (but refreshes)
    DialogService::pushAnswer(QMessageBox::Cancel);
    list.btAutorizeClick();
    QCOMPARE(list.cdsListFilteredData->FieldByName(QStringLiteral("REC_STATE")).asInteger(), 100);
    // a second authorisation reopens it
    DialogService::pushAnswer(QMessageBox::Ok);
    list.btAutorizeClick();
    QCOMPARE(list.cdsListFilteredData->FieldByName(QStringLiteral("REC_STATE")).asInteger(), 0);
    QVERIFY(list.btEdit()->isEnabled() && list.btDelete()->isEnabled());

    // another user authorises it while this list still shows it open: the delete is refused
    const int recId = list.cdsListFilteredData->FieldByName(QStringLiteral("REC_ID")).asInteger();
    exec(QStringLiteral("UPDATE dbo.APPLICATIONS_V3 set REC_STATE=100-REC_STATE where REC_ID=:ID"), {makeParam(QStringLiteral("ID"), recId)});
    QVERIFY(list.btDelete()->isEnabled());
    DialogService::pushAnswer(QMessageBox::Ok);
    list.btDeleteClick();
    QCOMPARE(DialogService::lastText(), TfrRegisterV3ListBase::authorisedMeanwhileMessage());
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM APPLICATIONS_V3 WHERE REC_ID = %1").arg(recId)), 1);
    QCOMPARE(list.cdsListFilteredData->FieldByName(QStringLiteral("REC_STATE")).asInteger(), 100);
    QVERIFY(!list.btDelete()->isEnabled());
    exec(QStringLiteral("UPDATE dbo.APPLICATIONS_V3 set REC_STATE=100-REC_STATE where REC_ID=:ID"), {makeParam(QStringLiteral("ID"), recId)});

    // a FID typed makes the private number irrelevant
    list.edFID1()->setText(QStringLiteral("666000000010"));
    list.btFindClick();
    QCOMPARE(list.cdsListFilteredData->RecordCount(), 1);
    QCOMPARE(list.cdsListFilteredData->FieldByName(QStringLiteral("FID")).asString(), QStringLiteral("666000000010"));
}

void TestApplicationWindows::addNeedsRegionOrUser91_data()
{
    QTest::addColumn<int>("region");
    QTest::addColumn<int>("userId");
    QTest::addColumn<bool>("canAdd");
    QTest::newRow("user of a region") << 3 << 5 << true;
    QTest::newRow("no region") << 0 << 5 << false;
    QTest::newRow("no region, user 91") << 0 << 91 << true;
}

// Adding needs a region or user 91, whatever the group; edit and delete are shown to every
// group.  The rule holds at creation and again when the window is activated.
void TestApplicationWindows::addNeedsRegionOrUser91()
{
    QFETCH(int, region);
    QFETCH(int, userId);
    QFETCH(bool, canAdd);
    const TSessionInfo saved = session();
    auto restore = qScopeGuard([&] { setSession(saved); });
    TSessionInfo s = saved;
    s.REGION_ID = region;
    s.USER_ID = userId;
    s.SupervisorGroup = false;
    setSession(s);
    TfrListApplicationV3 list;
    list.FormCreate();
    QCOMPARE(list.btAdd()->isEnabled(), canAdd);
    QVERIFY(!list.btEdit()->isHidden() && !list.btDelete()->isHidden());
    list.btAdd()->setEnabled(!canAdd);
    list.FormActivate();
    QCOMPARE(list.btAdd()->isEnabled(), canAdd);
}

void TestApplicationWindows::archiveViewerIsReadOnly()
{
    exec(QStringLiteral("INSERT INTO APPLICATIONS_V3_ARC (REC_ID, APPLICATION_TYPE, FID, DOC_DATE, PID, STATE, STATE_STR, OWNER, REGION_ID, CITY) "
                        "VALUES (920001, 2, '666000000030', '2020-01-05', '01001000002', 3, N'გენერაციაში არ წავიდა', :O, :R, N'ქუთაისი')"),
         {makeParam(QStringLiteral("O"), m_user.id), makeParam(QStringLiteral("R"), m_user.region)});
    exec(QStringLiteral("INSERT INTO APPLICATIONS_V3_FAMILY_MEMBERS_ARC (REC_ID, ITEM_NO, PID, FIRST_NAME, PERSON_STATE, PERSON_STATE_TEXT) "
                        "VALUES (920001, 1, '01001000002', N'ნინო', 0, NULL), (920001, 2, '01001000001', N'გიორგი', 5, N'გარდაიცვალა')"));
    TfrAddEditApplicationV3Arc viewer;
    bool checked = false;
    DialogService::pushDialogHandler([&](QDialog *) {
        checked = true;
        QCOMPARE(viewer.windowTitle(), QStringLiteral("View"));
        QVERIFY(viewer.btOk()->isHidden());
        QVERIFY(viewer.btAdd()->isHidden() && viewer.btDelete()->isHidden());
        QVERIFY(!viewer.btAdd()->isEnabled());
        QCOMPARE(viewer.members().size(), 2);
        viewer.selectMember(0);
        QVERIFY(!viewer.btEdit()->isEnabled());
        QCOMPARE(viewer.lbState()->text(), QStringLiteral("გენერაციაში არ წავიდა"));
        QCOMPARE(viewer.appType(), 2);
        // the address lists hold the values shown (nothing is looked up here)
        auto *city = qobject_cast<QComboBox *>(viewer.control(QStringLiteral("edCity")));
        QVERIFY(city);
        QCOMPARE(city->currentText(), QStringLiteral("ქუთაისი"));
        QCOMPARE(city->count(), 1);
        QVERIFY(!viewer.trySave());
        // numbers typed in the viewer are not checked: the shown kind stays, nobody is looked up
        const int dialogs = DialogService::shown().size();
        bool mustReturn = true;
        QVERIFY(viewer.dmeFIDCheck(QStringLiteral("666000000039"), mustReturn)); // a family with no application
        QCOMPARE(viewer.appType(), 2);
        QVERIFY(!viewer.gbMizezi()->isHidden());
        QVERIFY(viewer.dmePIDCheck(QStringLiteral("12312312312"), mustReturn));
        QCOMPARE(DialogService::shown().size(), dialogs);
    });
    viewer.ShowForm(fmView, 920001);
    QVERIFY(checked);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM APPLICATIONS_V3_FAMILY_MEMBERS_ARC WHERE REC_ID = 920001")), 2);

    TfrListApplicationV3Arc list;
    list.FormCreate();
    QVERIFY(list.btAdd()->isHidden() && list.btEdit()->isHidden() && list.btDelete()->isHidden());
    QVERIFY(!list.btAutorize());
    list.edFID1()->setText(QStringLiteral("666000000030"));
    list.dtpDateFrom()->setDate(QDate::currentDate().addDays(-1));
    list.btFindClick();
    QCOMPARE(list.cdsListFilteredData->RecordCount(), 1);
    QCOMPARE(list.dsListFilteredData->data(list.dsListFilteredData->index(0, 0), Qt::BackgroundRole).value<QColor>(),
             QColor(240, 128, 128));

    // only a STATE of 0 keeps the default colour (negative states are marked too)
    const struct { int recId; const char *fid; int state; bool marked; } states[] = {
        {920002, "666000000031", 0, false}, {920003, "666000000032", -1, true}, {920004, "666000000033", 100, true}};
    for (const auto &c : states) {
        exec(QStringLiteral("INSERT INTO APPLICATIONS_V3_ARC (REC_ID, APPLICATION_TYPE, FID, STATE, OWNER, REGION_ID) "
                            "VALUES (:ID, 0, :FID, :S, :O, :R)"),
             {makeParam(QStringLiteral("ID"), c.recId), makeParam(QStringLiteral("FID"), QString::fromLatin1(c.fid)),
              makeParam(QStringLiteral("S"), c.state), makeParam(QStringLiteral("O"), m_user.id),
              makeParam(QStringLiteral("R"), m_user.region)});
        list.edFID1()->setText(QString::fromLatin1(c.fid));
        list.btFindClick();
        QCOMPARE(list.cdsListFilteredData->RecordCount(), 1);
        const QVariant colour = list.dsListFilteredData->data(list.dsListFilteredData->index(0, 0), Qt::BackgroundRole);
        QVERIFY2(colour.isValid() == c.marked, c.fid);
        if (c.marked)
            QCOMPARE(colour.value<QColor>(), QColor(240, 128, 128));
    }

    // the status label: empty for a NULL status; "*" as designed when the record is gone
    for (const auto &[recId, label] : {std::pair{920002, QString()}, std::pair{929999, QStringLiteral("*")}}) {
        TfrAddEditApplicationV3Arc v;
        bool shown = false;
        DialogService::pushDialogHandler([&, label = label](QDialog *) {
            shown = true;
            QCOMPARE(v.lbState()->text(), label);
            QCOMPARE(v.members().size(), 0);
        });
        v.ShowForm(fmView, recId);
        QVERIFY(shown);
    }
}

void TestApplicationWindows::declarationsPidFilter()
{
    exec(QStringLiteral("INSERT INTO DECLARATIONS_V3 (REC_ID, FID, REGION_ID, OWNER, CITY, FO_FIRST_NAME, HOME_1) "
                        "VALUES (930001, '666000000040', 1, :O, 'ÈÁÉËÉÓÉ', 'ÍÉÍÏ', '12À')"),
         {makeParam(QStringLiteral("O"), m_user.id)});
    exec(QStringLiteral("INSERT INTO DECLARATIONS_V3 (REC_ID, FID, REGION_ID, OWNER) VALUES (930002, '666000000041', 1, :O)"),
         {makeParam(QStringLiteral("O"), m_user.id)});
    exec(QStringLiteral("INSERT INTO DECLARATIONS_V3_FAMILY_MEMBERS (REC_ID, ITEM_NO, PID) VALUES (930001, 1, '98000000009')"));
    exec(QStringLiteral("INSERT INTO APPLICATIONS_V3_FAMILY_MEMBERS (REC_ID, ITEM_NO, PID) VALUES (930002, 1, '98000000009')"));
    TfrListDeclarationV3 list;
    list.FormCreate();
    QCOMPARE(list.windowTitle(), QStringLiteral("List Declaraication V3"));
    list.edPID()->setText(QStringLiteral("98000000009"));
    list.btFindClick();
    QCOMPARE(list.cdsListFilteredData->RecordCount(), 1);
    QCOMPARE(list.cdsListFilteredData->FieldByName(QStringLiteral("REC_ID")).asInteger(), 930001);
    // the declaration's legacy-encoded texts are shown in Georgian letters
    const auto shown = [&](const char *field) {
        const auto *m = list.dsListFilteredData;
        for (int c = 0; c < m->columnCount(); ++c)
            if (m->headerData(c, Qt::Horizontal).toString() == QLatin1String(field))
                return m->data(m->index(0, c)).toString();
        return QStringLiteral("<no column>");
    };
    QCOMPARE(shown("CITY"), QStringLiteral("თბილისი"));
    QCOMPARE(shown("FO_FIRST_NAME"), QStringLiteral("ნინო"));
    QCOMPARE(shown("HOME_1"), QStringLiteral("12ა"));
    QCOMPARE(shown("FID"), QStringLiteral("666000000040"));
    DialogService::pushAnswer(QMessageBox::Ok);
    list.btAutorizeClick();
    QCOMPARE(list.cdsListFilteredData->FieldByName(QStringLiteral("REC_STATE")).asInteger(), 100);
    QVERIFY(!list.btDelete()->isEnabled());
    QCOMPARE(list.dsListFilteredData->data(list.dsListFilteredData->index(0, 0), Qt::BackgroundRole).value<QColor>(),
             QColor(192, 192, 192));
    list.btDeleteClick(); // refused without a question
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM DECLARATIONS_V3 WHERE REC_ID = 930001")), 1);
    // authorised twice: open again, and deleted after the question
    DialogService::pushAnswer(QMessageBox::Ok);
    list.btAutorizeClick();
    QCOMPARE(list.cdsListFilteredData->FieldByName(QStringLiteral("REC_STATE")).asInteger(), 0);
    QVERIFY(list.btDelete()->isEnabled());
    DialogService::pushAnswer(QMessageBox::Ok);
    list.btDeleteClick();
    QCOMPARE(DialogService::lastText(), QStringLiteral("Are You Sure?"));
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM DECLARATIONS_V3 WHERE REC_ID = 930001")), 0);

    // a FID typed wins over the private number
    list.edFID1()->setText(QStringLiteral("666000000041"));
    list.btFindClick();
    QCOMPARE(list.cdsListFilteredData->RecordCount(), 1);
    QCOMPARE(list.cdsListFilteredData->FieldByName(QStringLiteral("REC_ID")).asInteger(), 930002);
}

void TestApplicationWindows::postalCodeLookups()
{
    // the postal tables hold legacy-encoded names; the lists show them in Unicode
    exec(QStringLiteral("INSERT INTO ZIP_CODE_CITYS_2 (ZIP_CODE, CITY) VALUES ('9901', 'ÈÁÉËÉÓÉ')"));
    exec(QStringLiteral("INSERT INTO ZIP_CODE_VILLAGES_2 (ZIP_CODE, GOVERNMENT, VILLAGE) VALUES ('9901', 'ÂÏÒÉ', 'ÓÏ×ÄËÉ 1'), ('9901', 'ÂÏÒÉ', 'ÓÏ×ÄËÉ 2'), ('9901', 'ÓáÅÀ', 'ÓáÅÀ ÓÏ×ÄËÉ')"));
    TfrAddEditApplicationV3 ed;
    ed.fFormMode = fmAdd;
    ed.edZipCode()->setText(QStringLiteral("9901"));
    ed.edZipCodeExit();
    QCOMPARE(DialogService::shown().size(), 0);
    QCOMPARE(ed.edCity()->count(), 1);
    QCOMPARE(ed.edCity()->itemText(0), QStringLiteral("თბილისი"));
    QCOMPARE(ed.edCity()->currentText(), QString());   // nothing selected afterwards
    QCOMPARE(ed.edRegion()->count(), 2);
    ed.edRegion()->setEditText(QStringLiteral("გორი"));
    ed.edRegionExit();
    QCOMPARE(ed.edVillage()->count(), 2);

    // the address chosen and typed: passing again through the unchanged code and unit keeps
    // it (the lists are refilled); a server failure keeps it too; a new code empties it
    ed.edCity()->setCurrentIndex(0);
    ed.edVillage()->setCurrentIndex(1);
    ed.edAddress()->setEditText(QStringLiteral("ქუჩა 5"));
    const auto address = [&ed] {
        return QStringList{ed.edCity()->currentText(), ed.edRegion()->currentText(),
                           ed.edVillage()->currentText(), ed.edAddress()->currentText()};
    };
    const QStringList typed = address();
    QCOMPARE(typed.at(0), QStringLiteral("თბილისი"));
    ed.edZipCodeExit();
    ed.edRegionExit();
    QCOMPARE(address(), typed);
    QCOMPARE(ed.edCity()->count(), 1);
    QCOMPARE(ed.edVillage()->count(), 2);

    ed.edZipCode()->setText(QStringLiteral("9902"));
    const QUrl good = ServerConnection::instance().baseUrl();
    ServerConnection::instance().setBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(test::freeLoopbackPort())));
    ed.edZipCodeExit();
    QCOMPARE(DialogService::shown().last().kind, DialogService::Kind::Error);
    ed.edRegion()->setEditText(QStringLiteral("სხვა"));
    ed.edRegionExit();
    QCOMPARE(DialogService::shown().size(), 2);
    ServerConnection::instance().setBaseUrl(good);
    ed.edRegion()->setEditText(QStringLiteral("გორი"));
    QCOMPARE(address(), typed);

    ed.edZipCodeExit();   // the code the lists were never filled for
    QCOMPARE(ed.edCity()->currentText(), QString());
    QCOMPARE(ed.edAddress()->currentText(), QString());
    QCOMPARE(ed.edCity()->count(), 0);

    // a saved application keeps its address when the user only passes through the fields
    exec(QStringLiteral("INSERT INTO APPLICATIONS_V3 (REC_ID, APPLICATION_TYPE, FID, DOC_DATE, REGION_ID, FIRST_NAME, LAST_NAME, "
                        "BIRTH_DATE, PID, FAMILY_MEMBER, ZIP_CODE, CITY, REGION, VILLAGE, ADDRESS, COMMUNICATION_TYPE, OWNER) "
                        "VALUES (950001, 1, '666000000070', :D, :R, N'ნინო', N'ბერიძე', '1978-11-02', :PID, 0, '9901', "
                        "N'თბილისი', N'გორი', N'სოფელი 2', N'ქუჩა 5', 1, :O)"),
         {makeParam(QStringLiteral("D"), QDate::currentDate().toString(Qt::ISODate)),
          makeParam(QStringLiteral("R"), m_user.region), makeParam(QStringLiteral("PID"), kNinoPid),
          makeParam(QStringLiteral("O"), m_user.id)});
    TfrAddEditApplicationV3 saved;
    bool shown = false;
    DialogService::pushDialogHandler([&](QDialog *) {
        shown = true;
        saved.edZipCodeExit();
        saved.edRegionExit();
        QCOMPARE(saved.edCity()->count(), 1);
        saved.btOk()->click();
        QVERIFY(!saved.isVisible());
    });
    saved.ShowForm(fmEdit, 950001);
    QVERIFY(shown);
    const ResultSet rs = m_server->adminDatabase()->open(
        QString(), QStringLiteral("SELECT CITY, REGION, VILLAGE, ADDRESS FROM APPLICATIONS_V3 WHERE REC_ID = 950001"));
    QCOMPARE(rs.rows.size(), 1);
    QCOMPARE(rs.rows[0][0].toString(), QStringLiteral("თბილისი"));
    QCOMPARE(rs.rows[0][1].toString(), QStringLiteral("გორი"));
    QCOMPARE(rs.rows[0][2].toString(), QStringLiteral("სოფელი 2"));
    QCOMPARE(rs.rows[0][3].toString(), QStringLiteral("ქუჩა 5"));
}

void TestApplicationWindows::scoreWindowSteps()
{
    const QString csv = m_dir.filePath(QStringLiteral("scores.csv"));
    QFile f(csv);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("FID,SCORE,CUT DATE\n666000000050,1234.5,2024-01-31\n666000000051,99,2024-01-31\n");
    f.close();
    // The application editor leaves the Georgian layout on: the source's path is typed key by
    // key all the same and must arrive in Latin letters.
    keyboard::KeyboardLayouts::instance().installKeyFilter();
    QVERIFY(keyboard::KeyboardLayouts::instance().setGeoLayoutId(QStringLiteral("00000437")));
    keyboard::prSetGeoLayout();
    auto chooseCsv = [](const QString &path) {
        DialogService::pushDialogHandler([path](QDialog *d) {
            auto *dlg = qobject_cast<TfrOutsideSource *>(d);
            QVERIFY(dlg);
            dlg->rbCsv()->click();
            dlg->edSource()->clear();
            for (QChar c : path) {
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
                QCoreApplication::sendEvent(dlg->edSource(), &press);
            }
            QCOMPARE(dlg->edSource()->text(), path);
            dlg->btOk()->click();
        });
    };
    TfrCalculateScores w;
    QCOMPARE(w.windowTitle(), QStringLiteral("frCalculateScores"));
    chooseCsv(csv);
    w.runStep(QStringLiteral("btCalculate1"));
    QVERIFY(w.doneBox(QStringLiteral("btCalculate1"))->isChecked());
    QCOMPARE(DialogService::lastText(), QStringLiteral("2") + kRecordsAdded);
    const QStringList log = w.mmLog()->toPlainText().split(u'\n');
    QCOMPARE(log.first(), QStringLiteral(">>>>>> Begin CALCULATE part 1"));
    QVERIFY(log.at(1).endsWith(QStringLiteral("<       1>  Add FID:[666000000050]")));
    QCOMPARE(log.mid(3), QStringList({">>>>>> End CALCULATE part 1", ">>>>>> Begin CALCULATE part 2", "",
                                      ">>>>>> END CALCULATE part 2", ""}));
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM QUZO_SCORE WHERE CUT_DATE IS NOT NULL")), 2);
    QCOMPARE(w.pbImport()->value(), 2);

    // the same source again, or a cancelled dialog: nothing happens
    exec(QStringLiteral("DELETE [QUZO_SCORE]"));
    const int logLines = w.mmLog()->blockCount();
    chooseCsv(csv);
    w.runStep(QStringLiteral("btRecalculateMain"));
    w.runStep(QStringLiteral("btRecalculateMain")); // no handler queued: cancelled
    QCOMPARE(w.mmLog()->blockCount(), logLines);
    QVERIFY(!w.doneBox(QStringLiteral("btRecalculateMain"))->isChecked());
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM QUZO_SCORE")), 0);

    // a source that cannot be read: the step's first log line is written before the error
    chooseCsv(m_dir.filePath(QStringLiteral("missing.csv")));
    w.runStep(QStringLiteral("btDanishvnebi"));
    QCOMPARE(DialogService::shown().last().kind, DialogService::Kind::Error);
    QCOMPARE(w.mmLog()->toPlainText().split(u'\n').last(), scoreStep(QStringLiteral("btDanishvnebi")).before.last());
    QVERIFY(!w.doneBox(QStringLiteral("btDanishvnebi"))->isChecked());

    // an extra column stops the step after the staging table was emptied
    const QString extra = m_dir.filePath(QStringLiteral("extra.csv"));
    QFile e(extra);
    QVERIFY(e.open(QIODevice::WriteOnly));
    e.write("FID,NOTE\n666000000052,x\n");
    e.close();
    exec(QStringLiteral("INSERT INTO CONTROL_FIDS (FID) VALUES ('666000000099')"));
    chooseCsv(extra);
    w.runStep(QStringLiteral("btControl"));
    QVERIFY(!w.doneBox(QStringLiteral("btControl"))->isChecked());
    QCOMPARE(DialogService::shown().last().kind, DialogService::Kind::Error);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM CONTROL_FIDS")), 0);
    // the file put right under the same name: the failed step may run on it again
    QVERIFY(e.open(QIODevice::WriteOnly | QIODevice::Truncate));
    e.write("FID\n666000000052\n");
    e.close();
    chooseCsv(extra);
    w.runStep(QStringLiteral("btControl"));
    QVERIFY(w.doneBox(QStringLiteral("btControl"))->isChecked());
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM CONTROL_FIDS WHERE FID = '666000000052'")), 1);

    // an empty source empties the staging table, runs the procedure and reports 0 rows; the
    // bar shows an empty range, not a busy indicator
    const QString empty = m_dir.filePath(QStringLiteral("empty.csv"));
    QFile z(empty);
    QVERIFY(z.open(QIODevice::WriteOnly));
    z.write("FID\n");
    z.close();
    exec(QStringLiteral("INSERT INTO CONTROL_FIDS_BAD (FID) VALUES ('666000000098')"));
    chooseCsv(empty);
    w.runStep(QStringLiteral("btBadFids"));
    QVERIFY(w.doneBox(QStringLiteral("btBadFids"))->isChecked());
    QCOMPARE(DialogService::lastText(), QStringLiteral("0") + kRecordsAdded);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM CONTROL_FIDS_BAD")), 0);
    QCOMPARE(w.pbImport()->value(), 0);
    QVERIFY(w.pbImport()->maximum() > w.pbImport()->minimum());

    // the procedure-only step needs no source
    w.runStep(QStringLiteral("btSoialsPRN"));
    QVERIFY(w.doneBox(QStringLiteral("btSoialsPRN"))->isChecked());
    keyboard::prSetLatinLayout();
}

QTEST_MAIN(TestApplicationWindows)
#include "tst_applicationwindows.moc"
