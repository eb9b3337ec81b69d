// Operating the real zvk-appserver binary: a backup taken while a server on the same data
// folder takes writes, its restore into a new folder (row counts compared, the restored folder
// served), the refusals of both commands, and a client that survives a server restart by
// logging in again and repeating the refused call.

#include "Backup.h"
#include "ServerClient.h"
#include "TestServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace zvk;
using zvk::test::TestServer;

namespace {

const QString kLogInsert = QStringLiteral(
    "INSERT INTO ORVEK2005_ADD_LOG (USER_ID, ACTION_CODE, DESCRIP) values (:USER_ID, :ACTION_CODE, :DESCRIP)");

/// Runs zvk-appserver with the arguments to its end; returns the exit code (-1: did not end).
int runServerCommand(const QStringList &args, QString *output = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(TestServer::serverBinary(), args);
    if (!p.waitForFinished(120000))
        return -1;
    if (output)
        *output = QString::fromLocal8Bit(p.readAll());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

/// A server on a given data folder and port, so a test can stop it and start another one
/// on the same folder and address.
class ServerProcess {
public:
    bool start(const QString &dataDir, quint16 port, bool demo)
    {
        QStringList args{QStringLiteral("--data"), dataDir, QStringLiteral("--listen"),
                         QStringLiteral("127.0.0.1:%1").arg(port)};
        if (demo)
            args << QStringLiteral("--demo");
        m_proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_proc.start(TestServer::serverBinary(), args);
        if (!m_proc.waitForStarted(10000))
            return false;
        url = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
        ServerClient probe(url);
        QDeadlineTimer deadline(120000);
        while (!deadline.hasExpired() && m_proc.state() == QProcess::Running) {
            if (probe.isReachable(1000))
                return true;
            m_proc.waitForFinished(100);
        }
        return false;
    }
    void stop()
    {
        if (m_proc.state() == QProcess::NotRunning)
            return;
        m_proc.terminate();
        if (!m_proc.waitForFinished(20000)) {
            m_proc.kill();
            m_proc.waitForFinished(5000);
        }
    }
    ~ServerProcess() { stop(); }
    QUrl url;

private:
    QProcess m_proc;
};

test::DemoUserInfo power91(const TestServer &server)
{
    return server.demoUser([](const test::DemoUserInfo &u) { return u.name == u"POWER91"; });
}

void writeLogRow(ServerClient &client, int userId, int n)
{
    client.execute(QStringLiteral("dspExec"), kLogInsert,
                   {makeParam(QStringLiteral("USER_ID"), userId), makeParam(QStringLiteral("ACTION_CODE"), 9000 + n % 100),
                    makeParam(QStringLiteral("DESCRIP"), QStringLiteral("backup test row %1").arg(n))});
}

QString logTableKey(const QMap<QString, qint64> &counts)
{
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.key().endsWith(QLatin1String(".ORVEK2005_ADD_LOG"), Qt::CaseInsensitive))
            return it.key();
    return {};
}

bool isEmptyDir(const QString &path)
{
    return QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty();
}

} // namespace

class TestMaintenance : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void backupWhileWritingRestoresSameRows();
    void refusals_data();
    void refusals();
    void restartedServerAsksForLoginAndRepeatsCall();
    void reloginRefusedOrUselessFailsOnce();

private:
    std::unique_ptr<TestServer> m_server;
};

void TestMaintenance::initTestCase()
{
    if (!QFileInfo::exists(TestServer::serverBinary()))
        QSKIP("zvk-appserver is not built");
    m_server = std::make_unique<TestServer>(true);
    QVERIFY2(m_server->isRunning(), qPrintable(m_server->errorText()));
}

void TestMaintenance::backupWhileWritingRestoresSameRows()
{
    const test::DemoUserInfo user = power91(*m_server);
    QVERIFY(user.id != 0);
    auto client = m_server->loggedInClient(user);

    const QMap<QString, qint64> before = schema::rowCounts(m_server->dataDir());
    const QString logKey = logTableKey(before);
    QVERIFY2(!logKey.isEmpty(), qPrintable(before.keys().join(u' ')));

    // The backup runs in its own process while this client keeps writing through the server.
    QTemporaryDir scratch;
    const QString out = scratch.filePath(QStringLiteral("backup"));
    QProcess backup;
    backup.setProcessChannelMode(QProcess::ForwardedChannels);
    backup.start(TestServer::serverBinary(), {QStringLiteral("--data"), m_server->dataDir(), QStringLiteral("--backup"), out});
    QVERIFY(backup.waitForStarted(10000));
    int written = 0;
    do {
        writeLogRow(*client, user.id, written++);
    } while (backup.state() != QProcess::NotRunning && written < 100000);
    QVERIFY(backup.state() == QProcess::NotRunning || backup.waitForFinished(120000));
    qInfo("%d rows written while the backup ran", written);
    QCOMPARE(backup.exitStatus(), QProcess::NormalExit);
    QCOMPARE(backup.exitCode(), 0);
    QVERIFY(QFileInfo::exists(QDir(out).filePath(QStringLiteral("backup.txt"))));

    // A snapshot: every table as it was, the written one somewhere within the writes.
    const QMap<QString, qint64> inBackup = schema::rowCounts(out);
    QCOMPARE(inBackup.keys(), before.keys());
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (it.key() == logKey)
            continue;
        QVERIFY2(inBackup.value(it.key()) == it.value(), qPrintable(it.key()));
    }
    QVERIFY(inBackup.value(logKey) >= before.value(logKey));
    QVERIFY(inBackup.value(logKey) <= before.value(logKey) + written);

    // Restored into a new folder: the same rows, and a server starts on it.
    const QString restored = scratch.filePath(QStringLiteral("restored"));
    QString output;
    QCOMPARE(runServerCommand({QStringLiteral("--data"), restored, QStringLiteral("--restore"), out}, &output), 0);
    QCOMPARE(schema::rowCounts(restored), inBackup);

    ServerProcess again;
    QVERIFY(again.start(restored, test::freeLoopbackPort(), false));
    ServerClient c2(again.url);
    QCOMPARE(c2.login(user.name, user.password).status, LoginResult::Ok);
    writeLogRow(c2, user.id, -1);
    again.stop();
    QCOMPARE(schema::rowCounts(restored).value(logKey), inBackup.value(logKey) + 1);
}

void TestMaintenance::refusals_data()
{
    // {DATA} is the running server's data folder, {NEW} an empty new folder, {FULL} a folder
    // holding a file, {BACKUP} a good backup.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("untouched");
    QTest::newRow("restore into a non-empty folder") << QStringList{"--data", "{FULL}", "--restore", "{BACKUP}"} << 1 << "{FULL}";
    QTest::newRow("restore over the live data") << QStringList{"--data", "{DATA}", "--restore", "{BACKUP}"} << 1 << "";
    QTest::newRow("backup into a non-empty folder") << QStringList{"--data", "{DATA}", "--backup", "{FULL}"} << 1 << "{FULL}";
    QTest::newRow("backup of a folder without databases") << QStringList{"--data", "{NEW}", "--backup", "{NEW}/out"} << 1 << "{NEW}";
    QTest::newRow("restore of a folder that is no backup") << QStringList{"--data", "{NEW}", "--restore", "{FULL}"} << 1 << "{NEW}";
    QTest::newRow("no data folder") << QStringList{"--backup", "{NEW}/out"} << 2 << "{NEW}";
    QTest::newRow("both commands") << QStringList{"--data", "{DATA}", "--backup", "{NEW}/a", "--restore", "{BACKUP}"} << 2 << "{NEW}";
}

void TestMaintenance::refusals()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, untouched);

    QTemporaryDir scratch;
    const QString full = scratch.filePath(QStringLiteral("full"));
    const QString fresh = scratch.filePath(QStringLiteral("new"));
    const QString backup = scratch.filePath(QStringLiteral("backup"));
    QVERIFY(QDir().mkpath(full) && QDir().mkpath(fresh));
    {
        QFile keep(QDir(full).filePath(QStringLiteral("keep.txt")));
        QVERIFY(keep.open(QIODevice::WriteOnly));
        keep.write("keep");
    }
    QCOMPARE(runServerCommand({QStringLiteral("--data"), m_server->dataDir(), QStringLiteral("--backup"), backup}), 0);
    const QMap<QString, qint64> live = schema::rowCounts(m_server->dataDir());

    auto place = [&](QString s) {
        return s.replace(QLatin1String("{DATA}"), m_server->dataDir())
            .replace(QLatin1String("{NEW}"), fresh)
            .replace(QLatin1String("{FULL}"), full)
            .replace(QLatin1String("{BACKUP}"), backup);
    };
    QStringList real;
    for (const QString &a : std::as_const(args))
        real << place(a);
    QString output;
    QCOMPARE(runServerCommand(real, &output), exitCode);
    QVERIFY2(output.startsWith(QLatin1String("zvk-appserver: ")), qPrintable(output));

    // Nothing refused leaves a trace: the named folder is as it was, the live data too.
    if (untouched == QLatin1String("{FULL}"))
        QCOMPARE(QDir(full).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("keep.txt")});
    else if (untouched == QLatin1String("{NEW}"))
        QVERIFY(isEmptyDir(fresh));
    QCOMPARE(schema::rowCounts(m_server->dataDir()), live);
}

void TestMaintenance::restartedServerAsksForLoginAndRepeatsCall()
{
    QTemporaryDir dir;
    const quint16 port = test::freeLoopbackPort();
    auto first = std::make_unique<ServerProcess>();
    QVERIFY(first->start(dir.path(), port, true));
    // The demo users of this folder are those of any demo folder (same generator).
    const test::DemoUserInfo user = power91(*m_server);

    ServerClient client(first->url);
    QCOMPARE(client.login(user.name, user.password).status, LoginResult::Ok);
    const QString firstToken = client.token();
    int prompts = 0;
    client.setReauthenticate([&](ServerClient &c) {
        ++prompts;
        return c.login(user.name, user.password).status == LoginResult::Ok;
    });
    const QString query = QStringLiteral("select count(*) as N from DEPTS");
    const qint64 depts = client.open(QStringLiteral("dspExec"), query).rows.value(0).value(0).toLongLong();
    QCOMPARE(prompts, 0);

    // A new server on the same folder and address knows no session of the old one.
    first->stop();
    ServerProcess second;
    QVERIFY(second.start(dir.path(), port, false));

    QCOMPARE(client.open(QStringLiteral("dspExec"), query).rows.value(0).value(0).toLongLong(), depts);
    QCOMPARE(prompts, 1);
    QVERIFY(client.token() != firstToken);
    // A write is repeated the same way, exactly once.
    client.setToken(QStringLiteral("expired"));
    writeLogRow(client, user.id, 1);
    QCOMPARE(prompts, 2);

    // Other refusals (here the rights check's) are the caller's to show: never a login
    // prompt, never a repeat.
    QVERIFY_THROWS_EXCEPTION(ServerError, client.execute(QStringLiteral("dspExec"), QStringLiteral("insert into NO_SUCH_TABLE values (1)")));
    QCOMPARE(prompts, 2);
}

void TestMaintenance::reloginRefusedOrUselessFailsOnce()
{
    const test::DemoUserInfo user = power91(*m_server);
    ServerClient client(m_server->url());
    QCOMPARE(client.login(user.name, user.password).status, LoginResult::Ok);
    const QString query = QStringLiteral("select count(*) from DEPTS");

    // Cancelled login: the call fails with the session message, asked once.
    int prompts = 0;
    client.setReauthenticate([&](ServerClient &) { ++prompts; return false; });
    client.setToken(QStringLiteral("gone"));
    try {
        client.open(QStringLiteral("dspExec"), query);
        QFAIL("the call succeeded without a session");
    } catch (const ServerError &e) {
        QCOMPARE(e.httpStatus(), 401);
    }
    QCOMPARE(prompts, 1);

    // A handler that claims success without a session: the repeat fails, no loop.
    prompts = 0;
    client.setReauthenticate([&](ServerClient &) { ++prompts; return true; });
    QVERIFY_THROWS_EXCEPTION(ServerError, client.open(QStringLiteral("dspExec"), query));
    QCOMPARE(prompts, 1);

    // A handler whose own call meets the unknown session does not ask again inside itself.
    prompts = 0;
    client.setReauthenticate([&](ServerClient &c) {
        ++prompts;
        try {
            c.open(QStringLiteral("dspExec"), query);
        } catch (const ServerError &) {
        }
        return c.login(user.name, user.password).status == LoginResult::Ok;
    });
    QCOMPARE(client.open(QStringLiteral("dspExec"), query).rows.size(), 1);
    QCOMPARE(prompts, 1);
}

QTEST_GUILESS_MAIN(TestMaintenance)
#include "tst_maintenance.moc"
