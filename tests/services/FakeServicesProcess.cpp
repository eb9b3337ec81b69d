/*
 * Finds the fake-services executable and its demo data, starts the executable as a child process
 * on a loopback port chosen by the operating system, and stops it on destruction. The constructor
 * blocks until the child prints its listening line and reads the port from it. isRunning, port and
 * the URL helpers depend on the m_ok and m_port it sets; on failure only m_error is filled. The
 * destructor asks the child to terminate first and kills it only if it outlives the wait.
 */
#include "FakeServicesProcess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace zvk::test {

QString FakeServicesProcess::binary()
{
    // The environment variable wins. The compiled-in directory is used only when the variable is
    // unset or empty.
    QString bin = qEnvironmentVariable("ZVK_BINARY_DIR");
#ifdef ZVK_BINARY_DIR
    if (bin.isEmpty())
        bin = QStringLiteral(ZVK_BINARY_DIR);
#endif
    return bin + QStringLiteral("/fake-services/fake-services");
}

QString FakeServicesProcess::demoDataFile()
{
    return QStringLiteral(ZVK_SOURCE_DIR "/fake-services/demo-data.json");
}

QString FakeServicesProcess::demoAccountPassword()
{
    QFile f(demoDataFile());
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QJsonDocument::fromJson(f.readAll()).object().value(u"account").toObject().value(u"password").toString();
}

FakeServicesProcess::FakeServicesProcess(const QStringList &extraArgs, const QString &dataFile)
{
    // The account comes from the data file, not from a developer's environment.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("ZVK_EXTRACT_SERVICE_USER"));
    env.remove(QStringLiteral("ZVK_EXTRACT_SERVICE_PASSWORD"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    m_proc.setProcessEnvironment(env);
    // The child's stderr goes straight to the test's stderr, so stdout carries only what is
    // searched for the listening line.
    m_proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_proc.start(binary(), QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--data"),
                                       dataFile.isEmpty() ? demoDataFile() : dataFile}
                               + extraArgs);
    if (!m_proc.waitForStarted(10000)) {
        m_error = QStringLiteral("cannot start %1: %2").arg(binary(), m_proc.errorString());
        return;
    }
    static const QRegularExpression re(QStringLiteral("listening on http://127\\.0\\.0\\.1:(\\d+)"));
    QByteArray out;
    QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired() && m_proc.state() == QProcess::Running) {
        // Waits only when no complete line is buffered. The wait is at least 1 ms, so a deadline
        // that has just run out does not turn into a zero wait.
        if (!m_proc.canReadLine() && !m_proc.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            continue;
        // Output accumulates across reads, so a listening line split over two chunks still matches
        // on a later pass.
        out += m_proc.readAll();
        const auto m = re.match(QString::fromUtf8(out));
        if (m.hasMatch()) {
            m_port = quint16(m.captured(1).toUInt());
            m_ok = true;
            return;
        }
    }
    m_error = QStringLiteral("fake-services did not start listening (exit code %1): %2")
                  .arg(m_proc.exitCode()).arg(QString::fromUtf8(out));
}

FakeServicesProcess::~FakeServicesProcess()
{
    if (m_proc.state() != QProcess::NotRunning) {
        m_proc.terminate();
        if (!m_proc.waitForFinished(10000)) {
            m_proc.kill();
            m_proc.waitForFinished(5000);
        }
    }
}

} // namespace zvk::test
