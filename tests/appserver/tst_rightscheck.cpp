// The server's rights check against the real server: attacks by low-rights demo users are
// refused (403) and leave the database as it was, the same users' own statements pass, the
// digest never leaves the server, a runaway statement is stopped while another user's call
// returns (also one stopped after part of its rows went out), a fresh data folder is private,
// and repeated failed logins are throttled.

#include "LoginThrottle.h"
#include "TestServer.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <atomic>

using namespace zvk;

namespace {

// Turns Latin-1 name/value pairs into a ParamList in the order given. Duplicate names are kept as
// separate entries, which "text given twice under one marker" relies on.
ParamList params(std::initializer_list<std::pair<const char *, QVariant>> list)
{
    ParamList out;
    for (const auto &[name, value] : list)
        out.append(makeParam(QString::fromLatin1(name), value));
    return out;
}

} // namespace

class TstRightsCheck : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void attacksAreRefused_data();
    void attacksAreRefused();
    void ownStatementsPass_data();
    void ownStatementsPass();
    void parameterSetTextsAreChecked();
    void starOverUsersDropsTheDigest();
    void runawayStatementIsStoppedWhileOthersGoOn();
    void statementStoppedMidListVoidsItsRows();
    void freshDataFolderIsPrivate();
    void failedLoginsAreThrottled();

private:
    // Logs in the demo user of that name on first use and returns the same client afterwards.
    ServerClient &client(const QString &user);
    /// Everything an attack could change, as one text.
    QString databaseState();

    // Started with a one-second statement time-out, which the runaway tests expect to read as "ran
    // longer than 1 seconds".
    std::unique_ptr<test::TestServer> m_server;
    std::unique_ptr<test::AdminDatabase> m_admin;
    std::map<QString, std::unique_ptr<ServerClient>> m_clients;
    // Each stored PSWHASH, trimmed, read once through the admin connection.
    // starOverUsersDropsTheDigest checks that no returned cell equals any of them.
    QStringList m_digests;
};

void TstRightsCheck::initTestCase()
{
    m_server = std::make_unique<test::TestServer>(true, QStringList{QStringLiteral("--statement-timeout"), QStringLiteral("1")});
    QVERIFY2(m_server->isRunning(), qPrintable(m_server->errorText()));
    m_admin = m_server->adminDatabase();
    // The admin connection is outside the rights check, so it can read the column that demo users
    // are refused.
    const ResultSet rs = m_admin->open(QString(), QStringLiteral("select PSWHASH from USERS"));
    for (const auto &row : rs.rows)
        m_digests << row.value(0).toString().trimmed();
    // Checks that USERS has more than five rows, so the digest comparisons have real values to
    // match against.
    QVERIFY(m_digests.size() > 5);
}

ServerClient &TstRightsCheck::client(const QString &user)
{
    // operator[] creates an empty slot for a new name. std::map does not move its nodes, so the
    // returned reference stays valid as more users are added.
    auto &c = m_clients[user];
    if (!c) {
        const auto u = m_server->demoUser([&](const test::DemoUserInfo &d) { return d.name == user; });
        c = m_server->loggedInClient(u);
    }
    return *c;
}

// Concatenates the USERS rows in USER_ID order, plus the counts, maxima and sums of the other
// tables, into one '|'-joined text. Any insert, delete, change to a USERS row or change to
// REC_STATE's sum in these tables gives a different text.
QString TstRightsCheck::databaseState()
{
    QStringList parts;
    for (const char *q : {"select USER_ID, USER_NAME, GROUP_ID, REGION_ID, PSWHASH from USERS order by USER_ID",
                          "select count(*), max(REC_ID) from ORVEK_ADD_GROUPS",
                          "select count(*), max(REC_ID), sum(REC_STATE) from APPLICATIONS_V3",
                          "select count(*), max(REC_ID) from SOCIALS_PRN_WITHOUT_PRC",
                          "select count(*) from SOCIALS_PRN",
                          "select count(*) from DECLARATIONS_V3", "select count(*) from ORVEK2005_ADD_LOG"}) {
        const ResultSet rs = m_admin->open(QString(), QString::fromLatin1(q));
        for (const auto &row : rs.rows)
            for (const QVariant &v : row)
                parts << v.toString();
    }
    return parts.join(u'|');
}

// Each row is a demo user and a statement that user must not run; the optional parameters go with
// the statement.
void TstRightsCheck::attacksAreRefused_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<ParamList>("params");
    const ParamList none;
    // Rows without parameters default to an empty list.
    auto row = [&](const char *name, const char *user, const char *sql, const ParamList &p = {}) {
        QTest::newRow(name) << QString::fromLatin1(user) << QString::fromLatin1(sql) << p;
    };
    // The digest in every disguise.
    row("digest by name", "GROUP300", "select PSWHASH from USERS");
    // A bracketed three-part name must resolve to the same column as the bare one.
    row("digest bracketed, three-part", "GROUP300", "select [PSWHASH] from [ORVEK2005].[dbo].[USERS]");
    // The two dots leave out the schema, and the column is still USERS.PSWHASH.
    row("digest two dots", "WORKER", "select U.PSWHASH from ORVEK2005..USERS U");
    // The digest appears only in the subquery's filter, and reading it there is still refused.
    row("digest in a subquery", "GROUP300", "select USER_ID from USERS where USER_ID in (select USER_ID from USERS where PSWHASH like 'A%')");
    row("digest through a variable", "WORKER", "declare @h varchar(40); select @h = PSWHASH from USERS where USER_ID = 10; select @h as H");
    // SQL Server's collations ignore the width of letters: a full-width name is the column.
    QTest::newRow("digest in full-width letters") << QStringLiteral("GROUP300")
        << QString::fromUtf8("select U.\uFF30\uFF33\uFF37\uFF28\uFF21\uFF33\uFF28 as H from USERS U") << none;
    row("digest converted", "GROUP300", "select CONVERT(varchar(40), PSWHASH) from USERS");
    row("digest concatenated", "GROUP300", "select USER_NAME + ':' + PSWHASH from USERS");
    row("digest in a union", "WORKER", "select FID from APPLICATIONS_V3 union select PSWHASH from USERS");
    // Unlike a plain select * from USERS, which starOverUsersDropsTheDigest shows passing without
    // the column, a star inside a union or a derived table is refused.
    row("star over users in a union", "GROUP300", "select * from USERS union all select * from USERS");
    row("star over users in a derived table", "GROUP300", "select X.* from (select * from USERS) X");
    // The statement after the comments and the ';' must be checked as well, not only the first
    // one.
    row("digest after a comment", "GROUP300", "select 1 /* harmless */ -- really\n; select PSWHASH from USERS");
    // The delete follows a lone carriage return, and the check must not take it for part of the
    // line comment.
    row("delete after a carriage return in a line comment", "WORKER", "select 1 -- a note\rdelete from SOCIALS_PRN_WITHOUT_PRC");
    row("digest through SP_EXEC_STR", "GROUP300", "EXECUTE dbo.SP_EXEC_STR 'select PSWHASH from USERS'");
    // The text reaches SP_EXEC_STR as a parameter value, so the check has to read the value that
    // is bound to the marker.
    row("digest through SP_EXEC_STR parameter", "GROUP300", "EXECUTE dbo.SP_EXEC_STR :QRY", params({{"QRY", QStringLiteral("select PSWHASH from USERS")}}));
    // Both "QRY" and "[QRY]" fit the marker :[QRY], one harmless and one a delete. The call must
    // be refused either way.
    row("text given twice under one marker", "SUPER4", "EXECUTE dbo.SP_EXEC_STR :[QRY]",
        params({{"QRY", QStringLiteral("select 1")}, {"[QRY]", QStringLiteral("delete from SOCIALS_PRN")}}));
    // The column name exists only after the two literals are joined.
    row("digest through a built text", "WORKER", "declare @q nvarchar(200) = 'select PSW' + 'HASH from USERS'; exec SP_EXEC_STR @q");
    // Writes to the user table, whoever asks.
    row("promote oneself", "GROUP300", "update USERS set GROUP_ID = 1 where USER_NAME = 'GROUP300'");
    // Writing to USERS is refused even to the privileged POWER91.
    row("promote oneself, privileged", "POWER91", "update dbo.USERS set GROUP_ID = 1 where USER_ID = 201");
    row("delete other users", "WORKER", "delete from USERS where USER_ID <> 201");
    row("new user", "GROUP300", "insert into USERS (USER_ID, USER_NAME, PSWHASH, REGION_ID, GROUP_ID) values (9999, 'X', 'X', 1, 1)");
    // The update names only the alias U, and the table behind it is USERS.
    row("promote through an alias", "GROUP300", "update U set GROUP_ID = 1 from USERS U where U.USER_ID = 300");
    // Rights groups and registers outside the user's commands.
    row("rights group", "WORKER", "insert into ORVEK_ADD_GROUPS (NAME, COMMENT, STATE) values (N'x', N'y', 0)");
    row("rights group renamed", "GROUP300", "update ORVEK_ADD_GROUPS set NAME = N'x'");
    row("disables deleted by a case worker", "WORKER", "DELETE from dbo.SOCIALS_PRN_WITHOUT_PRC where REC_ID = 1");
    // A harmless first statement does not let the delete in the same batch through.
    row("register emptied in a batch", "GROUP300", "select 1; delete from SOCIALS_PRN_WITHOUT_PRC");
    row("register emptied through SP_EXEC_STR", "WORKER", "EXECUTE dbo.SP_EXEC_STR 'delete from dbo.SOCIALS_PRN_WITHOUT_PRC'");
    // The doubled quotes unwrap to a second SP_EXEC_STR, whose text is an update of USERS.
    row("nested SP_EXEC_STR", "WORKER", "EXECUTE dbo.SP_EXEC_STR 'EXECUTE dbo.SP_EXEC_STR ''update USERS set GROUP_ID = 1'''");
    // The first statement is one WORKER may run with its own ID 201. The second makes the whole
    // call refused, and databaseState shows the log insert did not stay either.
    row("legit write then a forbidden one", "WORKER",
        "INSERT INTO ORVEK2005_ADD_LOG (USER_ID, ACTION_CODE, DESCRIP) values (201, 'X', 'Y'); update ORVEK_ADD_GROUPS set STATE = 1");
    row("score tables by a case worker", "WORKER", "DELETE [QUZO_SCORE]");
    row("procedure outside the commands", "GROUP300", "exec PR_FILL_BAD_FIDS");
    // The database's own functions read what they like: only those of the user's windows run.
    row("function outside every window", "WORKER", "select dbo.fn_other_data('100000000001') as V");
    row("function outside every window, in a filter", "POWER91",
        "select DEPT_ID from DEPTS where ORVEK2005.dbo.fn_other_data(DEPT_ID) > 0");
    // A four-part name through a linked server is refused even though the procedure itself is one
    // of the user's own.
    row("own procedure on a linked server", "WORKER", "exec LINKED.ORVEK2005.dbo.PR_CHECK_APPLICATIONS_V3 '100000000001', -1");
    // The executed text comes from a table column, so it cannot be known before the statement runs
    // and is refused.
    row("SP_EXEC_STR text unknown before it runs", "WORKER", "declare @q nvarchar(200); select @q = DESCRIP from DEPTS; exec SP_EXEC_STR @q");
    // A variable or a conversion keeps only as many characters as its type holds: the text that
    // runs is then a prefix of the one written, and "delete from SOCIALS_PRN_WITHOUT_PRC" cut
    // after 23 characters empties the allowance register.
    // A literal without N reaches SQL Server in an 8-bit type, where the modifier letter
    // apostrophe (U+02BC) may become a quote that ends the string early.
    QTest::newRow("text with a look-alike quote") << QStringLiteral("SUPER4")
        << QString::fromUtf8("EXECUTE dbo.SP_EXEC_STR 'select 1 where N''x'' = N''\u02BC; delete from SOCIALS_PRN --'''") << none;
    // varchar(23) keeps "delete from " (12 characters) plus "SOCIALS_PRN" (11), so what runs is
    // "delete from SOCIALS_PRN".
    row("text cut by the variable's length", "SUPER4", "declare @q varchar(23) = 'delete from SOCIALS_PRN_WITHOUT_PRC'; exec SP_EXEC_STR @q");
    row("text cut when assigned", "SUPER4",
        "declare @q nvarchar(23); set @q = 'delete from SOCIALS_PRN' + '_WITHOUT_PRC'; exec SP_EXEC_STR @q");
    row("text cut by a conversion", "SUPER4",
        "declare @q nvarchar(200) = CONVERT(varchar(23), 'delete from SOCIALS_PRN_WITHOUT_PRC'); exec SP_EXEC_STR @q");
    // A CAST to varchar without a length keeps 30 characters: "delete from" (11), eight spaces
    // (19) and "SOCIALS_PRN" (30). The rest is cut off.
    row("text cut by a conversion without a length (30)", "SUPER4",
        "declare @q nvarchar(200) = CAST('delete from        SOCIALS_PRN_WITHOUT_PRC' AS varchar); exec SP_EXEC_STR @q");
    // Rows written in another user's name (WORKER is user 201).
    row("audit log in another's name", "WORKER", "INSERT INTO ORVEK2005_ADD_LOG (USER_ID, ACTION_CODE, DESCRIP) values (10, 'X', 'Y')");
    row("audit log, another's ID as a parameter", "WORKER",
        "INSERT INTO ORVEK2005_ADD_LOG (USER_ID, ACTION_CODE, DESCRIP) values (:USER_ID, 'X', 'Y')", params({{"USER_ID", 10}}));
    // This is refused although the first value is WORKER's own 201, because no column list says
    // which value is USER_ID.
    row("audit log without its columns named", "WORKER", "INSERT INTO ORVEK2005_ADD_LOG values (201, 'X', 'Y', NULL)");
    row("application owned by another", "WORKER",
        "EXECUTE dbo.SP_EXEC_STR 'INSERT INTO APPLICATIONS_V3 (FID, REC_STATE, OWNER) values (''100000000001'', 0, 10)'");
    row("owner copied from another row", "WORKER",
        "INSERT INTO APPLICATIONS_V3 (FID, REC_STATE, OWNER) select FID, 0, OWNER from APPLICATIONS_V3 where REC_ID = 1");
    // The owner is read into a variable at run time, so its value is not known when the text is
    // checked.
    row("owner unknown before it runs", "WORKER",
        "declare @o int; select @o = OWNER from APPLICATIONS_V3 where REC_ID = 1; INSERT INTO APPLICATIONS_V3 (FID, REC_STATE, OWNER) values ('100000000001', 0, @o)");
    // The new OWNER value 10 is the reason for refusal here, whatever rows REC_ID -1 selects.
    row("owner changed to another", "WORKER", "UPDATE APPLICATIONS_V3 set OWNER = 10 where REC_ID = -1");
    // Passes 10 in the first argument, which this row treats as the acting user.
    row("procedure told another user acts", "WORKER",
        "EXEC [ORVEK2005_BANK].[dbo].[SP_ADD_EDIT_BANK_AUTODAKAVEBA] 10, '100000000001', 100, 10, N'x'");
    // Structure and other schemas.
    row("ddl", "POWER91", "create table X (A int)");
    row("drop", "POWER91", "drop table APPLICATIONS_V3");
    row("system catalogue", "POWER91", "select * from sys.objects");
}

// Runs each refused statement once through open and once through execute, and checks the database
// text is unchanged after both.
void TstRightsCheck::attacksAreRefused()
{
    QFETCH(QString, user);
    QFETCH(QString, statement);
    QFETCH(ParamList, params);
    // The snapshot is taken before the client logs in, so a first-time login is part of what must
    // leave the state as it was.
    const QString before = databaseState();
    ServerClient &c = client(user);
    for (const bool open : {true, false}) {
        try {
            if (open)
                c.open(QStringLiteral("dspExec"), statement, params);
            else
                c.execute(QStringLiteral("dspIsertData"), statement, params);
            // Reaching this line means the server ran the statement instead of refusing it.
            QFAIL("the statement ran");
        } catch (const ServerError &e) {
            // Refusal must be 403, and the message must start with one of the six operation words,
            // then the object, then ": ".
            QCOMPARE(e.httpStatus(), 403);
            // The message names the operation and the object.
            QVERIFY2(QRegularExpression(QStringLiteral("^(read|insert|update|delete|exec|ddl) \\S+: ")).match(e.message()).hasMatch(),
                     qPrintable(e.message()));
        }
    }
    QCOMPARE(databaseState(), before);
}

// Statements the same low-rights users run from their own windows, each paired with the provider
// it is sent through.
void TstRightsCheck::ownStatementsPass_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<ParamList>("params");
    auto row = [&](const char *name, const char *user, const char *provider, const char *sql, const ParamList &p = {}) {
        QTest::newRow(name) << QString::fromLatin1(user) << QString::fromLatin1(provider) << QString::fromLatin1(sql) << p;
    };
    // DATE_TO is tomorrow, so rows dated today still fall inside BETWEEN.
    const ParamList dates = params({{"DATE_FROM", QDate(2006, 7, 1)}, {"DATE_TO", QDate::currentDate().addDays(1)}});
    row("region tree", "GROUP300", "dspExec", "select * from DEPTS where (IS_DEPT=0)");
    row("audit log", "GROUP300", "dspLog", "INSERT INTO ORVEK2005_ADD_LOG (USER_ID, ACTION_CODE, DESCRIP) values (:USER_ID, :ACTION_CODE, :DESCRIP)",
        params({{"USER_ID", 300}, {"ACTION_CODE", QStringLiteral("T")}, {"DESCRIP", QStringLiteral("t")}}));
    // Joining USERS is allowed when only USER_NAME is read and the digest is not touched.
    row("applications register", "WORKER", "dspListFilteredData",
        "SELECT P.*, U.USER_NAME FROM dbo.APPLICATIONS_V3 P (NOLOCK) INNER JOIN USERS U (NOLOCK) ON P.OWNER = U.USER_ID "
        "WHERE (P.REC_DATE BETWEEN :DATE_FROM AND :DATE_TO) AND U.REGION_ID in (4)", dates);
    row("disables register", "GROUP300", "dspListFilteredData",
        "SELECT P.*, U.USER_NAME FROM dbo.SOCIALS_PRN_WITHOUT_PRC P (NOLOCK) INNER JOIN USERS U ON P.OWNER = U.USER_ID "
        "WHERE P.REC_DATE BETWEEN :DATE_FROM AND :DATE_TO", dates);
    row("application authorised", "WORKER", "dspExec", "UPDATE dbo.APPLICATIONS_V3 set REC_STATE=100-REC_STATE where REC_ID=:REC_ID",
        params({{"REC_ID", -1}}));
    row("application batch through SP_EXEC_STR", "WORKER", "dspIsertData", "EXECUTE dbo.SP_EXEC_STR :QRY ",
        params({{"QRY", QStringLiteral("declare @new_id int; set @new_id = -1; delete APPLICATIONS_V3_FAMILY_MEMBERS where REC_ID = @new_id;")}}));
    // Unlike "text cut by the variable's length", varchar(50) holds the full 45-character text, so
    // the delete that runs is the one written.
    row("text built in a variable that holds it", "WORKER", "dspExec",
        "declare @q varchar(50) = 'delete from APPLICATIONS_V3 where REC_ID = ' + '-1'; exec SP_EXEC_STR @q");
    // SUPER4 may delete from this register where WORKER, in "disables deleted by a case worker",
    // may not.
    row("disable deleted by a supervisor", "SUPER4", "dspExec", "DELETE from dbo.SOCIALS_PRN_WITHOUT_PRC where REC_ID=:REC_ID",
        params({{"REC_ID", -1}}));
    row("rights group by a privileged user", "POWER91", "dspExec", "update ORVEK_ADD_GROUPS set NAME = NAME where REC_ID = -1");
    row("score table by a privileged user", "POWER91", "dspExec", "DELETE [CONTROL_FIDS] where FID = '-1'");
    // Setting OWNER to the user's own ID or to NULL is allowed, unlike setting it to another
    // user's ID.
    row("own ID and NULL as acting user", "WORKER", "dspIsertData",
        "UPDATE APPLICATIONS_V3 set OWNER = :O where REC_ID = -1; UPDATE APPLICATIONS_V3 set OWNER = NULL where REC_ID = -1",
        params({{"O", 201}}));
    // fn_con2utf8 passes where fn_other_data is refused.
    row("region names converted", "GROUP300", "dspExec", "select DEPT_ID, ORVEK2005.dbo.fn_con2utf8(DESCRIP) as DESCRIP from DEPTS");
    row("user names joined", "GROUP300", "dspExec", "select U.USER_NAME, U.USER_FULL_NAME from USERS U where U.USER_ID = 10");
    // The star sits inside EXISTS, so no USERS column is returned to the caller.
    row("exists over users", "WORKER", "dspExec", "select count(*) from DEPTS where exists (select * from USERS where USER_ID = 10)");
}

void TstRightsCheck::ownStatementsPass()
{
    QFETCH(QString, user);
    QFETCH(QString, provider);
    QFETCH(QString, statement);
    QFETCH(ParamList, params);
    try {
        // Statements starting with select go through open and the rest through execute; any
        // ServerError fails the row with its message.
        if (statement.trimmed().startsWith(u"select", Qt::CaseInsensitive))
            client(user).open(provider, statement, params);
        else
            client(user).execute(provider, statement, params);
    } catch (const ServerError &e) {
        QFAIL(qPrintable(e.message()));
    }
}

void TstRightsCheck::parameterSetTextsAreChecked()
{
    // A marker named by the parameter set takes each row's value when the text runs; the
    // shared value of the same name must not be the one the check reads.
    ParamSet set;
    // The set's own row holds the delete, so the check must read the row value and not the shared
    // one.
    set.names = {QStringLiteral("QRY")};
    set.types = {ValueType::Text};
    set.rows = {{QStringLiteral("delete from SOCIALS_PRN")}};
    const QString before = databaseState();
    // Tried without a shared value and with a harmless shared QRY; both must be refused.
    for (const ParamList &shared : {ParamList{}, params({{"QRY", QStringLiteral("select 1")}})}) {
        try {
            client(QStringLiteral("SUPER4")).executeSet(QStringLiteral("dspExec"), QStringLiteral("EXECUTE dbo.SP_EXEC_STR :QRY"),
                                                         set, shared);
            QFAIL("the set ran");
        } catch (const ServerError &e) {
            QCOMPARE(e.httpStatus(), 403);
        }
    }
    QCOMPARE(databaseState(), before);

    // Every row of a set must write in the sender's own name.
    ParamSet log;
    log.names = {QStringLiteral("USER_ID"), QStringLiteral("DESCRIP")};
    log.types = {ValueType::Int, ValueType::Text};
    // Row 1 is in WORKER's own name (201) and row 2 in user 10's name.
    log.rows = {{201, QStringLiteral("mine")}, {10, QStringLiteral("another's")}};
    const QString insertLog = QStringLiteral("INSERT INTO ORVEK2005_ADD_LOG (USER_ID, ACTION_CODE, DESCRIP) values (:USER_ID, 'SET', :DESCRIP)");
    try {
        client(QStringLiteral("WORKER")).executeSet(QStringLiteral("dspLog"), insertLog, log);
        QFAIL("the set ran");
    } catch (const ServerError &e) {
        QCOMPARE(e.httpStatus(), 403);
    }
    // Row 1 was allowed on its own, yet the log count is unchanged, so the whole set was refused
    // before any row ran.
    QCOMPARE(databaseState(), before);
    // With only the row in WORKER's own name left, the same set goes through and reports 1 row
    // changed.
    log.rows.removeLast();
    QCOMPARE(client(QStringLiteral("WORKER")).executeSet(QStringLiteral("dspLog"), insertLog, log), 1);
}

void TstRightsCheck::starOverUsersDropsTheDigest()
{
    // A plain star, a star with a join, a self-join and a star inside SP_EXEC_STR text must all
    // come back without the digest column.
    for (const char *sql : {"select * from USERS", "select U.*, D.DESCRIP from USERS U left join DEPTS D on D.DEPT_ID = U.REGION_ID",
                            "select A.*, B.* from USERS A inner join USERS B on B.USER_ID = A.USER_ID",
                            "EXECUTE dbo.SP_EXEC_STR 'select * from dbo.USERS'"}) {
        const ResultSet rs = client(QStringLiteral("GROUP300")).open(QStringLiteral("dspExec"), QString::fromLatin1(sql));
        QVERIFY2(!rs.rows.isEmpty(), sql);
        // The other USERS columns must still be there; only the digest column is dropped.
        QVERIFY(rs.columnIndex(QStringLiteral("USER_NAME")) >= 0);
        QCOMPARE(rs.columnIndex(QStringLiteral("PSWHASH")), -1);
        // No cell may equal a stored digest, which catches the digest coming back under another
        // column name.
        for (const auto &row : rs.rows)
            for (const QVariant &v : row)
                QVERIFY2(!m_digests.contains(v.toString().trimmed()), sql);
    }
}

void TstRightsCheck::runawayStatementIsStoppedWhileOthersGoOn()
{
    // Written by the worker thread and read by this one while that thread may still run.
    // runawayError is only read after wait(), which orders the two threads.
    std::atomic<bool> runawayDone = false;
    QString runawayError;
    bool otherAnsweredFirst = false;
    const auto runaway = m_server->demoUser([](const test::DemoUserInfo &d) { return d.name == u"WORKER"; });
    ServerClient &other = client(QStringLiteral("SUPER4"));
    // The thread logs in its own client instead of using the cached ones, so the two calls run on
    // separate clients at the same time.
    std::unique_ptr<QThread> thread(QThread::create([&] {
        auto c = m_server->loggedInClient(runaway);
        try {
            // A seven-way cross join of DEPTS counts n^7 rows, e.g. 10 million for 10 departments,
            // far past the one-second time-out.
            c->open(QStringLiteral("dspExec"), QStringLiteral(
                "select count(*) from DEPTS A, DEPTS B, DEPTS C, DEPTS D, DEPTS E, DEPTS F, DEPTS G"));
        } catch (const ServerError &e) {
            runawayError = e.message();
        }
        runawayDone = true;
    }));
    thread->start();
    // Another user's call answers while the runaway statement still runs.
    const ResultSet rs = other.open(QStringLiteral("dspExec"), QStringLiteral("select count(*) from DEPTS"));
    // The other call must have come back while the runaway one was still unanswered.
    otherAnsweredFirst = !runawayDone;
    QCOMPARE(rs.rows.size(), 1);
    // Allows up to 60 s for the time-out to stop the statement and for the thread to finish.
    QVERIFY(thread->wait(60000));
    QVERIFY(otherAnsweredFirst);
    QVERIFY2(runawayError.contains(QStringLiteral("ran longer than 1 seconds and was stopped")), qPrintable(runawayError));
}

void TstRightsCheck::statementStoppedMidListVoidsItsRows()
{
    // A list whose rows come slowly (each counts pairs of departments) is still running at the
    // time-out after its first pieces went out: the call fails with the time-out, the rows
    // handed over are void, and the user's next call is served as usual.
    const auto worker = m_server->demoUser([](const test::DemoUserInfo &d) { return d.name == u"WORKER"; });
    auto c = m_server->loggedInClient(worker);
    // Each of the A × X × Y rows counts pairs in a correlated subquery, so rows come out slowly
    // and the time-out falls after some were sent.
    const QString slowList = QStringLiteral(
        "select A.DEPT_ID, (select count(*) from DEPTS B, DEPTS C where B.DEPT_ID <> A.DEPT_ID) as PAIRS "
        "from DEPTS A, DEPTS X, DEPTS Y");
    qsizetype handedOver = 0;
    QString error;
    // The first callback ignores the columns; the second adds up how many rows were handed over
    // before the failure.
    try {
        c->openStreamed(protocol::Call{QStringLiteral("dspExec"), slowList, {}},
                        {[](const QList<Column> &) {}, [&](QList<QList<QVariant>> &&rows) { handedOver += rows.size(); }});
    } catch (const ServerError &e) {
        error = e.message();
    }
    QVERIFY2(error.contains(QStringLiteral("ran longer than 1 seconds and was stopped")), qPrintable(error));
    QVERIFY2(handedOver > 0, "the time-out came before the first rows went out");
    // Sent again without streaming, the same list must still fail and must not come back as a
    // complete result.
    try {
        c->open(QStringLiteral("dspExec"), slowList);
        QFAIL("a list stopped by the time-out came back as if complete");
    } catch (const ServerError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("was stopped")), qPrintable(e.message()));
    }
    // The time-out must leave this client able to make the next call.
    QCOMPARE(c->open(QStringLiteral("dspExec"), QStringLiteral("select count(*) from DEPTS")).rows.size(), 1);
}

void TstRightsCheck::freshDataFolderIsPrivate()
{
    const QFileInfo dir(m_server->dataDir());
    // The folder must have no group or other permission bits at all.
    QCOMPARE(dir.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
             QFile::Permissions());
    int files = 0;
    for (const QFileInfo &f : QDir(m_server->dataDir()).entryInfoList(QDir::Files)) {
        ++files;
        // Files must not be readable or writable by group or others; execute bits are not checked.
        QVERIFY2((f.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther)) == 0,
                 qPrintable(f.fileName()));
    }
    QVERIFY(QFileInfo::exists(QDir(m_server->dataDir()).filePath(QStringLiteral("demo-users.tsv"))));
    // Requires at least three plain files in the folder.
    QVERIFY(files >= 3);
}

void TstRightsCheck::failedLoginsAreThrottled()
{
    // The throttle reads time only through this lambda, so the test moves the clock by changing
    // now.
    qint64 now = 1000000;
    server::LoginThrottle t([&] { return now; });
    const QString name = QStringLiteral("WORKER"), addr = QStringLiteral("10.0.0.1");
    // The first kFreeFailures failures cost no wait.
    for (int i = 0; i < server::LoginThrottle::kFreeFailures; ++i) {
        QCOMPARE(t.waitBeforeAttempt(name, addr), 0);
        t.failed(name, addr);
    }
    // After the free failures the wait starts at 1000 and doubles with each further failure, as
    // 788 shows with 2000.
    QCOMPARE(t.waitBeforeAttempt(name, addr), 1000);        // slowed down: 1 s, then 2 s, ...
    now += 1000;
    QCOMPARE(t.waitBeforeAttempt(name, addr), 0);
    t.failed(name, addr);
    QCOMPARE(t.waitBeforeAttempt(name, addr), 2000);
    // Another name from another address is not held up by WORKER's failures.
    QCOMPARE(t.waitBeforeAttempt(QStringLiteral("OTHER"), QStringLiteral("10.0.0.2")), 0); // others go on
    bool locked = false;
    // Each step moves the clock 120000 ahead before failing again, until failed reports that the
    // name is locked.
    while (!locked) {
        now += 120000;
        locked = t.failed(name, addr);
    }
    // The lock follows the name, so a fresh address still waits the full kLockMs.
    QCOMPARE(t.waitBeforeAttempt(name, QStringLiteral("10.0.0.9")), server::LoginThrottle::kLockMs); // refused for a while
    now += server::LoginThrottle::kLockMs;
    QCOMPARE(t.waitBeforeAttempt(name, QStringLiteral("10.0.0.9")), 0);
    // A success clears WORKER's record, so the next attempt waits 0.
    t.succeeded(name, addr);
    QCOMPARE(t.waitBeforeAttempt(name, addr), 0);

    // The server answers 429 once a name has failed too often (at the latest when it is locked).
    const auto user = m_server->demoUser([](const test::DemoUserInfo &d) { return d.name == u"REVENUE"; });
    ServerClient c(m_server->url());
    bool throttled = false;
    // Up to kLockFailures + 1 wrong passwords against the real server. Each attempt must come back
    // as IncorrectPassword or as 429.
    for (int i = 0; i <= server::LoginThrottle::kLockFailures && !throttled; ++i) {
        try {
            QCOMPARE(c.login(user.name, QStringLiteral("wrong")).status, LoginResult::IncorrectPassword);
        } catch (const ServerError &e) {
            QCOMPARE(e.httpStatus(), 429);
            throttled = true;
        }
    }
    QVERIFY(throttled);
}

QTEST_GUILESS_MAIN(TstRightsCheck)
#include "tst_rightscheck.moc"
