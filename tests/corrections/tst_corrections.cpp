// The corrections registers and the rights groups under the offscreen platform, against the
// real application server and the fake civil registry: the registry outcomes of the personal
// data and representative checks, refused saves (also after two different entries in a
// double-entry input), a request entered by a case worker and
// authorised by a supervisor (applied to the declaration), and rights groups with a quote in
// their name.

#include "ClientDataSet.h"
#include "CorrectionsLogic.h"
#include "DialogService.h"
#include "DoubleMaskEdit.h"
#include "FakeServicesProcess.h"
#include "GeoText.h"
#include "ListAuthorise.h"
#include "ServerFixture.h"
#include "ServiceSettings.h"
#include "utAddEditCorrectAddress.h"
#include "utAddEditCorrectPersonLog.h"
#include "utAddEditGroups.h"
#include "utListCorrectAddress.h"
#include "utListCorrectPersonLog.h"
#include "utListGroups.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace zvk;
using namespace zvk::test;
using namespace zvk::corrections;

namespace {

const QString kGiorgi = QStringLiteral("01001000001");   // registry: გიორგი ბერიძე, 1975-03-14, male
const QDate kGiorgiBirth(1975, 3, 14);
const QString kDead = QStringLiteral("01001000013");     // deceased in the registry
const QString kUnknown = QStringLiteral("12312312312");  // unknown to the registry

template <typename L> class Open : public L {
public:
    using L::currentValue;
    using L::dbgListFilteredDataGetCellParams;
};

/// An address editor (adding) with the FID typed twice and confirmed.
void confirmFid(TfrAddEditCorrectAddress &ed, const QString &fid)
{
    ed.fFormMode = fmAdd;
    bool mustReturn = true;
    QVERIFY(ed.dmeFIDCheck(fid, mustReturn));
    QVERIFY(!mustReturn);
    ed.dmeFID()->setValue(fid);
    ed.dmeFIDExit();
}

/// Shows the editor as the active window, so that its double-entry inputs confirm on leaving.
void showActive(QDialog &ed)
{
    ed.show();
    ed.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&ed));
}

/// Types `first` and `second` into the two edits of a double-entry input and tabs on.
void typeEntries(TDoubleMaskEdit *dme, const QString &first, const QString &second)
{
    for (int i = 0; i < 2; ++i) {
        QLineEdit *e = i == 0 ? dme->firstEdit() : dme->secondEdit();
        e->setFocus(Qt::TabFocusReason);
        e->setCursorPosition(0);
        for (QChar c : i == 0 ? first : second)
            QTest::keyClick(e, c.toLatin1());
        QTest::keyClick(e, Qt::Key_Tab);
    }
}

/// Moves a list's cursor to the row with that REC_ID.
bool gotoRecord(TfrListForm &list, qint64 recId)
{
    return list.cdsListFilteredData->Locate(QStringLiteral("REC_ID"), recId);
}

} // namespace

class TestCorrections : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init() { DialogService::reset(); }

    void personRegistryCheck_data();
    void personRegistryCheck();
    void personSaveRefusals();
    void personCheckGoesStale_data();
    void personCheckGoesStale();
    void personMismatchAfterConfirmation_data();
    void personMismatchAfterConfirmation();
    void personRequestAuthorised();
    void representativeStartValue_data();
    void representativeStartValue();
    void representativeLookup_data();
    void representativeLookup();
    void addressRequestAuthorised();
    void addressMismatchAfterConfirmation_data();
    void addressMismatchAfterConfirmation();
    void rightsGroups();

private:
    void loginAs(const char *name);
    /// A person editor with the family of `pid` confirmed and that person's member chosen.
    void prepareMember(TfrAddEditCorrectPersonLog &ed, const QString &pid);
    QString fidOf(const QString &pid);
    /// Requests of a correction log (CORRECT_PERSON_LOG or CORRECT_ADDRESS_LOG) with that
    /// document number.
    int logRows(const QString &table, const QString &docNo);

    ServerFixture m_fx;
    std::unique_ptr<FakeServicesProcess> m_fake;
};

int TestCorrections::logRows(const QString &table, const QString &docNo)
{
    return m_fx.scalar(QStringLiteral("select count(*) from %1 where DOC_NO = :D").arg(table),
                       {makeParam(QStringLiteral("D"), docNo)}).toInt();
}

void TestCorrections::initTestCase()
{
    m_fake = std::make_unique<FakeServicesProcess>();
    QVERIFY2(m_fake->isRunning(), qPrintable(m_fake->errorText()));
    services::ServiceSettings::setCurrent(m_fake->settings());
    QVERIFY2(m_fx.ok(), qPrintable(m_fx.error()));
    DialogService::setScripted(true);
    loginAs("SUPER4"); // the fixture's own client for arranging and checking data
    loginAs("WORKER");
}

void TestCorrections::loginAs(const char *name)
{
    const DemoUserInfo u = m_fx.server.demoUser([name](const DemoUserInfo &d) { return d.name == QLatin1String(name); });
    QVERIFY2(u.id != 0, name);
    QVERIFY(m_fx.loginAs(u));
}

QString TestCorrections::fidOf(const QString &pid)
{
    return m_fx.scalar(QStringLiteral("select FID from vw_DEC_V1_AND_V2_PERSONS where PID = :PID"),
                       {makeParam(QStringLiteral("PID"), pid)}).toString();
}

void TestCorrections::prepareMember(TfrAddEditCorrectPersonLog &ed, const QString &pid)
{
    const ResultSet rs = m_fx.open(QStringLiteral("select FID, ITEM_NO from vw_DEC_V1_AND_V2_PERSONS where PID = :PID"),
                                   {makeParam(QStringLiteral("PID"), pid)});
    QCOMPARE(rs.rows.size(), 1);
    const QString fid = rs.rows.at(0).value(0).toString();
    bool mustReturn = true;
    QVERIFY(ed.dmeFIDCheck(fid, mustReturn));
    QVERIFY(!mustReturn);
    ed.dmeFID()->setValue(fid);
    ed.dmeFIDExit();
    QVERIFY(ed.cbItemNo()->count() >= rs.rows.at(0).value(1).toInt());
    ed.cbItemNo()->setCurrentIndex(rs.rows.at(0).value(1).toInt() - 1);
    ed.cbItemNoExit();
    QCOMPARE(TDoubleMaskEdit::editText(ed.edOldPid()), pid);
    QCOMPARE(ed.edBirthDate()->date(), ed.edOldBirthDate()->date()); // the old birth date is the start
}

void TestCorrections::personRegistryCheck_data()
{
    QTest::addColumn<QString>("pid");
    QTest::addColumn<int>("birthShift");   // days added to the registry's birth date
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("named");       // the new names are filled afterwards
    QTest::newRow("registry confirms") << kGiorgi << 0 << true << QString() << true;
    QTest::newRow("birth date differs") << kGiorgi << 1 << false << msg::NotInRegistry << false;
    QTest::newRow("number of another member") << QStringLiteral("01001000002") << 0 << false << msg::InOtherFamily << false;
    QTest::newRow("failed look-up") << kUnknown << 0 << true << msg::SearchError << false;
    QTest::newRow("service fault") << QStringLiteral("99000000001") << 0 << true << msg::SearchError << false;
}

void TestCorrections::personRegistryCheck()
{
    QFETCH(QString, pid);
    QFETCH(int, birthShift);
    QFETCH(bool, accepted);
    QFETCH(QString, message);
    QFETCH(bool, named);
    TfrAddEditCorrectPersonLog ed;
    ed.fFormMode = fmAdd;
    prepareMember(ed, kGiorgi);
    // a name from an earlier successful check must not survive a failed one
    ed.edFirstName()->setText(QStringLiteral("ძველი"));
    const QDate registryBirth = pid == u"01001000002" ? QDate(1978, 11, 2) : kGiorgiBirth;
    ed.edBirthDate()->setDate(registryBirth.addDays(birthShift));
    bool mustReturn = true;
    QCOMPARE(ed.dmePIDCheck(pid, mustReturn), accepted);
    QCOMPARE(DialogService::lastText(), message);
    QCOMPARE(ed.edFirstName()->text().isEmpty(), message == msg::SearchError);
    if (named) {
        QCOMPARE(ed.edFirstName()->text(), QStringLiteral("გიორგი"));
        QCOMPARE(ed.edLastName()->text(), QStringLiteral("ბერიძე"));
        QCOMPARE(ed.cbSex()->currentIndex(), 0);
    }
}

void TestCorrections::personSaveRefusals()
{
    const qint64 before = m_fx.scalar(QStringLiteral("select count(*) from CORRECT_PERSON_LOG")).toLongLong();
    TfrAddEditCorrectPersonLog ed;
    ed.fFormMode = fmAdd;

    // no FID
    ed.edDocNo()->setText(QStringLiteral("N 5"));
    QVERIFY(!ed.trySave());
    QCOMPARE(DialogService::lastText(), msg::EnterFid);

    // a FID without a declaration is refused without a message and offers no members
    bool mustReturn = true;
    QVERIFY(!ed.dmeFIDCheck(QStringLiteral("999999999999"), mustReturn));
    QVERIFY(mustReturn);
    QCOMPARE(DialogService::shown().size(), 1);

    // no member chosen, then a failed look-up: the save refuses and keeps the input
    const QString fid = fidOf(kGiorgi);
    QVERIFY(ed.dmeFIDCheck(fid, mustReturn));
    ed.dmeFID()->setValue(fid);
    ed.dmeFIDExit();
    ed.dmePID()->setValue(kGiorgi);
    ed.edFirstName()->setText(QStringLiteral("გიორგი"));
    QVERIFY(!ed.trySave());
    QCOMPARE(DialogService::lastText(), msg::ChooseMember);
    ed.cbItemNo()->setCurrentIndex(0);
    ed.cbItemNoExit();
    QVERIFY(ed.dmePIDCheck(kUnknown, mustReturn));
    ed.dmePID()->setValue(kUnknown);
    QVERIFY(!ed.trySave());
    QCOMPARE(DialogService::lastText(), msg::NotChecked);
    QCOMPARE(ed.dmeFID()->value(), fid);
    QCOMPARE(ed.edDocNo()->text(), QStringLiteral("N 5"));
    QCOMPARE(m_fx.scalar(QStringLiteral("select count(*) from CORRECT_PERSON_LOG")).toLongLong(), before);
}

void TestCorrections::personCheckGoesStale_data()
{
    // What changes after the registry confirmed the new number for a member.
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("saved");
    QTest::newRow("nothing") << "nothing" << true;
    QTest::newRow("another member") << "member" << false;
    QTest::newRow("another birth date") << "birth" << false;
    QTest::newRow("another family") << "family" << false;
    QTest::newRow("birth date changed and back") << "birth and back" << true;
}

void TestCorrections::personCheckGoesStale()
{
    QFETCH(QString, change);
    QFETCH(bool, saved);
    const QString docNo = QStringLiteral("STALE ") + QString::fromLatin1(QTest::currentDataTag());
    const auto stored = [&] { return logRows(QStringLiteral("CORRECT_PERSON_LOG"), docNo); };
    TfrAddEditCorrectPersonLog ed;
    ed.fFormMode = fmAdd;
    prepareMember(ed, kGiorgi);
    ed.edBirthDate()->setDate(kGiorgiBirth);
    bool mustReturn = true;
    QVERIFY(ed.dmePIDCheck(kGiorgi, mustReturn));
    ed.dmePID()->setValue(kGiorgi);
    ed.edDocNo()->setText(docNo);

    if (change == u"member") {
        ed.cbItemNo()->setCurrentIndex(ed.cbItemNo()->currentIndex() == 0 ? 1 : 0);
        ed.cbItemNoExit();
    } else if (change.startsWith(u"birth")) {
        ed.edBirthDate()->setDate(kGiorgiBirth.addYears(1));
        if (change.endsWith(u"back"))
            ed.edBirthDate()->setDate(kGiorgiBirth);
    } else if (change == u"family") {
        const QString other = m_fx.scalar(QStringLiteral("select top 1 FID from vw_DEC_V1_AND_V2 where FID <> :F"),
                                          {makeParam(QStringLiteral("F"), fidOf(kGiorgi))}).toString();
        QVERIFY(!other.isEmpty());
        QVERIFY(ed.dmeFIDCheck(other, mustReturn));
        ed.dmeFID()->setValue(other);
        ed.dmeFIDExit();
        ed.cbItemNo()->setCurrentIndex(0);
        ed.cbItemNoExit();
    }

    QCOMPARE(ed.trySave(), saved);
    QCOMPARE(stored(), saved ? 1 : 0);
    if (!saved) {
        // The reason is shown, the input stays, and a new check for what is typed lets it save.
        QCOMPARE(DialogService::lastText(), msg::NotChecked);
        QCOMPARE(ed.edDocNo()->text(), docNo);
        if (change == u"birth")
            ed.edBirthDate()->setDate(kGiorgiBirth);
        if (change == u"member" || change == u"family")
            return; // the number belongs to another member: the registry check refuses it
        QVERIFY(ed.dmePIDCheck(kGiorgi, mustReturn));
        QVERIFY(ed.trySave());
        QCOMPARE(stored(), 1);
    }
}

void TestCorrections::personMismatchAfterConfirmation_data()
{
    // Two different entries ("Double Error!!!") after the request was ready empty the input
    // but leave the number confirmed before: the save must not take it.
    QTest::addColumn<bool>("family");   // which input gets the different entries
    QTest::addColumn<bool>("retyped");  // the number typed again (and checked) before the save
    QTest::addColumn<QString>("message");
    QTest::newRow("FID") << true << false << msg::EnterFid;
    QTest::newRow("private number") << false << false << msg::EnterPid;
    QTest::newRow("private number typed again") << false << true << QString();
}

void TestCorrections::personMismatchAfterConfirmation()
{
    QFETCH(bool, family);
    QFETCH(bool, retyped);
    QFETCH(QString, message);
    const QString docNo = QStringLiteral("MISMATCH ") + QString::fromLatin1(QTest::currentDataTag());
    const auto stored = [&] { return logRows(QStringLiteral("CORRECT_PERSON_LOG"), docNo); };
    TfrAddEditCorrectPersonLog ed;
    ed.fFormMode = fmAdd;
    prepareMember(ed, kGiorgi);
    const QString fid = ed.dmeFID()->value();
    const int member = ed.cbItemNo()->currentIndex();
    ed.edBirthDate()->setDate(kGiorgiBirth);
    bool mustReturn = true;
    QVERIFY(ed.dmePIDCheck(kGiorgi, mustReturn));
    ed.dmePID()->setValue(kGiorgi);
    ed.edDocNo()->setText(docNo);
    showActive(ed);

    TDoubleMaskEdit *dme = family ? ed.dmeFID() : ed.dmePID();
    if (family)
        typeEntries(dme, QStringLiteral("100000000011"), QStringLiteral("100000000012"));
    else
        typeEntries(dme, QStringLiteral("01001000011"), QStringLiteral("01001000012"));
    QCOMPARE(DialogService::lastText(), QStringLiteral("Double Error!!!"));
    QCOMPARE(TDoubleMaskEdit::editText(dme->firstEdit()), family ? kEmptyFid : kEmptyPid);
    if (retyped)
        typeEntries(dme, kGiorgi, kGiorgi);

    DialogService::reset();
    QCOMPARE(ed.trySave(), message.isEmpty());
    QCOMPARE(stored(), message.isEmpty() ? 1 : 0);
    if (message.isEmpty())
        return;
    QCOMPARE(DialogService::lastText(), message);
    // The rest of the request stays as typed.
    QCOMPARE(ed.edDocNo()->text(), docNo);
    QCOMPARE(ed.cbItemNo()->currentIndex(), member);
    QCOMPARE(ed.edFirstName()->text(), QStringLiteral("გიორგი"));
    QCOMPARE(TDoubleMaskEdit::editText((family ? ed.dmePID() : ed.dmeFID())->firstEdit()), family ? kGiorgi : fid);
}

void TestCorrections::personRequestAuthorised()
{
    // The case worker enters the request ...
    TfrAddEditCorrectPersonLog ed;
    ed.fFormMode = fmAdd;
    prepareMember(ed, kGiorgi);
    ed.edBirthDate()->setDate(kGiorgiBirth);
    bool mustReturn = true;
    QVERIFY(ed.dmePIDCheck(kGiorgi, mustReturn));
    ed.dmePID()->setValue(kGiorgi);
    ed.edDocNo()->setText(QStringLiteral("N 17"));
    ed.edComment()->setText(QStringLiteral("პირადობის მოწმობის მიხედვით"));
    ed.btNext()->click();
    QCOMPARE(ed.savedCount(), 1);
    QCOMPARE(ed.dmeFID()->value(), kEmptyFid); // Next clears the form after a save
    const ResultSet row = m_fx.open(QStringLiteral(
        "select REC_ID, ITEM_NO, NEW_PID, NEW_FIRST_NAME, NEW_SEX, NEW_BIRTH_DATE, STATE, OWNER, DOC_NO, OLD_PID "
        "from CORRECT_PERSON_LOG where DOC_NO = 'N 17'"));
    QCOMPARE(row.rows.size(), 1);
    const QList<QVariant> r = row.rows.first();
    QCOMPARE(r.at(2).toString(), kGiorgi);
    QCOMPARE(r.at(3).toString(), QStringLiteral("გიორგი"));
    QCOMPARE(r.at(4).toInt(), 1);                     // male
    QCOMPARE(r.at(5).toDate(), kGiorgiBirth);
    QCOMPARE(r.at(6).toInt(), 0);
    QCOMPARE(r.at(7).toInt(), session().USER_ID);
    QCOMPARE(r.at(9).toString(), kGiorgi);
    const qint64 recId = r.at(0).toLongLong();

    // ... and the supervisor authorises it: applied, silver, no second authorisation.
    loginAs("SUPER4");
    Open<TfrListCorrectPersonLog> list;
    list.FormCreate();
    QVERIFY(list.btEdit()->isHidden() && list.btDelete()->isHidden());
    QVERIFY(gotoRecord(list, recId));
    QVERIFY(list.authorise()->btAutorize()->isEnabled());
    DialogService::pushAnswer(QMessageBox::Ok);
    QVERIFY(list.authorise()->btAutorizeClick());
    QCOMPARE(m_fx.scalar(QStringLiteral("select STATE from CORRECT_PERSON_LOG where REC_ID = :R"),
                         {makeParam(QStringLiteral("R"), recId)}).toInt(), 100);
    QCOMPARE(m_fx.scalar(QStringLiteral("select FIRST_NAME from vw_DEC_V1_AND_V2_PERSONS where PID = :P"),
                         {makeParam(QStringLiteral("P"), kGiorgi)}).toString(), fnUnicodeToGeo(QStringLiteral("გიორგი")));
    QVERIFY(gotoRecord(list, recId));
    QCOMPARE(list.dbgListFilteredDataGetCellParams(list.cdsListFilteredData->currentRow(), 0), QVariant(QColor(192, 192, 192)));
    QVERIFY(!list.authorise()->btAutorize()->isEnabled());

    // Viewing shows the request as stored: member, old and new data, sex.
    bool viewed = false;
    DialogService::pushDialogHandler([&viewed, recId](QDialog *d) {
        auto *v = qobject_cast<TfrAddEditCorrectPersonLog *>(d);
        viewed = v && v->fFormMode == fmView && v->iRecId == recId && v->cbItemNo()->currentIndex() >= 0
                 && v->edFirstName()->text() == QStringLiteral("გიორგი") && v->cbSex()->currentIndex() == 0
                 && v->edBirthDate()->date() == kGiorgiBirth && v->edDocNo()->text() == QStringLiteral("N 17")
                 && TDoubleMaskEdit::editText(v->edOldPid()) == kGiorgi;
    });
    list.btView()->click();
    QVERIFY(viewed);
    loginAs("WORKER");
}

void TestCorrections::representativeStartValue_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("start");
    QTest::newRow("11 digits") << "01001000001" << "01001000001";
    QTest::newRow("11 digits with blanks") << " 01001000001 " << "01001000001";
    QTest::newRow("10 digits") << "0100100000" << "00000000000";
    QTest::newRow("12 digits") << "010010000011" << "00000000000";
}

void TestCorrections::representativeStartValue()
{
    QFETCH(QString, stored);
    QFETCH(QString, start);
    QCOMPARE(representativePid(stored), start);
    // and the village list rule of the same editor
    QVERIFY(villageListEnabled(QStringLiteral("თბილისი")) && villageListEnabled(QStringLiteral("ÈÁÉËÉÓÉ"))
            && villageListEnabled(QString()) && !villageListEnabled(QStringLiteral("ქუთაისი")));
}

void TestCorrections::representativeLookup_data()
{
    QTest::addColumn<QString>("pid");
    QTest::addColumn<QString>("message");  // the message window's text
    QTest::addColumn<QString>("error");    // a text the error box must contain
    QTest::addColumn<QString>("keptPid");
    QTest::newRow("living person") << QStringLiteral("01001000003") << QString() << QString() << QStringLiteral("01001000003");
    QTest::newRow("deceased") << kDead << msg::PersonDead << QString() << kEmptyPid;
    // A failed look-up shows the error box with what went wrong.
    QTest::newRow("no such person") << kUnknown << QString() << kUnknown << kEmptyPid;
    QTest::newRow("service fault") << QStringLiteral("99000000001") << QString() << QStringLiteral("registry database is not available")
                                   << kEmptyPid;
}

void TestCorrections::representativeLookup()
{
    QFETCH(QString, pid);
    QFETCH(QString, message);
    QFETCH(QString, error);
    QFETCH(QString, keptPid);
    TfrAddEditCorrectAddress ed;
    const QString fid = fidOf(kGiorgi);
    confirmFid(ed, fid);
    const QString oldName = ed.edit("edFO_FName")->text();
    QVERIFY(!oldName.isEmpty());
    QCOMPARE(ed.edit("edOLD_FO_FName")->text(), oldName);

    ed.edit("edFO_PID")->setText(pid);
    ed.edFO_PIDExit();
    if (error.isEmpty()) {
        QCOMPARE(DialogService::lastText(), message);
    } else {
        QCOMPARE(DialogService::shown().size(), 1);
        QCOMPARE(DialogService::shown().first().kind, DialogService::Kind::Error);
        QVERIFY2(DialogService::lastText().contains(error), qPrintable(DialogService::lastText()));
    }
    QCOMPARE(TDoubleMaskEdit::editText(ed.edit("edFO_PID")), keptPid);
    if (message.isEmpty() && error.isEmpty()) {
        QCOMPARE(ed.edit("edFO_FName")->text(), QStringLiteral("დავით"));
        QCOMPARE(ed.request().newData.foFirstName, fnUnicodeToGeo(QStringLiteral("დავით")));
        QCOMPARE(ed.request().newData.foPassNo, QStringLiteral("12ID482174"));
    } else {
        QCOMPARE(ed.edit("edFO_FName")->text(), oldName);
        // the reset number makes the save refuse
        QVERIFY(!ed.trySave());
        QCOMPARE(DialogService::lastText(), msg::EnterPid);
    }
}

void TestCorrections::addressRequestAuthorised()
{
    TfrAddEditCorrectAddress ed;
    const QString fid = fidOf(kGiorgi);
    confirmFid(ed, fid);
    ed.edit("edFO_PID")->setText(QStringLiteral("01001000003"));
    ed.edFO_PIDExit();
    ed.edit("edAddressNo")->setText(QStringLiteral("77ა"));
    ed.edit("edDocNo")->setText(QStringLiteral("A-17"));
    QVERIFY(ed.trySave());
    const qint64 recId = m_fx.scalar(QStringLiteral("select REC_ID from CORRECT_ADDRESS_LOG where DOC_NO = 'A-17'")).toLongLong();
    QVERIFY(recId > 0);

    loginAs("SUPER4");
    Open<TfrListCorrectAddress> list;
    list.FormCreate();
    QVERIFY(gotoRecord(list, recId));
    QVERIFY(!list.btDelete()->isEnabled()); // only privileged users delete
    DialogService::pushAnswer(QMessageBox::Ok);
    QVERIFY(list.authorise()->btAutorizeClick());
    const ResultSet decl = m_fx.open(QStringLiteral("select ADDRESS_NO, FO_PASS_ID, FO_FIRST_NAME from vw_DEC_V1_AND_V2 where FID = :F"),
                                     {makeParam(QStringLiteral("F"), fid)});
    QCOMPARE(decl.rows.first().at(0).toString(), fnUnicodeToGeo(QStringLiteral("77ა")));
    QCOMPARE(decl.rows.first().at(1).toString(), QStringLiteral("01001000003"));
    QCOMPARE(decl.rows.first().at(2).toString(), fnUnicodeToGeo(QStringLiteral("დავით")));
    QVERIFY(gotoRecord(list, recId));
    QVERIFY(list.authorise()->btAutorize()->isEnabled()); // authorised requests stay authorisable

    // "Edit" shows the request read-only: nothing can be saved.
    bool viewed = false;
    DialogService::pushDialogHandler([&viewed](QDialog *d) {
        auto *e = qobject_cast<TfrAddEditCorrectAddress *>(d);
        viewed = e && e->fFormMode == fmView && !e->btOk()->isVisible()
                 && e->edit("edAddressNo")->text() == QStringLiteral("77ა");
    });
    list.btEdit()->click();
    QVERIFY(viewed);

    // A privileged user deletes the request (the server allows it to them alone).
    loginAs("POWER91");
    Open<TfrListCorrectAddress> power;
    power.FormCreate();
    QVERIFY(gotoRecord(power, recId));
    QVERIFY(power.btDelete()->isEnabled());
    DialogService::pushAnswer(QMessageBox::Ok);
    power.btDeleteClick();
    QCOMPARE(m_fx.scalar(QStringLiteral("select count(*) from CORRECT_ADDRESS_LOG where REC_ID = :R"),
                         {makeParam(QStringLiteral("R"), recId)}).toInt(), 0);
    loginAs("WORKER");
}

void TestCorrections::addressMismatchAfterConfirmation_data()
{
    // Two different entries ("Double Error!!!") after the FID was confirmed empty the input but
    // leave the FID confirmed before: the save must not take it.
    QTest::addColumn<bool>("retyped"); // the FID typed again (and checked) before the save
    QTest::newRow("mismatch") << false;
    QTest::newRow("FID typed again") << true;
}

void TestCorrections::addressMismatchAfterConfirmation()
{
    QFETCH(bool, retyped);
    const QString docNo = QStringLiteral("A-MISMATCH ") + QString::fromLatin1(QTest::currentDataTag());
    const auto stored = [&] { return logRows(QStringLiteral("CORRECT_ADDRESS_LOG"), docNo); };
    TfrAddEditCorrectAddress ed;
    const QString fid = fidOf(kGiorgi);
    confirmFid(ed, fid);
    ed.edit("edFO_PID")->setText(QStringLiteral("01001000003"));
    ed.edFO_PIDExit();
    ed.edit("edAddressNo")->setText(QStringLiteral("12ბ"));
    ed.edit("edDocNo")->setText(docNo);
    showActive(ed);

    typeEntries(ed.dmeFID(), QStringLiteral("100000000011"), QStringLiteral("100000000012"));
    QCOMPARE(DialogService::lastText(), QStringLiteral("Double Error!!!"));
    QCOMPARE(TDoubleMaskEdit::editText(ed.dmeFID()->firstEdit()), kEmptyFid);
    if (retyped)
        typeEntries(ed.dmeFID(), fid, fid);

    DialogService::reset();
    QCOMPARE(ed.trySave(), retyped);
    QCOMPARE(stored(), retyped ? 1 : 0);
    if (retyped)
        return;
    QCOMPARE(DialogService::lastText(), msg::EnterFid);
    QCOMPARE(ed.edit("edDocNo")->text(), docNo);
    QCOMPARE(ed.edit("edAddressNo")->text(), QStringLiteral("12ბ"));
    QCOMPARE(TDoubleMaskEdit::editText(ed.edit("edFO_PID")), QStringLiteral("01001000003"));
}

void TestCorrections::rightsGroups()
{
    loginAs("POWER91");
    TfrAddEditGroups add;
    add.fFormMode = fmAdd;
    QVERIFY(!add.edName()->isHidden() && !add.edComment()->isHidden());
    add.edName()->setText(QStringLiteral("O'Brien's \"group\""));
    add.edComment()->setText(QStringLiteral("  ოპერატორები  "));
    add.btNext()->click();
    QCOMPARE(add.savedCount(), 1);
    QVERIFY(add.edName()->text().isEmpty());
    const ResultSet rs = m_fx.open(QStringLiteral("select REC_ID, COMMENT, STATE, DELETED from ORVEK_ADD_GROUPS where NAME = :N"),
                                   {makeParam(QStringLiteral("N"), QStringLiteral("O'Brien's \"group\""))});
    QCOMPARE(rs.rows.size(), 1);
    QCOMPARE(rs.rows.first().at(1).toString(), QStringLiteral("ოპერატორები"));
    QCOMPARE(rs.rows.first().at(2).toInt(), 0);
    QVERIFY(isNullValue(rs.rows.first().at(3)));
    const int recId = rs.rows.first().at(0).toInt();

    // Renaming to an empty name stores NULL.
    TfrAddEditGroups edit;
    edit.ShowForm(fmEdit, recId);
    QCOMPARE(edit.edName()->text(), QStringLiteral("O'Brien's \"group\""));
    edit.edName()->clear();
    QVERIFY(edit.trySave());
    QVERIFY(isNullValue(m_fx.scalar(QStringLiteral("select NAME from ORVEK_ADD_GROUPS where REC_ID = :R"),
                                    {makeParam(QStringLiteral("R"), recId)})));

    Open<TfrListGroups> list;
    list.FormCreate();
    QVERIFY(list.cdsListFilteredData->RecordCount() > 0);
    QVERIFY(list.btFind()->isHidden() && list.edFID1()->isHidden());
    QVERIFY(gotoRecord(list, recId));
    QVERIFY(!list.btDelete()->isEnabled());

    // A user who may not write groups is refused by the server: the server's message is shown
    // and the input stays.
    loginAs("SUPER4");
    DialogService::reset();
    TfrAddEditGroups refused;
    refused.fFormMode = fmAdd;
    refused.edName()->setText(QStringLiteral("ზედამხედველები"));
    refused.btNext()->click();
    QCOMPARE(refused.savedCount(), 0);
    QCOMPARE(refused.edName()->text(), QStringLiteral("ზედამხედველები"));
    QCOMPARE(DialogService::shown().size(), 1);
    QVERIFY(DialogService::lastText().contains(QStringLiteral("ORVEK_ADD_GROUPS")));
    loginAs("WORKER");
}

QTEST_MAIN(TestCorrections)
#include "tst_corrections.moc"
