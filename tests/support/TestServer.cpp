/*
 * Runs the server binary as a child process for tests and stops it when the object is destroyed.
 * The constructor picks a loopback port and starts the binary with the temporary data folder and
 * that port. It then polls with a ServerClient until the server answers or the process exits,
 * retrying with a new port when the server does not answer. Afterwards isRunning, errorText and
 * url report the outcome, demoUsers reads the user table found in the data folder, and
 * loggedInClient logs in as one of those rows.
 */
#include "TestServer.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTcpServer>
#include <QThread>

namespace zvk::test {

// Binding to port 0 makes the system choose a free port, which is read back and released when s
// goes out of scope. The port is only known to be free at this moment, which is why the
// constructor retries. Returns 0 when binding fails.
quint16 freeLoopbackPort()
{
    QTcpServer s;
    if (!s.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0))
        return 0;
    return s.serverPort();
}

// The environment variable takes precedence; the compile-time ZVK_BINARY_DIR is used only when the
// variable is empty.
QString TestServer::serverBinary()
{
    QString bin = qEnvironmentVariable("ZVK_BINARY_DIR");
#ifdef ZVK_BINARY_DIR
    if (bin.isEmpty())
        bin = QStringLiteral(ZVK_BINARY_DIR);
#endif
    return bin + QStringLiteral("/appserver/server/zvk-appserver");
}

TestServer::TestServer(bool demo, const QStringList &extraArgs)
{
    // A port picked here may be taken by a parallel test before the server binds it: retry.
    for (int attempt = 0; attempt < 5 && !m_ok; ++attempt) {
        // Each attempt picks a new port; the loop ends early once m_ok is set, after at most five
        // attempts.
        const quint16 port = freeLoopbackPort();
        QStringList args{QStringLiteral("--data"), m_dir.path(), QStringLiteral("--listen"),
                         QStringLiteral("127.0.0.1:%1").arg(port)};
        if (demo)
            args << QStringLiteral("--demo");
        args << extraArgs;
        // The server's error output goes straight to the test's own error stream.
        m_proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_proc.start(serverBinary(), args);
        // A start failure returns at once without further attempts, leaving m_ok false and m_error
        // set.
        if (!m_proc.waitForStarted(10000)) {
            m_error = QStringLiteral("cannot start %1: %2").arg(serverBinary(), m_proc.errorString());
            return;
        }
        m_url = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
        ServerClient probe(m_url);
        // Polls for up to 120 s but stops as soon as the process is no longer running, for example
        // when its port was taken.
        QDeadlineTimer deadline(120000); // demo data generation takes a moment on a busy machine
        while (!deadline.hasExpired() && m_proc.state() == QProcess::Running) {
            if (probe.isReachable(1000)) {
                m_ok = true;
                break;
            }
            // Acts as a 100 ms pause between probes that returns early if the process exits.
            m_proc.waitForFinished(100);
        }
        // The error text is overwritten by each failed attempt. Killing and waiting here lets
        // m_proc be started again on the next attempt.
        if (!m_ok) {
            m_error = QStringLiteral("server did not answer on port %1 (exit code %2)").arg(port).arg(m_proc.exitCode());
            m_proc.kill();
            m_proc.waitForFinished(5000);
        }
    }
}

// Asks the server to stop, and kills it if it has not exited within 10 s.
TestServer::~TestServer()
{
    if (m_proc.state() != QProcess::NotRunning) {
        m_proc.terminate();
        if (!m_proc.waitForFinished(10000)) {
            m_proc.kill();
            m_proc.waitForFinished(5000);
        }
    }
}

// An unopened file gives an empty list. Columns are found by header name; a missing name gives
// index -1, and value(-1) yields an empty string or 0. Lines with fewer columns than the header
// are skipped.
QList<DemoUserInfo> TestServer::demoUsers() const
{
    QList<DemoUserInfo> out;
    QFile f(m_dir.filePath(QStringLiteral("demo-users.tsv")));
    if (!f.open(QIODevice::ReadOnly))
        return out;
    const QStringList header = QString::fromUtf8(f.readLine()).trimmed().split(u'\t');
    const int iId = header.indexOf(QStringLiteral("USER_ID")), iName = header.indexOf(QStringLiteral("USER_NAME")),
              iPass = header.indexOf(QStringLiteral("PASSWORD")), iGroup = header.indexOf(QStringLiteral("GROUP_ID")),
              iRegion = header.indexOf(QStringLiteral("REGION_ID"));
    while (!f.atEnd()) {
        const QStringList cols = QString::fromUtf8(f.readLine()).chopped(1).split(u'\t');
        if (cols.size() < header.size())
            continue;
        DemoUserInfo u;
        u.id = cols.value(iId).toInt();
        u.name = cols.value(iName);
        u.password = cols.value(iPass);
        u.group = cols.value(iGroup).toInt();
        u.region = cols.value(iRegion).toInt();
        out.append(u);
    }
    return out;
}

// Any login status other than Ok throws; on success the caller owns the returned client.
std::unique_ptr<ServerClient> TestServer::loggedInClient(const DemoUserInfo &user) const
{
    auto c = std::make_unique<ServerClient>(m_url);
    const LoginResult r = c->login(user.name, user.password);
    if (r.status != LoginResult::Ok)
        throw ServerError(QStringLiteral("demo login failed for %1").arg(user.name));
    return c;
}

} // namespace zvk::test
