// The application server end to end: the real zvk-appserver on a loopback port with a
// temporary demo database, reached through zvk::ServerClient as the desktop client does.

#include "Engine.h"
#include "GeoText.h"
#include "Protocol.h"
#include "ServerClient.h"
#include "TestServer.h"

#include <QCborMap>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>
#include <QtTest>
#include <sqlite3.h>

using namespace zvk;
using zvk::test::TestServer;

// Registers ParamList with Qt's meta-type system so statements_data can use it as a QTest data
// column and statements can QFETCH it.
Q_DECLARE_METATYPE(zvk::ParamList)

namespace {

// One field of a row as text, for comparisons in data tables.
QString fieldText(const ResultSet &rs, int row, const QString &column)
{
    // An unknown column or a row past the end gives "<missing>", so a data-table comparison fails
    // with readable text instead of indexing out of range.
    const int c = rs.columnIndex(column);
    if (c < 0 || row >= rs.rows.size())
        return QStringLiteral("<missing>");
    const QVariant v = rs.rows[row][c];
    // NULL prints as "NULL", and dates and date-times go through dateToText and dateTimeToText, so
    // expected strings follow the project's own text forms rather than QVariant's default
    // formatting.
    switch (valueTypeOf(v)) {
    case ValueType::Null: return QStringLiteral("NULL");
    case ValueType::Date: return dateToText(v.toDate());
    case ValueType::DateTime: return dateTimeToText(v.toDateTime());
    default: return v.toString();
    }
}

// A raw request, for bodies and headers that ServerClient never sends.
struct RawReply {
    // Stays 0 when the reply carries no HTTP status, for example when the connection fails or the
    // wait times out.
    int status = 0;
    // The reply decoded as CBOR; any body that is not a CBOR map becomes an empty map.
    QCborMap body;
};

// Posts raw bytes to the given path of the server, with the protocol content type and a bearer
// header only when a token is given. It waits up to 60 seconds for the reply through QSignalSpy's
// event loop, then returns the status and the decoded body.
RawReply rawPost(const QUrl &base, const char *path, const QByteArray &body, const QString &token)
{
    QNetworkAccessManager nam;
    QUrl url = base;
    url.setPath(QString::fromLatin1(path));
    QNetworkRequest req(url);
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray(protocol::kContentType));
    if (!token.isEmpty())
        req.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    QNetworkReply *reply = nam.post(req, body);
    QSignalSpy done(reply, &QNetworkReply::finished);
    // Waiting only when the reply has not already finished keeps the spy from sitting out the full
    // timeout for a signal that was already emitted.
    if (!reply->isFinished())
        done.wait(60000);
    RawReply r;
    r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // QCborValue::toMap returns an empty map for anything that is not a map, including the invalid
    // value parsed from an empty or broken body.
    r.body = QCborValue::fromCbor(reply->readAll()).toMap();
    reply->deleteLater();
    return r;
}

// Returns false when the file cannot be opened. It reads the whole file on each call, which suits
// polling it with QTRY_VERIFY.
bool fileContains(const QString &path, const QByteArray &what)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.readAll().contains(what);
}

// A valid call body with no parameters, built with protocol::encodeCall, so malformed-body rows
// can start from a well-formed body and damage it.
QByteArray callBody(const QString &provider, const QString &text)
{
    return protocol::encodeCall({provider, text, {}}).toCborValue().toCbor();
}

} // namespace

// All tests share one running server and its database, started in initTestCase, and run in
// declaration order. Rows written by one test stay for the next, which is why the writing tests
// use distinct FIDs and DEPT_IDs.
class TestAppServer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void healthAndVersionBeforeLogin();
    void login_data();
    void login();
    void lowerCaseStoredDigestNeverMatches();
    void loginAnswerAndUsersProviderHideDigest();
    void callsNeedAValidToken();
    void everyProviderIsOffered();
    void unknownProvider();
    void fixedProviders();
    void malformedBodies_data();
    void malformedBodies();

    void statements_data();
    void statements();
    void batchWithIdentity_data();
    void batchWithIdentity();
    void failingStatementMidBatchLeavesNothing_data();
    void failingStatementMidBatchLeavesNothing();
    void errorCarriesTheDatabaseMessage();
    void storedTextArrivesAsText_data();
    void storedTextArrivesAsText();

    void slowQueryDoesNotBlockOthers();
    void statementLogFormat();
    void serverLogNamesUsersButNoSecrets();

private:
    std::unique_ptr<ServerClient> client() const;
    // The group-1 demo user picked in initTestCase; an id of 0 means no user matched.
    test::DemoUserInfo m_user;
    std::unique_ptr<TestServer> m_server;
};

// Starts one server for the whole run with a statement log and a server log; statementLogFormat,
// slowQueryDoesNotBlockOthers and serverLogNamesUsersButNoSecrets read those files later.
void TestAppServer::initTestCase()
{
    // Relative log paths lie in the server's data folder.
    m_server = std::make_unique<TestServer>(true, QStringList{"--log-statements", "statements.log", "--log", "server.log"});
    QVERIFY2(m_server->isRunning(), qPrintable(m_server->errorText()));
    m_user = m_server->demoUser([](const test::DemoUserInfo &u) { return u.group == 1; });
    QVERIFY2(m_user.id != 0, "the demo data has no user of group 1");
}

// version() and isReachable() must work with no login. The version answer is a single row with IDS
// and VALS columns.
void TestAppServer::healthAndVersionBeforeLogin()
{
    ServerClient c(m_server->url());
    QVERIFY(c.isReachable());
    const ResultSet v = c.version();
    QVERIFY(v.columnIndex("IDS") >= 0);
    QVERIFY(v.columnIndex("VALS") >= 0);
    QCOMPARE(v.rows.size(), 1);
    QCOMPARE(fieldText(v, 0, "IDS"), QString("ORVEK200_ADD_VER"));
}

// QtTest calls this after initTestCase, so m_server is already running. The rows expect the server
// to trim blanks from the name and the password, to match the name in any case, and to accept the
// password in either case. An empty password counts as incorrect, while an empty name or text with
// SQL quotes is only an unknown user.
void TestAppServer::login_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("status");
    const test::DemoUserInfo u = m_server->demoUser([](const test::DemoUserInfo &x) { return x.group == 1; });
    const QString name = u.name, pass = u.password;

    QTest::newRow("as stored") << name << pass << int(LoginResult::Ok);
    QTest::newRow("blanks around the name and password") << "  " + name + " \t" << " " + pass + "  " << int(LoginResult::Ok);
    QTest::newRow("lower-case name") << name.toLower() << pass << int(LoginResult::Ok);
    QTest::newRow("upper-case password") << name << pass.toUpper() << int(LoginResult::Ok);
    QTest::newRow("lower-case password") << name << pass.toLower() << int(LoginResult::Ok);
    QTest::newRow("wrong password") << name << pass + "x" << int(LoginResult::IncorrectPassword);
    QTest::newRow("empty password") << name << QString() << int(LoginResult::IncorrectPassword);
    QTest::newRow("unknown user") << "NOBODY_" + name << pass << int(LoginResult::UserNotFound);
    QTest::newRow("empty name") << QString() << pass << int(LoginResult::UserNotFound);
    QTest::newRow("name with a quote") << "X' OR '1'='1" << pass << int(LoginResult::UserNotFound);
}

// A token must be present exactly when the status is Ok, and it must be 64 characters long. The
// returned user row must be m_user's, and the same client, now holding the token, can call a
// provider.
void TestAppServer::login()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(int, status);
    ServerClient c(m_server->url());
    const LoginResult r = c.login(name, password);
    QCOMPARE(int(r.status), status);
    QCOMPARE(r.token.isEmpty(), status != LoginResult::Ok);
    if (status == LoginResult::Ok) {
        QCOMPARE(r.token.size(), 64);
        QCOMPARE(fieldText(r.user, 0, "USER_ID"), QString::number(m_user.id));
        // A call with the new token works.
        QCOMPARE(c.open("dspExec", "select COUNT(*) as CNT from USERS").rows.size(), 1);
    }
}

// Takes a user other than m_user and outside group 1, so m_user's record is left as it is. It
// confirms that user can log in, then lower-cases the stored PSWHASH directly in the server's
// SQLite file. After that both the original and the lower-cased password must be refused.
void TestAppServer::lowerCaseStoredDigestNeverMatches()
{
    // A user whose stored digest is written in lower case: the same digest, other letters.
    const test::DemoUserInfo u = m_server->demoUser([this](const test::DemoUserInfo &x) { return x.id != m_user.id && x.group != 1; });
    QVERIFY(u.id != 0);
    {
        ServerClient c(m_server->url());
        QCOMPARE(int(c.login(u.name, u.password).status), int(LoginResult::Ok));
    }
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open_v2(QFile::encodeName(m_server->dataDir() + "/ORVEK2005.sqlite").constData(), &db,
                             SQLITE_OPEN_READWRITE, nullptr),
             SQLITE_OK);
    tsql::registerSqliteExtensions(db);
    // The running server may hold locks on the file; wait up to 30 seconds for them instead of
    // failing at once with SQLITE_BUSY.
    sqlite3_busy_timeout(db, 30000);
    const QByteArray sql = "UPDATE USERS SET PSWHASH = lower(PSWHASH) WHERE USER_ID = " + QByteArray::number(u.id);
    char *err = nullptr;
    const int rc = sqlite3_exec(db, sql.constData(), nullptr, nullptr, &err);
    // The error text is copied before sqlite3_free releases it.
    const QString msg = QString::fromUtf8(err ? err : "");
    sqlite3_free(err);
    // Exactly one changed row confirms the WHERE matched the chosen USER_ID.
    QCOMPARE(sqlite3_changes(db), 1);
    sqlite3_close(db);
    QVERIFY2(rc == SQLITE_OK, qPrintable(msg));

    ServerClient c(m_server->url());
    QCOMPARE(int(c.login(u.name, u.password).status), int(LoginResult::IncorrectPassword));
    QCOMPARE(int(c.login(u.name, u.password.toLower()).status), int(LoginResult::IncorrectPassword));
    QVERIFY(c.token().isEmpty());
}

// The login answer must carry the user's identity columns but not PSWHASH. dspUsers must find the
// user from a padded, lower-case name, which the server trims and upper-cases.
void TestAppServer::loginAnswerAndUsersProviderHideDigest()
{
    ServerClient c(m_server->url());
    const LoginResult r = c.login(m_user.name, m_user.password);
    QCOMPARE(int(r.status), int(LoginResult::Ok));
    for (const char *col : {"USER_ID", "USER_NAME", "USER_FULL_NAME", "REGION_ID", "GROUP_ID"})
        QVERIFY2(r.user.columnIndex(col) >= 0, col);
    QCOMPARE(r.user.columnIndex("PSWHASH"), -1);
    QCOMPARE(fieldText(r.user, 0, "GROUP_ID"), QString::number(m_user.group));

    // dspUsers: the name is trimmed and upper-cased on the server as the login window does.
    const ResultSet rs = c.open("dspUsers", QString(), {makeParam("USER_NAME", " " + m_user.name.toLower() + " ")});
    QCOMPARE(rs.rows.size(), 1);
    QCOMPARE(fieldText(rs, 0, "USER_ID"), QString::number(m_user.id));
    QCOMPARE(rs.columnIndex("PSWHASH"), -1);

    // Client text cannot replace the server's query of a fixed provider.
    const ResultSet other = c.open("dspUsers", "select * from USERS", {makeParam("USER_NAME", "NOBODY")});
    QCOMPARE(other.rows.size(), 0);
}

// Without a token, both open and execute must get 401 with kUnauthorized. A token of the right
// length that was never issued is refused, and a real token stops working after logout.
void TestAppServer::callsNeedAValidToken()
{
    ServerClient anonymous(m_server->url());
    for (const bool open : {true, false}) {
        try {
            if (open)
                anonymous.open("dspExec", "select * from USERS");
            else
                anonymous.execute("dspExec", "UPDATE USERS set USER_LAST_LOGIN = CURRENT_TIMESTAMP");
            QFAIL("a call without a token must be refused");
        } catch (const ServerError &e) {
            QCOMPARE(e.httpStatus(), 401);
            QCOMPARE(e.code(), QString(protocol::kUnauthorized));
        }
    }
    ServerClient forged(m_server->url());
    // Sixty-four characters, the length of a real token, so only whether the server issued it
    // decides the outcome.
    forged.setToken(QString(64, u'a'));
    QVERIFY_THROWS_EXCEPTION(ServerError, forged.open("dspExec", "select * from USERS"));

    // After logout the token is worthless.
    auto c = client();
    const QString token = c->token();
    QCOMPARE(c->open("dspExec", "select 1 as X").rows.size(), 1);
    c->logout();
    // A separate client carries the saved token, so the check does not depend on what logout
    // leaves in c.
    ServerClient stale(m_server->url());
    stale.setToken(token);
    try {
        stale.open("dspExec", "select 1 as X");
        QFAIL("a token must not outlive its logout");
    } catch (const ServerError &e) {
        QCOMPARE(e.httpStatus(), 401);
    }
}

// Each listed provider must run both a client query and a client statement; execute returns the
// affected row count, and each call inserts exactly one row into ORVEK2005_ADD_LOG.
void TestAppServer::everyProviderIsOffered()
{
    auto c = client();
    for (const char *p : {"dspExec", "dspListFilteredData", "dspPrepareData", "dspPrepareData1", "dspPrepareData2",
                          "dspIsertData", "dspCheckFid", "dspCheckFidForDouble", "dspInfoApplications",
                          "dspInfoDeclarations", "dspInfoDeclarations2", "dspLog"}) {
        const ResultSet rs = c->open(p, "select 7 as X");
        QCOMPARE(fieldText(rs, 0, "X"), QString("7"));
        QVERIFY2(c->execute(p, QStringLiteral("INSERT INTO ORVEK2005_ADD_LOG (USER_ID, ACTION_CODE, DESCRIP) values (%1, 'T', 'provider')")
                                   .arg(m_user.id)) == 1, p);
    }
}

// An unknown provider gets 404 with kUnknownProvider, and the message names the provider.
void TestAppServer::unknownProvider()
{
    auto c = client();
    try {
        c->open("dspNoSuchThing", "select 1 as X");
        QFAIL("an unknown provider must be refused");
    } catch (const ServerError &e) {
        QCOMPARE(e.httpStatus(), 404);
        QCOMPARE(e.code(), QString(protocol::kUnknownProvider));
        QVERIFY(e.message().contains("dspNoSuchThing"));
    }
}

// dspGetForms and dspGetMizezi take no client text and return REC_ID and DESCRIPTION rows. An
// execute call on them gets 400, and the final COUNT confirms the DELETE never ran.
void TestAppServer::fixedProviders()
{
    auto c = client();
    for (const char *p : {"dspGetForms", "dspGetMizezi"}) {
        const ResultSet rs = c->open(p, QString());
        QCOMPARE(rs.columns.size(), 2);
        QCOMPARE(rs.columns[0].name, QString("REC_ID"));
        QCOMPARE(rs.columns[1].name, QString("DESCRIPTION"));
        QVERIFY2(!rs.rows.isEmpty(), p);
        // A strictly rising REC_ID means the rows are sorted and no REC_ID repeats.
        for (int i = 1; i < rs.rows.size(); ++i)
            QVERIFY(rs.rows[i - 1][0].toLongLong() < rs.rows[i][0].toLongLong());
        // They only return rows.
        try {
            c->execute(p, "DELETE FROM USERS");
            QFAIL("a fixed provider must not execute client text");
        } catch (const ServerError &e) {
            QCOMPARE(e.httpStatus(), 400);
        }
    }
    QVERIFY(c->open("dspExec", "select COUNT(*) as CNT from USERS").rows[0][0].toLongLong() > 0);
}

// Each row is a body the server must reject as a bad request: wrong encoding, cut short, the wrong
// CBOR type, a missing provider, a wrong params type, or nothing at all.
void TestAppServer::malformedBodies_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("not CBOR") << QByteArray("{\"provider\": \"dspExec\"}");
    // A valid call with its last three bytes removed.
    QTest::newRow("truncated CBOR") << callBody("dspExec", "select 1 as X").chopped(3);
    QTest::newRow("CBOR array") << QCborValue(QCborArray{1, 2}).toCbor();
    QTest::newRow("no provider") << QCborValue(QCborMap{{"text", "select 1"}}).toCbor();
    QTest::newRow("params not an array") << QCborValue(QCborMap{{"provider", "dspExec"}, {"text", "select :A"}, {"params", 5}}).toCbor();
    QTest::newRow("empty") << QByteArray();
}

// Posts with a valid token, so the body is the only fault. The answer must be 400 with the
// kBadRequest code and a non-empty error text, and the login path must refuse the same body with
// 400.
void TestAppServer::malformedBodies()
{
    QFETCH(QByteArray, body);
    auto c = client();
    const RawReply r = rawPost(m_server->url(), protocol::kOpenPath, body, c->token());
    QCOMPARE(r.status, 400);
    QCOMPARE(r.body.value("code").toString(), QString(protocol::kBadRequest));
    QVERIFY(!r.body.value("error").toString().isEmpty());
    // Login refuses bad bodies the same way.
    QCOMPARE(rawPost(m_server->url(), protocol::kLoginPath, body, QString()).status, 400);
}

// Each row runs an optional setup statement through execute, then a query, and compares one column
// of the first row, or the row count, as text. The statements use the SQL Server dialect:
// three-part names, NOLOCK hints, N'' literals, ISNULL, LEN, CONVERT, + concatenation and EXEC.
void TestAppServer::statements_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<ParamList>("setupParams");
    QTest::addColumn<QString>("query");
    QTest::addColumn<ParamList>("queryParams");
    QTest::addColumn<QString>("column"); // "#rows" compares the row count
    QTest::addColumn<QString>("expected");

    // The date rows bracket the current day, and the out-of-range row asks for a window ten to
    // nine days back, which must match nothing.
    const QDate today = QDate::currentDate();
    QTest::newRow("departments of a region")
        << "dspExec" << QString() << ParamList{}
        << "select * from DEPTS where (IS_DEPT=1) and (WORK_TYPE=1) and  (REGION_ID = :REGION_ID) order by DEPT_ID"
        << ParamList{makeParam("REGION_ID", 1)} << "DEPT_ID" << "101";
    QTest::newRow("three-part names and a scalar function")
        << "dspExec" << QString() << ParamList{}
        << " select DEPT_ID, ORVEK2005.dbo.fn_con2utf8(DESCRIP) as DESCRIP from ORVEK2005.dbo.DEPTS (NOLOCK) where DEPT_ID > 100 and REGION_ID=1 order by DEPT_ID"
        << ParamList{} << "DEPT_ID" << "101";
    QTest::newRow("audit log through dspLog")
        << "dspLog" << "INSERT INTO ORVEK2005_ADD_LOG (USER_ID, ACTION_CODE, DESCRIP) values (:USER_ID, :ACTION_CODE, :DESCRIP)"
        << ParamList{makeParam("USER_ID", 91), makeParam("ACTION_CODE", "TEST_LOG_1"), makeParam("DESCRIP", QString::fromUtf8("ÀÁÂ"))}
        << "select DESCRIP, USER_ID from ORVEK2005_ADD_LOG where ACTION_CODE = :ACTION_CODE"
        << ParamList{makeParam("ACTION_CODE", "TEST_LOG_1")} << "DESCRIP" << QString::fromUtf8("ÀÁÂ");
    // The doubled apostrophe in N'it''s' must be stored as a single one.
    QTest::newRow("Unicode literal with a doubled apostrophe")
        << "dspIsertData" << QString::fromUtf8("INSERT INTO ORVEK_ADD_GROUPS (NAME, COMMENT, STATE, DELETED) VALUES (N'ჯგუფი ტესტი', N'it''s', 0, NULL)")
        << ParamList{}
        << QString::fromUtf8("select P.* from dbo.ORVEK_ADD_GROUPS P (NOLOCK) where (0=0)  and NAME = N'ჯგუფი ტესტი'")
        << ParamList{} << "COMMENT" << "it's";
    // Two statements in one call: the inserted REC_STATE of 0 becomes 100 - 0 = 100.
    QTest::newRow("authorisation toggle")
        << "dspExec"
        << "INSERT INTO APPLICATIONS_V3 (FID, REC_STATE, OWNER) VALUES ('910000000001', 0, 91); "
           "UPDATE dbo.APPLICATIONS_V3 set REC_STATE=100-REC_STATE where FID='910000000001'"
        << ParamList{} << "select REC_STATE from APPLICATIONS_V3 where FID=:FID"
        << ParamList{makeParam("FID", "910000000001")} << "REC_STATE" << "100";
    QTest::newRow("date parameters and a join")
        << "dspIsertData" << "INSERT INTO APPLICATIONS_V3 (FID, REC_STATE, OWNER) VALUES (:FID, 0, 91)"
        << ParamList{makeParam("FID", "910000000002")}
        << "select P.*, U.USER_NAME from dbo.APPLICATIONS_V3 P (NOLOCK) inner join USERS U on P.OWNER = U.USER_ID "
           "where P.REC_DATE between :DATE_FROM and :DATE_TO and P.FID = :FID"
        << ParamList{makeParam("DATE_FROM", today.addDays(-1)), makeParam("DATE_TO", today.addDays(1)),
                     makeParam("FID", "910000000002")}
        << "USER_NAME" << "POWER91";
    QTest::newRow("dates outside the range")
        << "dspListFilteredData" << "INSERT INTO APPLICATIONS_V3 (FID, REC_STATE, OWNER) VALUES (:FID, 0, 91)"
        << ParamList{makeParam("FID", "910000000003")}
        << "select * from dbo.APPLICATIONS_V3 P (NOLOCK) where P.REC_DATE between :DATE_FROM and :DATE_TO and P.FID = :FID"
        << ParamList{makeParam("DATE_FROM", today.addDays(-10)), makeParam("DATE_TO", today.addDays(-9)),
                     makeParam("FID", "910000000003")}
        << "#rows" << "0";
    // Brackets are part of the parameter name, both in the text and in makeParam.
    QTest::newRow("bracketed parameter names")
        << "dspExec" << "INSERT INTO [QUZO_SCORE]([FID], [SCORE],[CUT_DATE]) VALUES(:[FID],:[SCORE],:[CUT_DATE])"
        << ParamList{makeParam("[FID]", "910000000004"), makeParam("[SCORE]", 57000), makeParam("[CUT_DATE]", QDate(2019, 3, 17))}
        << "select SCORE, CUT_DATE from QUZO_SCORE where FID = :FID" << ParamList{makeParam("FID", "910000000004")}
        << "SCORE" << "57000";
    // One FID parameter must bind both places it appears, and the union must yield one row.
    QTest::newRow("union with a repeated parameter")
        << "dspCheckFid" << "INSERT INTO APPLICATIONS_V3 (FID, REC_STATE, OWNER) VALUES ('910000000005', 0, 91)" << ParamList{}
        << "SELECT FID FROM APPLICATIONS_V3 (NOLOCK) where FID=:FID union SELECT FID FROM APPLICATIONS_V3_ARC (NOLOCK) where FID=:FID"
        << ParamList{makeParam("FID", "910000000005")} << "#rows" << "1";
    // An invalid QVariant binds as NULL for PID and DEC_REC_ID.
    QTest::newRow("other database")
        << "dspExec"
        << "INSERT INTO ORVEK2005_BANK.dbo.SOCIAL_PRC_BANK_NEW_DETAIL_BENEFITS (FID, OP_DATE, PID, SOURCE, BENEFIT_TYPE, BEN_MONEY, COMMENT, DEC_REC_ID, USER_ID) "
           "VALUES (:FID, :OP_DATE, :PID, :SOURCE, :BENEFIT_TYPE, :BEN_MONEY, :COMMENT, :DEC_REC_ID, :USER_ID)"
        << ParamList{makeParam("FID", "910000000006"), makeParam("OP_DATE", QDate(2019, 3, 17)), makeParam("PID", QVariant()),
                     makeParam("SOURCE", "TEST"), makeParam("BENEFIT_TYPE", "1"), makeParam("BEN_MONEY", -12.5),
                     makeParam("COMMENT", "x"), makeParam("DEC_REC_ID", QVariant()), makeParam("USER_ID", 91)}
        << "select BEN_MONEY from ORVEK2005_BANK.dbo.SOCIAL_PRC_BANK_NEW_DETAIL_BENEFITS (NOLOCK) where FID = :FID"
        << ParamList{makeParam("FID", "910000000006")} << "BEN_MONEY" << "-12.5";
    QTest::newRow("last login stamped by the server's login")
        << "dspExec" << QString() << ParamList{}
        << "select CASE WHEN USER_LAST_LOGIN IS NULL THEN 0 ELSE 1 END as X from USERS where USER_ID = 10"
        << ParamList{} << "X" << "1";
    QTest::newRow("ISNULL") << "dspExec" << QString() << ParamList{} << "select ISNULL(NULL, 5) as X" << ParamList{} << "X" << "5";
    // Trailing blanks are not counted: LEN('ab  ') is 2.
    QTest::newRow("LEN ignores trailing blanks") << "dspExec" << QString() << ParamList{} << "select LEN('ab  ') as X"
                                                 << ParamList{} << "X" << "2";
    QTest::newRow("CONVERT to int") << "dspExec" << QString() << ParamList{} << "select CONVERT(int, '0105') as X"
                                    << ParamList{} << "X" << "105";
    // Integer operands divide as integers: 1205/100 gives 12.
    QTest::newRow("integer division") << "dspExec" << QString() << ParamList{} << "select CONVERT(INT, 1205/100) as X"
                                      << ParamList{} << "X" << "12";
    QTest::newRow("string concatenation") << "dspExec" << QString() << ParamList{} << "select 'a' + ' ' + N'ბ' as X"
                                          << ParamList{} << "X" << QString::fromUtf8("a ბ");
    QTest::newRow("NULL parameter") << "dspExec" << QString() << ParamList{}
                                    << "select CASE WHEN :P IS NULL THEN 'null' ELSE 'value' END as X"
                                    << ParamList{makeParam("P", QVariant())} << "X" << "null";
    // Repeated names become distinct; the second A is reported as A_1 and holds 2.
    QTest::newRow("repeated column names") << "dspExec" << QString() << ParamList{} << "select 1 as A, 2 as A, 3 as a"
                                           << ParamList{} << "A_1" << "2";
    QTest::newRow("EXEC that yields rows") << "dspPrepareData" << QString() << ParamList{}
                                           << "exec PR_CHECK_APPLICATIONS_V3 :FID, :REC_ID"
                                           << ParamList{makeParam("FID", "910000000007"), makeParam("REC_ID", -1)}
                                           << "#rows" << "1";
}

// Runs each row as the demo user with id 91. When there is setup, execute must report at least one
// affected row. A ServerError becomes a QFAIL showing the HTTP status and the server's message.
void TestAppServer::statements()
{
    QFETCH(QString, provider);
    QFETCH(QString, setup);
    QFETCH(ParamList, setupParams);
    QFETCH(QString, query);
    QFETCH(ParamList, queryParams);
    QFETCH(QString, column);
    QFETCH(QString, expected);
    // A privileged user: every command, so every statement here is within its rights.
    auto c = m_server->loggedInClient(m_server->demoUser([](const test::DemoUserInfo &u) { return u.id == 91; }));
    try {
        // After a write the check reads behind the server's back (no window reads those tables).
        ResultSet rs;
        if (!setup.isEmpty()) {
            QVERIFY(c->execute(provider, setup, setupParams) >= 1);
            rs = m_server->adminDatabase()->open(provider, query, queryParams);
        } else {
            rs = c->open(provider, query, queryParams);
        }
        if (column == u"#rows")
            QCOMPARE(QString::number(rs.rows.size()), expected);
        else
            QCOMPARE(fieldText(rs, 0, column), expected);
    } catch (const ServerError &e) {
        QFAIL(qPrintable(QStringLiteral("server error %1: %2").arg(e.httpStatus()).arg(e.message())));
    }
}

namespace {

// Builds a batch that inserts an application, keeps its @@identity in @new_id, and inserts two
// family members pointing at it. The optional failing statement goes between the two member
// inserts, so it fails after earlier writes of the same batch. The fid is pasted into a quoted
// literal, so it must contain no apostrophe.
QString applicationBatch(const QString &fid, const QString &failing = QString())
{
    return QStringLiteral(
               "DECLARE @new_id int; \n"
               "INSERT INTO APPLICATIONS_V3 (ROW_VERSION, REC_STATE, APPLICATION_TYPE, FID, DOC_DATE, REGION_ID, FIRST_NAME, "
               "LAST_NAME, BIRTH_DATE, PID, OWNER) VALUES (0, 0, 2, '%1', '2019-03-17', 1205, N'ნინო', N'ბერიძე', "
               "'1980-01-31', '01001012345', 10);\n"
               " SET @new_id = @@identity; \n"
               "delete APPLICATIONS_V3_FAMILY_MEMBERS where REC_ID = @new_id; \n"
               "INSERT INTO APPLICATIONS_V3_FAMILY_MEMBERS (REC_ID, ITEM_NO, FIRST_NAME, LAST_NAME, BIRTH_DATE, PID) "
               "VALUES (@new_id, 1, N'ნინო', N'ბერიძე', '1980-01-31', '01001012345');\n"
               "%2"
               "INSERT INTO APPLICATIONS_V3_FAMILY_MEMBERS (REC_ID, ITEM_NO, FIRST_NAME, LAST_NAME, BIRTH_DATE, PID) "
               "VALUES (@new_id, 2, N'გიო', N'ბერიძე', '2010-05-01', '01001054321');\n")
        .arg(fid, failing.isEmpty() ? QString() : failing + u'\n');
}

} // namespace

// The same batch is sent either straight through dspExec or as the QRY parameter of SP_EXEC_STR
// through dspIsertData.
void TestAppServer::batchWithIdentity_data()
{
    QTest::addColumn<bool>("throughProcedure");
    QTest::addColumn<QString>("fid");
    QTest::newRow("batch through dspExec") << false << "920000000001";
    QTest::newRow("batch as the QRY of SP_EXEC_STR") << true << "920000000002";
}

// Inserts a plain application with the same FID first, so the batch's row is the second by REC_ID.
// Both members must then carry that second REC_ID, which shows @@identity held the batch's own
// insert.
void TestAppServer::batchWithIdentity()
{
    QFETCH(bool, throughProcedure);
    QFETCH(QString, fid);
    auto c = client();
    // Another application first, so that the identity is not simply the first one.
    c->execute("dspExec", QStringLiteral("INSERT INTO APPLICATIONS_V3 (FID, REC_STATE, OWNER) VALUES ('%1', 0, 10)").arg(fid));
    const QString batch = applicationBatch(fid);
    if (throughProcedure)
        c->execute("dspIsertData", "EXECUTE dbo.SP_EXEC_STR :QRY ", {makeParam("QRY", batch)});
    else
        c->execute("dspExec", batch);

    const ResultSet apps = c->open("dspPrepareData", "select REC_ID, REGION_ID, FIRST_NAME from APPLICATIONS_V3 where FID=:FID order by REC_ID",
                                   {makeParam("FID", fid)});
    QCOMPARE(apps.rows.size(), 2);
    // Row 1 of the REC_ID-ordered result is the batch's application.
    const qint64 newId = apps.rows[1][0].toLongLong();
    QCOMPARE(fieldText(apps, 1, "FIRST_NAME"), QString::fromUtf8("ნინო"));
    const ResultSet members = c->open("dspCheckFid", "select * from APPLICATIONS_V3_FAMILY_MEMBERS where REC_ID=:REC_ID order by ITEM_NO",
                                      {makeParam("REC_ID", newId)});
    QCOMPARE(members.rows.size(), 2);
    QCOMPARE(fieldText(members, 1, "PID"), QString("01001054321"));
    // Only the first ten characters are compared, so the check holds whether BIRTH_DATE comes back
    // as a date or a date-time.
    QCOMPARE(fieldText(members, 1, "BIRTH_DATE").left(10), QString("2010-05-01"));
}

// The failing statement is either a division by zero or a NULL FID, sent directly or through
// SP_EXEC_STR.
void TestAppServer::failingStatementMidBatchLeavesNothing_data()
{
    QTest::addColumn<bool>("throughProcedure");
    QTest::addColumn<QString>("fid");
    QTest::addColumn<QString>("failing");
    QTest::newRow("division by zero") << false << "930000000001" << "INSERT INTO APPLICATIONS_V3 (FID, APPLICATION_TYPE) VALUES ('930000000001', 1/0);";
    QTest::newRow("NOT NULL broken") << false << "930000000002" << "INSERT INTO APPLICATIONS_V3 (FID) VALUES (NULL);";
    QTest::newRow("division by zero, through SP_EXEC_STR") << true << "930000000003" << "INSERT INTO APPLICATIONS_V3 (FID, APPLICATION_TYPE) VALUES ('930000000003', 1/0);";
}

// The failed batch must answer 422 with kSqlError and leave no application with its FID. No family
// member with PID '01001054321' may point at a missing application.
void TestAppServer::failingStatementMidBatchLeavesNothing()
{
    QFETCH(bool, throughProcedure);
    QFETCH(QString, fid);
    QFETCH(QString, failing);
    auto c = client();
    const QString batch = applicationBatch(fid, failing);
    try {
        if (throughProcedure)
            c->execute("dspIsertData", "EXECUTE dbo.SP_EXEC_STR :QRY ", {makeParam("QRY", batch)});
        else
            c->execute("dspExec", batch);
        QFAIL("the batch must fail");
    } catch (const ServerError &e) {
        QCOMPARE(e.httpStatus(), 422);
        QCOMPARE(e.code(), QString(protocol::kSqlError));
    }
    const ResultSet apps = c->open("dspExec", "select COUNT(*) as CNT from APPLICATIONS_V3 where FID=:FID", {makeParam("FID", fid)});
    QCOMPARE(fieldText(apps, 0, "CNT"), QString("0"));
    const ResultSet members = c->open("dspExec", "select COUNT(*) as CNT from APPLICATIONS_V3_FAMILY_MEMBERS where PID = '01001054321' "
                                                 "and REC_ID not in (select REC_ID from APPLICATIONS_V3)");
    QCOMPARE(fieldText(members, 0, "CNT"), QString("0"));
}

// A database error must answer 422 and carry the database's own message. The same client must then
// work normally on its next call.
void TestAppServer::errorCarriesTheDatabaseMessage()
{
    auto c = client();
    try {
        c->open("dspExec", "select count(*) / 0 as X from DEPTS");
        QFAIL("must fail");
    } catch (const ServerError &e) {
        QCOMPARE(e.httpStatus(), 422);
        QVERIFY2(e.message().contains("Divide by zero", Qt::CaseInsensitive), qPrintable(e.message()));
    }
    // The connection that failed serves the next call normally.
    QCOMPARE(c->open("dspExec", "select 1 as X").rows.size(), 1);
}

void TestAppServer::storedTextArrivesAsText_data()
{
    // Raw bytes stored as-is in a text column, some well-formed UTF-8 and some not, as each row
    // name says.
    QTest::addColumn<QByteArray>("stored");
    QTest::newRow("ascii, longer than a word") << QByteArray("Tbilisi, Rustaveli Ave. 12");
    QTest::newRow("georgian") << QByteArray("\xe1\x83\x97\xe1\x83\x91\xe1\x83\x98\xe1\x83\x9a\xe1\x83\x98\xe1\x83\xa1\xe1\x83\x98");
    QTest::newRow("mixed, two- and four-byte") << QByteArray("No 5 \xc3\xa9t\xc3\xa9 \xf0\x9f\x98\x80 \xe1\x83\x90 end of it");
    QTest::newRow("a byte that starts nothing") << QByteArray("abc\xff def ghi jkl");
    QTest::newRow("broken two-byte") << QByteArray("\xc3\x28 and more text");
    QTest::newRow("surrogate") << QByteArray("x \xed\xa0\x80 y");
    QTest::newRow("overlong") << QByteArray("\xe0\x80\xaf / \xc0\xaf");
    QTest::newRow("beyond U+10FFFF") << QByteArray("\xf4\x90\x80\x80!");
    QTest::newRow("cut at the end") << QByteArray("\xe1\x83\x90\xe1\x83");
    QTest::newRow("georgian lead, bad follower") << QByteArray("\xe1\x83\x41\xe1\x41\x90 ok");
}

void TestAppServer::storedTextArrivesAsText()
{
    // Whatever bytes a text column holds, the list carries them as text: well-formed UTF-8 as
    // it is, anything else with replacement characters (as Qt reads such bytes), in a short
    // answer and in a streamed one alike.
    QFETCH(QByteArray, stored);
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open_v2(QFile::encodeName(m_server->dataDir() + "/ORVEK2005.sqlite").constData(), &db,
                             SQLITE_OPEN_READWRITE, nullptr),
             SQLITE_OK);
    sqlite3_busy_timeout(db, 30000);
    sqlite3_stmt *st = nullptr;
    // INSERT OR REPLACE lets each data row reuse the same DEPT_IDs and overwrite the text the
    // previous row stored.
    QCOMPARE(sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO DEPTS (DEPT_ID, REGION_ID, DESCRIP) VALUES (?1, 1, ?2)", -1, &st, nullptr),
             SQLITE_OK);
    for (int id = 990000; id < 990300; ++id) { // more rows than the first piece of a list
        sqlite3_bind_int(st, 1, id);
        // SQLITE_TRANSIENT makes SQLite copy the bytes, and bind_text stores them without checking
        // that they are valid UTF-8.
        sqlite3_bind_text(st, 2, stored.constData(), int(stored.size()), SQLITE_TRANSIENT);
        QCOMPARE(sqlite3_step(st), SQLITE_DONE);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);

    // The expectation is Qt's own decoding of the stored bytes.
    const QString expected = QString::fromUtf8(stored);
    auto c = client();
    // Up to 990000 gives a single-row answer; up to 990299 gives all 300 rows, enough to need the
    // streamed form.
    for (const char *upTo : {"990000", "990299"}) {
        const ResultSet rs = c->open("dspExec", QStringLiteral("select DEPT_ID, DESCRIP from DEPTS where DEPT_ID between 990000 and %1 "
                                                               "order by DEPT_ID").arg(QLatin1String(upTo)));
        QVERIFY(!rs.rows.isEmpty());
        for (const auto &row : rs.rows)
            QCOMPARE(row.value(1).toString(), expected);
        // The answer is well-formed CBOR: a strict reader takes its texts too.
        const RawReply raw = rawPost(m_server->url(), protocol::kOpenPath,
                                     callBody(QStringLiteral("dspExec"),
                                              QStringLiteral("select DESCRIP from DEPTS where DEPT_ID between 990000 and %1")
                                                  .arg(QLatin1String(upTo))),
                                     c->token());
        QCOMPARE(raw.status, 200);
        const QCborArray rows = raw.body.value(QStringLiteral("rows")).toArray();
        QCOMPARE(rows.size(), rs.rows.size());
        for (const QCborValue &row : rows)
            QCOMPARE(row.toArray().at(0).toString(), expected);
    }
}

// A worker thread runs a heavy query with m_user's token while the main thread makes light calls,
// which must all finish before the heavy one does.
void TestAppServer::slowQueryDoesNotBlockOthers()
{
    auto c = client();
    const QString token = c->token();
    // A deliberately heavy query: some millions of joined rows with text work on each (seconds).
    const QString heavy = QStringLiteral(
        "select COUNT(*) as CNT from DEPTS a, DEPTS b, DEPTS c, USERS d "
        "where d.USER_ID in (10, 91, 268, 696) and a.DESCRIP + b.DESCRIP + c.DESCRIP + d.USER_NAME <> '' -- heavy %1")
                              .arg(QDateTime::currentMSecsSinceEpoch());
    // heavyDone is written by the worker and read on the main thread, hence atomic. heavyError is
    // read only after wait() has joined the worker.
    std::atomic<bool> heavyDone{false};
    QString heavyError;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        ServerClient w(m_server->url(), 600000);
        w.setToken(token);
        try {
            w.open("dspExec", heavy);
        } catch (const ServerError &e) {
            heavyError = e.message();
        }
        heavyDone = true;
    }));
    worker->start();

    // The statement log receives the text just before it runs.
    QTRY_VERIFY_WITH_TIMEOUT(fileContains(m_server->statementLogPath(), heavy.toUtf8()), 60000);

    QVERIFY(ServerClient(m_server->url()).isReachable(30000));
    QCOMPARE(c->open("dspExec", "select COUNT(*) as CNT from USERS").rows.size(), 1);
    auto other = m_server->loggedInClient(m_user);
    QCOMPARE(other->open("dspListFilteredData", "select * from DEPTS where (IS_DEPT=0)").rows.isEmpty(), false);
    // If the heavy query had already finished, the light calls would prove nothing about
    // concurrency.
    QVERIFY2(!heavyDone, "the heavy query finished before the light calls: make it heavier");

    // The lambda captures locals by reference, so the worker must end before this function
    // returns.
    QVERIFY(worker->wait(600000));
    QVERIFY2(heavyError.isEmpty(), qPrintable(heavyError));
}

// Each statement must be logged verbatim, with its inner line breaks, followed by the "--8<--"
// marker line; a statement that fails is logged too.
void TestAppServer::statementLogFormat()
{
    auto c = client();
    const QString tag = QString::number(QDateTime::currentMSecsSinceEpoch());
    const QString first = "select 1 as X -- first " + tag;
    const QString second = "DECLARE @x int;\nSET @x = 1;\nselect @x as X -- second " + tag + "\n";
    c->open("dspExec", first);
    c->open("dspExec", second, {});
    try {
        c->open("dspExec", "select * from NO_SUCH_TABLE -- third " + tag);
    } catch (const ServerError &) {
    }
    QFile f(m_server->statementLogPath());
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    // A text without a final line end gets "\n" before the marker. The second text already ends in
    // "\n", so the marker follows it at once with no blank line in between.
    const QString expected = first + "\n--8<--\n" + second + "--8<--\nselect * from NO_SUCH_TABLE -- third " + tag + "\n--8<--\n";
    QVERIFY2(text.contains(expected), qPrintable(text.right(400)));
}

// A wrong login, a right login, one provider call and a logout must leave lines naming the user in
// server.log. Neither the password nor its digest from passwordDigest may appear in any letter
// case.
void TestAppServer::serverLogNamesUsersButNoSecrets()
{
    {
        ServerClient c(m_server->url());
        QCOMPARE(int(c.login(m_user.name, "wrong-" + m_user.password).status), int(LoginResult::IncorrectPassword));
        QCOMPARE(int(c.login(m_user.name, m_user.password).status), int(LoginResult::Ok));
        c.open("dspCheckFid", "select 1 as X");
        c.logout();
    }
    QFile f(m_server->dataDir() + "/server.log");
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    QVERIFY(text.contains("login " + m_user.name));
    QVERIFY(text.contains("incorrect password: " + m_user.name));
    QVERIFY(text.contains("dspCheckFid by " + m_user.name));
    QVERIFY(!text.contains(m_user.password, Qt::CaseInsensitive));
    QVERIFY(!text.contains(passwordDigest(m_user.name, m_user.password), Qt::CaseInsensitive));
}

// Logs m_user in again on each call, so every caller gets its own client and token.
std::unique_ptr<ServerClient> TestAppServer::client() const
{
    return m_server->loggedInClient(m_user);
}

// Provides main with a QCoreApplication and no GUI; the .moc include is needed for the Q_OBJECT
// class declared in this .cpp file.
QTEST_GUILESS_MAIN(TestAppServer)
#include "tst_appserver.moc"
