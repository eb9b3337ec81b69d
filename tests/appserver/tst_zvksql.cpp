// zvk-sql against the real application server.

#include "TestServer.h"

#include <QProcess>
#include <QtTest>

using zvk::test::TestServer;

// Runs the zvk-sql tool as a child process against one application server shared by all rows. Each
// row checks the tool's exit code, its standard output exactly, and a text its standard error must
// contain.
class TestZvkSql : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void run_data();
    void run();

private:
    struct Outcome {
        // Stays -1 when the tool did not finish or crashed, so it never equals an expected code.
        int exitCode = -1;
        QString out;
        QString err;
    };
    // Writes the password file, runs the tool with --server, --user and --password-file followed
    // by args, and collects the results.
    Outcome zvkSql(const QStringList &args, const QString &password) const;

    // Created once in initTestCase and shared by all rows, so rows that write data, such as the
    // execute row, leave their effect for later rows.
    std::unique_ptr<TestServer> m_server;
    zvk::test::DemoUserInfo m_user;
    // Holds the password file, which each run overwrites.
    QTemporaryDir m_dir;
};

void TestZvkSql::initTestCase()
{
    m_server = std::make_unique<TestServer>(true);
    QVERIFY2(m_server->isRunning(), qPrintable(m_server->errorText()));
    // The first demo user in group 1; an id of 0 means none was found.
    m_user = m_server->demoUser([](const zvk::test::DemoUserInfo &u) { return u.group == 1; });
    QVERIFY(m_user.id != 0);
}

TestZvkSql::Outcome TestZvkSql::zvkSql(const QStringList &args, const QString &password) const
{
    const QString pwFile = m_dir.filePath("password");
    QFile f(pwFile);
    // Truncate so a run with the wrong password does not leave the right one behind; a trailing
    // newline ends the line.
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(password.toUtf8() + "\n");
    f.close();
    // ZVK_BINARY_DIR from the environment wins over the compile-time ZVK_BINARY_DIR default.
    QString bin = qEnvironmentVariable("ZVK_BINARY_DIR", ZVK_BINARY_DIR) + "/tools/zvk-sql/zvk-sql";
    QProcess p;
    p.start(bin, QStringList{"--server", m_server->url().toString(), "--user", m_user.name, "--password-file", pwFile} + args);
    Outcome o;
    // After 120 s without an exit, err explains why and exitCode stays -1, so the row fails with
    // that text.
    if (!p.waitForFinished(120000)) {
        o.err = "zvk-sql did not finish: " + p.errorString();
        return o;
    }
    // A crash gives -1 instead of whatever exitCode() reports for it.
    o.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    o.out = QString::fromUtf8(p.readAllStandardOutput());
    o.err = QString::fromUtf8(p.readAllStandardError());
    return o;
}

void TestZvkSql::run_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("rightPassword");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");  // expected standard output, or its first line when it ends in "..."
    QTest::addColumn<QString>("err");  // a text standard error must contain

    // Rows are tab-separated with a header line of column names.
    QTest::newRow("rows with a header")
        << QStringList{"--param", "R=int:1", "select DEPT_ID, IS_DEPT, REGION_ID from DEPTS where REGION_ID = :R and DEPT_ID in (101, 102) order by DEPT_ID"}
        << true << 0 << "DEPT_ID\tIS_DEPT\tREGION_ID\n101\t1\t1\n102\t1\t1\n" << "";
    // The tab in T is printed as the escape \t, the null N as an empty field, and 2.5 * 2 as 5.
    QTest::newRow("typed parameters and escapes")
        << QStringList{"--provider", "dspPrepareData", "--param", "T=text:a\tb", "--param", "N=null", "--param", "F=float:2.5",
                       "select :T as T, :N as N, :F * 2 as F"}
        << true << 0 << "T\tN\tF\na\\tb\t\t5\n" << "";
    QTest::newRow("date parameter")
        << QStringList{"--param", "D=date:2019-03-17", "--param", "E=datetime:2019-03-17 10:00:00",
                       "select COUNT(*) as N from DEPTS where DEPT_ID = 101 and :D < :E"}
        << true << 0 << "N\n1\n" << "";
    // --execute reports the affected row count instead of rows.
    QTest::newRow("execute")
        << QStringList{"--execute", "--provider", "dspExec", "INSERT INTO ORVEK2005_ADD_LOG (USER_ID, ACTION_CODE, DESCRIP) values (10, 'T', 'zvk-sql')"}
        << true << 0 << "rows affected: 1\n" << "";
    // A statement rejected by the server exits 1, and the server's message, naming the table,
    // appears on standard error.
    QTest::newRow("the server's message on failure")
        << QStringList{"select * from NO_SUCH_TABLE_Q"} << true << 1 << "" << "NO_SUCH_TABLE_Q";
    QTest::newRow("unknown provider") << QStringList{"--provider", "dspNope", "select 1"} << true << 1 << "" << "dspNope";
    // The wrong password is the right one with "!" appended, as run() builds it.
    QTest::newRow("wrong password") << QStringList{"select 1 as X"} << false << 1 << "" << "Incorrect password";
    // Bad parameter text is refused before any call, with exit code 2.
    QTest::newRow("bad parameter") << QStringList{"--param", "R=int:x", "select :R"} << true << 2 << "" << "bad int value";
    QTest::newRow("unknown parameter type") << QStringList{"--param", "R=money:1", "select :R"} << true << 2 << "" << "unknown parameter type";
}

void TestZvkSql::run()
{
    QFETCH(QStringList, args);
    QFETCH(bool, rightPassword);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    // The data row chooses between the real password and a spoiled copy of it.
    const Outcome o = zvkSql(args, rightPassword ? m_user.password : m_user.password + "!");
    QVERIFY2(o.exitCode == exitCode, qPrintable(QString("exit %1, stderr: %2").arg(o.exitCode).arg(o.err)));
    QCOMPARE(o.out, out);
    // An empty expected err is contained in any text, so those rows only check that no error
    // output is required.
    QVERIFY2(o.err.contains(err), qPrintable(o.err));
}

QTEST_GUILESS_MAIN(TestZvkSql)
#include "tst_zvksql.moc"
