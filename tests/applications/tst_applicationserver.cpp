// The applications subsystem against the real application server on a loopback port with a
// temporary demo database: the FID check procedure, the one-batch save through SP_EXEC_STR,
// the register statements, authorisation, and the score import with its procedures.
#include "ApplicationV3Logic.h"
#include "RegisterQuery.h"
#include "ScoreImport.h"
#include "TestServer.h"

#include <QtTest>

using namespace zvk;
using namespace zvk::applications;

// All slots share the server, client and admin connection made once in initTestCase; each test
// works on FIDs of its own (5550…, 7770…, 7771…, 7772…) so rows written by the others do not match
// its queries.
class TestApplicationServer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void fidCheckOutcomes();
    void saveAddsApplicationWithMembers();
    void editReplacesMembers();
    void failingBatchLeavesOldApplication();
    void editOfAuthorisedOrDeletedApplicationWritesNothing();
    void registerFilters();
    void declarationsPidFilterMatchesOwnMembers();
    void authorisationToggles();
    void scoreImportRenamedColumnAndBatches();
    void scoreImportExtraColumnAndEmptySource();
    void recalculateAndAllowanceRegister();
    void scoresApplyTheLastScoredRowOfEachFid();
    void badFidsCleaned();

private:
    // open and exec send statements through the logged-in client under a named provider; scalar
    // reads through the admin connection, so its checks do not depend on what the client may see.
    ResultSet open(const QString &provider, const QString &text, const ParamList &params = {});
    qint64 exec(const QString &text, const ParamList &params = {});
    /// Data the test needs, written straight into the databases (outside the rights check).
    void arrange(const QString &text, const ParamList &params = {}) { m_admin->execute(QString(), text, params); }
    qint64 scalar(const QString &text, const ParamList &params = {});
    // check runs PR_CHECK_APPLICATIONS_V3 and turns its row into an outcome; addApplication saves
    // a first registration through the client and returns its REC_ID; memberRows lists members as
    // "item:pid:first name".
    FidCheckOutcome check(const QString &fid, int recId);
    int addApplication(const QString &fid, const QList<FamilyMember> &members, int type = FirstRegistration);
    QStringList memberRows(int recId);
    // 200 rows per call unless a test asks for fewer.
    ScoreImporter importer(int rowsPerCall = 200);

    std::unique_ptr<test::TestServer> m_server;
    std::unique_ptr<ServerClient> m_client;
    std::unique_ptr<test::AdminDatabase> m_admin;
    // The demo user whose region and id the saves write as REGION_ID and OWNER.
    test::DemoUserInfo m_user;
};

namespace {
// Every member shares a birth date with the applicant built in addApplication.
FamilyMember member(const QString &pid, const QString &first, const QString &last = QStringLiteral("ბერიძე"))
{
    FamilyMember m;
    m.pid = pid;
    m.firstName = first;
    m.lastName = last;
    m.birthDate = QDate(1978, 11, 2);
    return m;
}
// Shorthand for makeParam with a name and a value.
Param p(const QString &name, const QVariant &v) { return makeParam(name, v); }

/// The input of an edit of the family's application: Nino as applicant, a changed last name.
ApplicationV3Record editedRecord(const QString &fid, const QString &lastName)
{
    // Only FID, date, applicant number, last name and communication bits are set; the other fields
    // keep their defaults.
    ApplicationV3Record r;
    r.fid = fid;
    r.docDate = QDate::currentDate();
    r.pid = QStringLiteral("01001000002");
    r.lastName = lastName;
    r.communicationBits = 2;
    return r;
}
} // namespace

void TestApplicationServer::initTestCase()
{
    m_server = std::make_unique<test::TestServer>(true);
    QVERIFY2(m_server->isRunning(), qPrintable(m_server->errorText()));
    // Picks a demo user with a region from 1 to 13; registerFilters moves an application to region
    // 11 and compares against this region.
    m_user = m_server->demoUser([](const test::DemoUserInfo &u) { return u.region > 0 && u.region <= 13; });
    QVERIFY(m_user.id != 0);
    // m_client is logged in as that user; m_admin reaches the databases directly.
    m_client = m_server->loggedInClient(m_user);
    m_admin = m_server->adminDatabase();
}

ResultSet TestApplicationServer::open(const QString &provider, const QString &text, const ParamList &params)
{
    return m_client->open(provider, text, params);
}

// Runs a statement through the dspExec provider, under the user's rights, and returns its result.
qint64 TestApplicationServer::exec(const QString &text, const ParamList &params)
{
    return m_client->execute(QStringLiteral("dspExec"), text, params);
}

// Returns the first column of the first row, or -1 when no row comes back; a COUNT or MAX query
// always returns a row, so -1 only arises from a plain select that found nothing.
qint64 TestApplicationServer::scalar(const QString &text, const ParamList &params)
{
    const ResultSet rs = m_admin->open(QString(), text, params); // checks read behind the server's back
    return rs.rows.isEmpty() ? -1 : rs.rows.first().value(0).toLongLong();
}

FidCheckOutcome TestApplicationServer::check(const QString &fid, int recId)
{
    // A REC_ID of -1 stands for a new application; the id of an existing one keeps that
    // application out of its own check, as fidCheckOutcomes shows.
    const ResultSet rs = open(QStringLiteral("dspPrepareData"), QStringLiteral("exec PR_CHECK_APPLICATIONS_V3 :FID, :REC_ID"),
                              {Param{QStringLiteral("FID"), ValueType::Text, fid},
                               Param{QStringLiteral("REC_ID"), ValueType::Int, qint64(recId)}});
    // A wrong column count only warns, so the outcome comparison in the caller reports the
    // failure.
    if (rs.columns.size() != 11)
        qWarning() << "PR_CHECK_APPLICATIONS_V3 gave" << rs.columns.size() << "columns";
    return evaluateFidCheck(FidCheckColumns::fromResult(rs));
}

int TestApplicationServer::addApplication(const QString &fid, const QList<FamilyMember> &members, int type)
{
    ApplicationV3Record r;
    r.applicationType = type;
    r.fid = fid;
    r.docDate = QDate::currentDate();
    r.firstName = QStringLiteral("ნინო");
    r.lastName = QStringLiteral("ბერიძე");
    r.birthDate = QDate(1978, 11, 2);
    r.pid = QStringLiteral("01001000002");
    r.familyMemberAnswer = 0;
    r.communicationBits = 1;
    // The batch is built as for the form and sent whole as the single QRY parameter of
    // SP_EXEC_STR.
    const QString batch = buildSaveBatch(FormMode::Add, -1, r, members, m_user.region, m_user.id);
    m_client->execute(QStringLiteral("dspIsertData"), QStringLiteral("EXECUTE dbo.SP_EXEC_STR :QRY "),
                      {Param{QStringLiteral("QRY"), ValueType::Text, batch}});
    // The newest REC_ID for the FID is the one just saved; if nothing was saved MAX yields NULL,
    // which converts to 0, so a nonpositive id marks a failed save.
    return int(scalar(QStringLiteral("SELECT MAX(REC_ID) FROM APPLICATIONS_V3 WHERE FID = :FID"), {p("FID", fid)}));
}

QStringList TestApplicationServer::memberRows(int recId)
{
    // Reads through the client with the dspCheckFid provider.
    const ResultSet rs = open(QStringLiteral("dspCheckFid"),
                              QStringLiteral("select * from APPLICATIONS_V3_FAMILY_MEMBERS where REC_ID=:REC_ID"),
                              {Param{QStringLiteral("REC_ID"), ValueType::Int, qint64(recId)}});
    QList<std::pair<int, QString>> rows;
    const int item = rs.columnIndex(QStringLiteral("ITEM_NO")), pid = rs.columnIndex(QStringLiteral("PID")),
              first = rs.columnIndex(QStringLiteral("FIRST_NAME"));
    for (const auto &r : rs.rows)
        rows.append({r.value(item).toInt(), r.value(pid).toString() + u':' + r.value(first).toString()});
    // Pairs sort by item number first, so the result does not depend on the order the server
    // returns rows in.
    std::sort(rows.begin(), rows.end());
    QStringList out;
    for (const auto &[n, text] : rows)
        out << QStringLiteral("%1:%2").arg(n).arg(text);
    return out;
}

void TestApplicationServer::fidCheckOutcomes()
{
    // a family with no application at all: first registration only
    QCOMPARE(check(QStringLiteral("555000000001"), -1), FidCheckOutcome::FirstOnly);

    // an application still in the register: the next one is refused; editing that same
    // application does not count it
    const int open1 = addApplication(QStringLiteral("555000000002"), {member(QStringLiteral("01001000002"), QStringLiteral("ნინო"))});
    // A positive id shows the batch created the application.
    QVERIFY(open1 > 0);
    QCOMPARE(check(QStringLiteral("555000000002"), -1), FidCheckOutcome::PreviousOpen);
    QCOMPARE(check(QStringLiteral("555000000002"), open1), FidCheckOutcome::FirstOnly);

    // an archived first registration: repeated assessment (or cancellation)
    arrange(QStringLiteral("INSERT INTO APPLICATIONS_V3_ARC (REC_ID, APPLICATION_TYPE, FID, STATE, OWNER) VALUES (900001, 0, '555000000003', 0, 1)"));
    QCOMPARE(check(QStringLiteral("555000000003"), -1), FidCheckOutcome::RepeatOrCancel);

    // an archived cancellation that was acted upon: the registration is cancelled
    arrange(QStringLiteral("INSERT INTO APPLICATIONS_V3_ARC (REC_ID, APPLICATION_TYPE, FID, STATE, OWNER) VALUES (900002, 0, '555000000004', 0, 1)"));
    // A type 1 row in the archive next to the type 0 one turns the outcome into Cancelled.
    arrange(QStringLiteral("INSERT INTO APPLICATIONS_V3_ARC (REC_ID, APPLICATION_TYPE, FID, STATE, OWNER) VALUES (900003, 1, '555000000004', 0, 1)"));
    QCOMPARE(check(QStringLiteral("555000000004"), -1), FidCheckOutcome::Cancelled);

    // a form 3 cancels too, and is tested before the open application
    addApplication(QStringLiteral("555000000005"), {member(QStringLiteral("01001000002"), QStringLiteral("ნინო"))});
    arrange(QStringLiteral("INSERT INTO FORM_3 (FID) VALUES ('555000000005')"));
    QCOMPARE(check(QStringLiteral("555000000005"), -1), FidCheckOutcome::Cancelled);
}

void TestApplicationServer::saveAddsApplicationWithMembers()
{
    const QString fid = QStringLiteral("555000000010");
    ApplicationV3Record r;
    r.fid = fid;
    r.docDate = QDate::currentDate();
    r.firstName = QStringLiteral("ნინო");
    r.lastName = QStringLiteral("O'Brien");                 // a quote is saved intact
    r.birthDate = QDate(1978, 11, 2);
    r.pid = QStringLiteral("01001000002");
    r.phone = QStringLiteral("   ");                         // an empty text is stored as NULL
    r.address = QStringLiteral("x'); DELETE FROM USERS; --");
    r.familyMemberAnswer = 0;
    r.communicationBits = 1 | 8;
    const QList<FamilyMember> members = {member(QStringLiteral("01001000002"), QStringLiteral("ნინო")),
                                         member(QStringLiteral("01001000001"), QStringLiteral("გიორგი")),
                                         member(QStringLiteral("01001000029"), QStringLiteral("ლუკა"))};
    // The user count before the save; the same count afterwards shows the SQL in the address
    // stayed data.
    const qint64 users = scalar(QStringLiteral("SELECT COUNT(*) FROM USERS"));
    m_client->execute(QStringLiteral("dspIsertData"), QStringLiteral("EXECUTE dbo.SP_EXEC_STR :QRY "),
                      {Param{QStringLiteral("QRY"), ValueType::Text,
                             buildSaveBatch(FormMode::Add, -1, r, members, m_user.region, m_user.id)}});
    const ResultSet rs = open(QStringLiteral("dspPrepareData"),
                              QStringLiteral("select * from APPLICATIONS_V3 where FID=:FID"), {p("FID", fid)});
    QCOMPARE(rs.rows.size(), 1);
    const auto &row = rs.rows.first();
    // col looks a value up by column name in the single row.
    auto col = [&](const char *n) { return row.value(rs.columnIndex(QLatin1String(n))); };
    QCOMPARE(col("LAST_NAME").toString(), QStringLiteral("O'Brien"));
    QVERIFY(isNullValue(col("PHONE")));
    QCOMPARE(col("ADDRESS").toString(), QStringLiteral("x'); DELETE FROM USERS; --"));
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM USERS")), users);
    QCOMPARE(col("REC_STATE").toInt(), 0);
    QCOMPARE(col("OWNER").toInt(), m_user.id);
    QCOMPARE(col("REGION_ID").toInt(), m_user.region);
    // 1 | 8 is stored as 9.
    QCOMPARE(col("COMMUNICATION_TYPE").toInt(), 9);
    // REC_DATE is filled on save although the record does not set it.
    QVERIFY(!isNullValue(col("REC_DATE")));
    const int recId = col("REC_ID").toInt();
    // Members are numbered 1 to 3 in list order.
    QCOMPARE(memberRows(recId), QStringList({"1:01001000002:ნინო", "2:01001000001:გიორგი", "3:01001000029:ლუკა"}));
}

void TestApplicationServer::editReplacesMembers()
{
    // Three members are saved first; the edit below sends two of them in a different order.
    const int recId = addApplication(QStringLiteral("555000000011"),
                                     {member(QStringLiteral("01001000002"), QStringLiteral("ნინო")),
                                      member(QStringLiteral("01001000001"), QStringLiteral("გიორგი")),
                                      member(QStringLiteral("01001000029"), QStringLiteral("ლუკა"))});
    const ApplicationV3Record r = editedRecord(QStringLiteral("555000000011"), QStringLiteral("შეცვლილი"));
    m_client->execute(QStringLiteral("dspIsertData"), QStringLiteral("EXECUTE dbo.SP_EXEC_STR :QRY "),
                      {Param{QStringLiteral("QRY"), ValueType::Text,
                             buildSaveBatch(FormMode::Edit, recId, r,
                                            {member(QStringLiteral("01001000029"), QStringLiteral("ლუკა")),
                                             member(QStringLiteral("01001000002"), QStringLiteral("ნინო"))},
                                            m_user.region, m_user.id)}});
    // The old rows are gone and the two sent are numbered by their new order, ლუკა first.
    QCOMPARE(memberRows(recId), QStringList({"1:01001000029:ლუკა", "2:01001000002:ნინო"}));
    // The edit updated the row and did not add a second application for the FID.
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM APPLICATIONS_V3 WHERE FID = '555000000011'")), 1);
    const ResultSet rs = open(QStringLiteral("dspPrepareData"), QStringLiteral("select LAST_NAME, APPLICATION_TYPE from APPLICATIONS_V3 where REC_ID=:REC_ID"),
                              {Param{QStringLiteral("REC_ID"), ValueType::Int, qint64(recId)}});
    // The changed last name was written.
    QCOMPARE(rs.rows.first().value(0).toString(), QStringLiteral("შეცვლილი"));
}

void TestApplicationServer::failingBatchLeavesOldApplication()
{
    const int recId = addApplication(QStringLiteral("555000000012"),
                                     {member(QStringLiteral("01001000002"), QStringLiteral("ნინო")),
                                      member(QStringLiteral("01001000001"), QStringLiteral("გიორგი"))});
    const ApplicationV3Record r = editedRecord(QStringLiteral("555000000012"), QStringLiteral("არ უნდა ჩაიწეროს"));
    // the members are removed and the update made before the statement that fails
    const QString batch = buildSaveBatch(FormMode::Edit, recId, r, {member(QStringLiteral("01001000029"), QStringLiteral("ლუკა"))},
                                         m_user.region, m_user.id)
                          + QStringLiteral("INSERT INTO APPLICATIONS_V3_FAMILY_MEMBERS (REC_ID, ITEM_NO, PID) VALUES (@new_id, 1, '01001000001'); ");
    // The appended statement runs after the complete edit batch has deleted the members and
    // updated the row, and the server reports the batch as ServerError.
    QVERIFY_THROWS_EXCEPTION(ServerError,
                             m_client->execute(QStringLiteral("dspIsertData"), QStringLiteral("EXECUTE dbo.SP_EXEC_STR :QRY "),
                                               {Param{QStringLiteral("QRY"), ValueType::Text, batch}}));
    // The old members are back after the failed batch.
    QCOMPARE(memberRows(recId), QStringList({"1:01001000002:ნინო", "2:01001000001:გიორგი"}));
    const ResultSet rs = open(QStringLiteral("dspPrepareData"), QStringLiteral("select LAST_NAME from APPLICATIONS_V3 where REC_ID=:REC_ID"),
                              {Param{QStringLiteral("REC_ID"), ValueType::Int, qint64(recId)}});
    // The old last name is back too, so the batch is applied all or nothing.
    QCOMPARE(rs.rows.first().value(0).toString(), QStringLiteral("ბერიძე"));
}

// An edit saved after another user authorised or deleted the application: the batch fails as a
// whole (no member is written without its application or into an authorised one).
void TestApplicationServer::editOfAuthorisedOrDeletedApplicationWritesNothing()
{
    const int recId = addApplication(QStringLiteral("555000000013"),
                                     {member(QStringLiteral("01001000002"), QStringLiteral("ნინო"))});
    const ApplicationV3Record r = editedRecord(QStringLiteral("555000000013"), QStringLiteral("არ უნდა ჩაიწეროს"));
    const auto save = [&] {
        m_client->execute(QStringLiteral("dspIsertData"), QStringLiteral("EXECUTE dbo.SP_EXEC_STR :QRY "),
                          {Param{QStringLiteral("QRY"), ValueType::Text,
                                 buildSaveBatch(FormMode::Edit, recId, r,
                                                {member(QStringLiteral("01001000029"), QStringLiteral("ლუკა"))},
                                                m_user.region, m_user.id)}});
    };
    const ParamList id{Param{QStringLiteral("REC_ID"), ValueType::Int, qint64(recId)}};
    // The toggle of authorisationToggles moves REC_STATE from 0 to 100, as another user's
    // authorisation would.
    exec(QStringLiteral("UPDATE dbo.APPLICATIONS_V3 set REC_STATE=100-REC_STATE where REC_ID=:REC_ID"), id);
    // No open row matches the edit's condition, and the whole batch fails.
    QVERIFY_THROWS_EXCEPTION(ServerError, save());
    QCOMPARE(memberRows(recId), QStringList({"1:01001000002:ნინო"}));
    // The last name is still the one addApplication wrote.
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM APPLICATIONS_V3 WHERE REC_ID = :REC_ID AND LAST_NAME = 'ბერიძე'"), id), 1);

    // Removing the application and its members stands for another user's deletion.
    exec(QStringLiteral("DELETE FROM APPLICATIONS_V3 WHERE REC_ID = :REC_ID"), id);
    exec(QStringLiteral("DELETE FROM APPLICATIONS_V3_FAMILY_MEMBERS WHERE REC_ID = :REC_ID"), id);
    QVERIFY_THROWS_EXCEPTION(ServerError, save());
    // No member was written under the old id or with a NULL REC_ID.
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM APPLICATIONS_V3_FAMILY_MEMBERS WHERE REC_ID = :REC_ID OR REC_ID IS NULL"), id), 0);
}

void TestApplicationServer::registerFilters()
{
    // two applications listing the same member, written by users of different regions
    const QString pid = QStringLiteral("98000000017");
    const int a = addApplication(QStringLiteral("555000000020"), {member(pid, QStringLiteral("ირაკლი"))});
    const int b = addApplication(QStringLiteral("555000000021"), {member(pid, QStringLiteral("ირაკლი"))});
    // Moves b to region 11 through the admin connection; a keeps the user's region.
    arrange(QStringLiteral("UPDATE APPLICATIONS_V3 SET REGION_ID = 11 WHERE REC_ID = :REC_ID"),
         {Param{QStringLiteral("REC_ID"), ValueType::Int, qint64(b)}});
    const QDate today = QDate::currentDate();
    // Runs the Applications statement through dspListFilteredData and returns the REC_IDs found,
    // sorted.
    auto ids = [&](const RegisterFilter &f) {
        const RegisterQuery q = buildRegisterQuery(RegisterKind::Applications, f, today);
        const ResultSet rs = open(QStringLiteral("dspListFilteredData"), q.sql, q.params);
        QList<int> out;
        for (const auto &r : rs.rows)
            out << r.value(rs.columnIndex(QStringLiteral("REC_ID"))).toInt();
        std::sort(out.begin(), out.end());
        return out;
    };
    // the private number ignores the regions (none of them is checked)
    QCOMPARE(ids({kEmptyFid, pid, QStringLiteral(" (-1) "), today.addDays(-1), today.addDays(1)}), QList<int>({a, b}));
    // the FID wins over the private number
    QCOMPARE(ids({QStringLiteral("555000000021"), pid, QStringLiteral(" (-1) "), today.addDays(-1), today.addDays(1)}), QList<int>({b}));
    // regions alone
    QCOMPARE(ids({kEmptyFid, kEmptyPid, QStringLiteral(" (-1,11) "), today.addDays(-1), today.addDays(1)}).contains(b), true);
    // a is listed under regions -1 and 11 only when the user's own region is 11.
    QCOMPARE(ids({kEmptyFid, kEmptyPid, QStringLiteral(" (-1,11) "), today.addDays(-1), today.addDays(1)}).contains(a), m_user.region == 11);
    // a from-date after today searches from today; an empty to-date up to tomorrow
    QCOMPARE(ids({kEmptyFid, pid, QString(), today.addDays(5), QDate()}), QList<int>({a, b}));
    // a range that ended yesterday finds nothing entered today
    QCOMPARE(ids({kEmptyFid, pid, QString(), today.addDays(-10), today.addDays(-1)}), QList<int>());
}

void TestApplicationServer::declarationsPidFilterMatchesOwnMembers()
{
    const QString pid = QStringLiteral("98000000018");
    // declaration 800001 lists the person; declaration 800002 does not, but an application
    // whose number is 800002 does
    arrange(QStringLiteral("INSERT INTO DECLARATIONS_V3 (REC_ID, FID, REGION_ID, OWNER) VALUES (800001, '555000000030', 1, :O)"), {p("O", m_user.id)});
    arrange(QStringLiteral("INSERT INTO DECLARATIONS_V3 (REC_ID, FID, REGION_ID, OWNER) VALUES (800002, '555000000031', 1, :O)"), {p("O", m_user.id)});
    arrange(QStringLiteral("INSERT INTO DECLARATIONS_V3_FAMILY_MEMBERS (REC_ID, ITEM_NO, PID) VALUES (800001, 1, :PID)"), {p("PID", pid)});
    arrange(QStringLiteral("INSERT INTO DECLARATIONS_V3_FAMILY_MEMBERS (REC_ID, ITEM_NO, PID) VALUES (800002, 1, '01001000001')"));
    arrange(QStringLiteral("INSERT INTO APPLICATIONS_V3_FAMILY_MEMBERS (REC_ID, ITEM_NO, PID) VALUES (800002, 1, :PID)"), {p("PID", pid)});
    const QDate today = QDate::currentDate();
    const RegisterQuery q = buildRegisterQuery(RegisterKind::Declarations,
                                               {kEmptyFid, pid, QStringLiteral(" (-1) "), today.addDays(-1), today.addDays(1)}, today);
    const ResultSet rs = open(QStringLiteral("dspListFilteredData"), q.sql, q.params);
    // Only declaration 800001 matches, so the filter reads the declarations' own members.
    QCOMPARE(rs.rows.size(), 1);
    QCOMPARE(rs.rows.first().value(rs.columnIndex(QStringLiteral("REC_ID"))).toInt(), 800001);
    // The result carries a USER_NAME column.
    QVERIFY(rs.columnIndex(QStringLiteral("USER_NAME")) >= 0);
}

void TestApplicationServer::authorisationToggles()
{
    const int recId = addApplication(QStringLiteral("555000000040"), {member(QStringLiteral("01001000002"), QStringLiteral("ნინო"))});
    // 100-REC_STATE turns 0 into 100 and 100 back into 0, so one statement both authorises and
    // withdraws.
    const QString sql = QStringLiteral("UPDATE dbo.APPLICATIONS_V3 set REC_STATE=100-REC_STATE where REC_ID=:REC_ID");
    const ParamList id = {Param{QStringLiteral("REC_ID"), ValueType::Int, qint64(recId)}};
    const QString state = QStringLiteral("SELECT REC_STATE FROM APPLICATIONS_V3 WHERE REC_ID = :REC_ID");
    // Sent through exec, under the user's rights.
    exec(sql, id);
    QCOMPARE(scalar(state, id), 100);
    exec(sql, id);
    QCOMPARE(scalar(state, id), 0);
}

ScoreImporter TestApplicationServer::importer(int rowsPerCall)
{
    // The executor captures this and sends each statement through exec, so the importer must not
    // outlive the test object.
    return ScoreImporter([this](const QString &text, const ParamList &params) { exec(text, params); }, rowsPerCall);
}

void TestApplicationServer::scoreImportRenamedColumnAndBatches()
{
    outside::OutsideTable src;
    src.columns = {Column{QStringLiteral("FID"), ValueType::Text}, Column{QStringLiteral("SCORE"), ValueType::Float},
                   Column{QStringLiteral("CUT DATE"), ValueType::Date}};
    // i is padded to five digits after "7770000", giving 12-digit FIDs; i = 7 gives 777000000007,
    // the family arranged below.
    for (int i = 1; i <= 450; ++i)
        src.rows.append({QStringLiteral("7770000%1").arg(i, 5, 10, QLatin1Char('0')), 1000.0 + i, QDate(2024, 1, 31)});
    // The family's old score 99999 must be replaced by 1000 + 7.
    arrange(QStringLiteral("INSERT INTO FAMILY_DATA (FID, FAMILY_SCORE) VALUES ('777000000007', 99999)"));
    int calls = 0;
    ScoreImporter imp([&](const QString &text, const ParamList &params) { ++calls; exec(text, params); }, 200);
    QStringList log;
    imp.log = [&](const QString &l) { log << l; };
    QCOMPARE(imp.run(scoreStep(QStringLiteral("btCalculate1")), &src), 450);
    // 450 rows at 200 per call need three inserts: 200, 200 and 50.
    QCOMPARE(calls, 1 + 3 + 1);                 // delete, three batches, the procedure
    // One Add line per source row.
    QCOMPARE(log.filter(QRegularExpression(QStringLiteral(" Add FID:\\[777"))).size(), 450);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM QUZO_SCORE")), 450);
    // The renamed "CUT DATE" column filled CUT_DATE in every row.
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM QUZO_SCORE WHERE CUT_DATE IS NULL")), 0);
    // the procedure applied the staged score to the family
    QCOMPARE(scalar(QStringLiteral("SELECT CAST(FAMILY_SCORE AS INT) FROM FAMILY_DATA WHERE FID = '777000000007'")), 1007);
}

void TestApplicationServer::scoreImportExtraColumnAndEmptySource()
{
    // A leftover row that the step must remove before it fails.
    arrange(QStringLiteral("INSERT INTO CONTROL_FIDS (FID) VALUES ('111111111111')"));
    outside::OutsideTable extra;
    extra.columns = {Column{QStringLiteral("FID"), ValueType::Text}, Column{QStringLiteral("NOTE"), ValueType::Text}};
    extra.rows.append({QStringLiteral("222222222222"), QStringLiteral("x")});
    ScoreImporter imp = importer();
    // NOTE is no column of btControl, so the run throws.
    QVERIFY_THROWS_EXCEPTION(std::exception, imp.run(scoreStep(QStringLiteral("btControl")), &extra));
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM CONTROL_FIDS")), 0);  // emptied, nothing inserted

    outside::OutsideTable empty;
    empty.columns = {Column{QStringLiteral("FID"), ValueType::Text}};
    // A leftover row for the bad-FID table.
    arrange(QStringLiteral("INSERT INTO CONTROL_FIDS_BAD (FID) VALUES ('111111111111')"));
    // An empty source still empties CONTROL_FIDS_BAD, and run returns 0.
    QCOMPARE(imp.run(scoreStep(QStringLiteral("btBadFids")), &empty), 0);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM CONTROL_FIDS_BAD")), 0);
}

void TestApplicationServer::recalculateAndAllowanceRegister()
{
    arrange(QStringLiteral("INSERT INTO FAMILY_DATA (FID, REGION_ID, FAMILY_SCORE) VALUES ('777100000001', 4, 80000)"));
    // Builds a one-row source for the arranged family with the given score.
    auto source = [](double score) {
        outside::OutsideTable t;
        t.columns = {Column{QStringLiteral("FID"), ValueType::Text}, Column{QStringLiteral("SCORE"), ValueType::Float},
                     Column{QStringLiteral("CUT_DATE"), ValueType::Date}};
        t.rows.append({QStringLiteral("777100000001"), score, QDate(2024, 2, 1)});
        return t;
    };
    ScoreImporter imp = importer();
    const outside::OutsideTable first = source(30000), second = source(20000);
    // btCalculate1 stages 30000 and applies it to the family.
    imp.run(scoreStep(QStringLiteral("btCalculate1")), &first);
    // btRecalculateMain empties the same QUZO_SCORE before staging 20000.
    imp.run(scoreStep(QStringLiteral("btRecalculateMain")), &second);
    // the same staging table: only the second source's rows remain
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM QUZO_SCORE")), 1);
    QCOMPARE(scalar(QStringLiteral("SELECT CAST(SCORE AS INT) FROM QUZO_SCORE")), 20000);
    // The recalculation applies 20000.
    QCOMPARE(scalar(QStringLiteral("SELECT CAST(FAMILY_SCORE AS INT) FROM FAMILY_DATA WHERE FID = '777100000001'")), 20000);
    // The score it replaced, 30000 from the first step, is kept in SCORE_BEFORE_RECALC.
    QCOMPARE(scalar(QStringLiteral("SELECT CAST(SCORE_BEFORE_RECALC AS INT) FROM FAMILY_DATA WHERE FID = '777100000001'")), 30000);

    // a family below the limit enters the allowance register once
    imp.run(scoreStep(QStringLiteral("btSoialsPRN")), nullptr);
    // A second run of the allowance step adds no second row for the family.
    imp.run(scoreStep(QStringLiteral("btSoialsPRN")), nullptr);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM SOCIALS_PRN WHERE FID = '777100000001'")), 1);
    // The register row carries the family's region, 4.
    QCOMPARE(scalar(QStringLiteral("SELECT REGION_ID FROM SOCIALS_PRN WHERE FID = '777100000001'")), 4);
}

void TestApplicationServer::scoresApplyTheLastScoredRowOfEachFid()
{
    // Families: one scored twice (the later row wins, a later row without a score is passed
    // over), one staged with a trailing blank and no cut date (its DOC_DATE stays), one not staged.
    arrange(QStringLiteral("INSERT INTO FAMILY_DATA (FID, FAMILY_SCORE, DOC_DATE) VALUES "
                           "('777200000001', 10, '2020-01-01 00:00:00.000'), ('777200000002', 20, '2020-01-02 00:00:00.000'), "
                           "('777200000003', 30, '2020-01-03 00:00:00.000')"));
    // QUZO_SCORE is emptied so that only the rows below are staged.
    arrange(QStringLiteral("DELETE FROM QUZO_SCORE"));
    arrange(QStringLiteral("INSERT INTO QUZO_SCORE (FID, SCORE, CUT_DATE) VALUES "
                           "('777200000001', 100, '2024-01-01 00:00:00.000'), ('777200000002 ', 200, NULL), "
                           "('777200000001', 101, '2024-01-02 00:00:00.000'), ('777200000001', NULL, '2024-01-03 00:00:00.000'), "
                           "('777200000009', 900, '2024-01-09 00:00:00.000')"));
    // The procedure runs directly, without the importer.
    exec(QStringLiteral("exec PR_RE_CALCULATE_NORMAL"));
    // Read through the admin connection, one row per arranged family in FID order.
    const ResultSet rs = m_admin->open(QString(), QStringLiteral(
        "SELECT FID, CAST(FAMILY_SCORE AS INT), CAST(LEGAL_FAMILY_SCORE AS INT), CAST(SCORE_BEFORE_RECALC AS INT), "
        "DOC_DATE FROM FAMILY_DATA WHERE FID LIKE '7772%' ORDER BY FID"));
    QStringList rows;
    for (const auto &r : rs.rows) {
        QStringList cells;
        // NULL cells print as "NULL" and DateTime cells as their date only, so the time in
        // DOC_DATE does not affect the comparison.
        for (const QVariant &v : r)
            cells << (isNullValue(v)                          ? QStringLiteral("NULL")
                      : valueTypeOf(v) == ValueType::DateTime ? v.toDateTime().date().toString(Qt::ISODate)
                                                              : v.toString());
        rows << cells.join(u'|');
    }
    // 777200000001 takes 101 from its 2024-01-02 row, the latest with a score, that row's cut date
    // as DOC_DATE, and keeps 10 in SCORE_BEFORE_RECALC; 777200000002 matches despite the trailing
    // blank, takes 200 and keeps its DOC_DATE as its CUT_DATE is NULL; 777200000003 is not staged
    // and keeps 30 with NULLs.
    QCOMPARE(rows, QStringList({QStringLiteral("777200000001|101|101|10|2024-01-02"),
                                QStringLiteral("777200000002|200|200|20|2020-01-02"),
                                QStringLiteral("777200000003|30|NULL|NULL|2020-01-03")}));
    // a staged FID without a family is listed once
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM FAMILY_DATA_TMP WHERE FID = '777200000009'")), 1);
    // 777200000009, staged without a FAMILY_DATA row, is listed once in FAMILY_DATA_TMP, and no
    // family that exists is listed there.
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM FAMILY_DATA_TMP WHERE FID LIKE '7772000000_%' AND FID <> '777200000009'")), 0);
}

void TestApplicationServer::badFidsCleaned()
{
    outside::OutsideTable src;
    src.columns = {Column{QStringLiteral("FID"), ValueType::Text}};
    // Five rows: one FID twice, a five-digit one, one with a letter and one more twelve-digit FID.
    for (const char *f : {"123456789012", "12345", "123456789012", "12345678901x", "000000000009"})
        src.rows.append({QString::fromLatin1(f)});
    // Two rows per call, so the five rows go in three insert calls.
    ScoreImporter imp = importer(2);
    // run counts all five rows read from the source.
    QCOMPARE(imp.run(scoreStep(QStringLiteral("btBadFids")), &src), 5);
    // Only two of the five stay in CONTROL_FIDS_BAD after the step; the pinned count covers the
    // repeated FID and the two malformed ones.
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM CONTROL_FIDS_BAD")), 2);
}

// Runs the tests without a graphical application object.
QTEST_GUILESS_MAIN(TestApplicationServer)
#include "tst_applicationserver.moc"
