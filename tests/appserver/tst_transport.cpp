// The server's transport settings with their own server processes: HTTPS with a certificate,
// the request body limit, and a clean stop on SIGTERM.

#include "Protocol.h"
#include "ServerClient.h"
#include "TestServer.h"

#include <QCborMap>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QtTest>

using namespace zvk;

namespace {

// A zvk-appserver on a fresh data folder and a free loopback port.
class OwnServer {
public:
    OwnServer(const QStringList &extraArgs, const QString &scheme = QStringLiteral("http"))
    {
        const QString bin = test::TestServer::serverBinary();
        for (int attempt = 0; attempt < 5 && !m_ok; ++attempt) {
            const quint16 port = test::freeLoopbackPort();
            m_url = QUrl(QStringLiteral("%1://127.0.0.1:%2").arg(scheme).arg(port));
            m_proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            m_proc.start(bin, QStringList{"--data", m_dir.path(), "--listen", QStringLiteral("127.0.0.1:%1").arg(port)} + extraArgs);
            if (!m_proc.waitForStarted(10000))
                return;
            ServerClient probe(m_url);
            QDeadlineTimer deadline(60000);
            while (!deadline.hasExpired() && m_proc.state() == QProcess::Running) {
                if (probe.isReachable(1000)) {
                    m_ok = true;
                    break;
                }
                m_proc.waitForFinished(100);
            }
            if (!m_ok) {
                m_proc.kill();
                m_proc.waitForFinished(5000);
            }
        }
    }
    ~OwnServer()
    {
        if (m_proc.state() != QProcess::NotRunning) {
            m_proc.kill();
            m_proc.waitForFinished(5000);
        }
    }
    bool ok() const { return m_ok; }
    QUrl url() const { return m_url; }
    QProcess &process() { return m_proc; }
    QString dataDir() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QProcess m_proc;
    QUrl m_url;
    bool m_ok = false;
};

} // namespace

class TestTransport : public QObject {
    Q_OBJECT
private slots:
    void httpsWithCertificate();
    void bodyLimit();
    void stopsCleanlyOnSigterm();
};

void TestTransport::httpsWithCertificate()
{
    if (!QSslSocket::supportsSsl())
        QSKIP("no TLS support in this Qt");
    if (QStandardPaths::findExecutable("openssl").isEmpty())
        QSKIP("openssl is needed to make a test certificate");
    QTemporaryDir dir;
    const QString cert = dir.filePath("cert.pem"), key = dir.filePath("key.pem");
    QProcess ssl;
    ssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert, "-days", "2",
                          "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
    QVERIFY(ssl.waitForFinished(60000));
    QCOMPARE(ssl.exitCode(), 0);

    // The client trusts the test certificate.
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    const QList<QSslCertificate> ours = QSslCertificate::fromPath(cert);
    QCOMPARE(ours.size(), 1);
    conf.addCaCertificates(ours);
    QSslConfiguration::setDefaultConfiguration(conf);

    OwnServer server({"--tls-cert", cert, "--tls-key", key}, "https");
    QVERIFY(server.ok());
    ServerClient c(server.url());
    QVERIFY(c.isReachable());
    QVERIFY(c.version().columnIndex("VALS") >= 0);

    // Plain HTTP is not served on the TLS port.
    QUrl plain = server.url();
    plain.setScheme("http");
    QVERIFY(!ServerClient(plain).isReachable(5000));

    // A missing key file stops the server at start with a message.
    QProcess bad;
    bad.setProcessChannelMode(QProcess::MergedChannels);
    bad.start(test::TestServer::serverBinary(), {"--data", dir.filePath("d"), "--listen", "127.0.0.1:0", "--tls-cert", cert,
                                                 "--tls-key", dir.filePath("missing.pem")});
    QVERIFY(bad.waitForFinished(60000));
    QCOMPARE(bad.exitCode(), 1);
    QVERIFY(bad.readAll().contains("TLS"));
}

void TestTransport::bodyLimit()
{
    OwnServer server({"--max-body", "1"});
    QVERIFY(server.ok());
    QNetworkAccessManager nam;
    QNetworkRequest req(QUrl(server.url().toString() + protocol::kLoginPath));
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray(protocol::kContentType));
    QCborMap m;
    m.insert(QStringLiteral("user"), QString(600 * 1024, u'A')); // 1.2 MB as UTF-16, 600 KB as UTF-8
    m.insert(QStringLiteral("password"), QString(600 * 1024, u'B'));
    QNetworkReply *reply = nam.post(req, m.toCborValue().toCbor());
    QSignalSpy done(reply, &QNetworkReply::finished);
    QVERIFY(done.wait(60000));
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 413);
    reply->deleteLater();
    // The server goes on serving.
    QVERIFY(ServerClient(server.url()).isReachable());
}

void TestTransport::stopsCleanlyOnSigterm()
{
    OwnServer server({"--log", "server.log"});
    QVERIFY(server.ok());
    server.process().terminate();
    QVERIFY(server.process().waitForFinished(30000));
    QCOMPARE(server.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(server.process().exitCode(), 0);
    QFile log(server.dataDir() + "/server.log");
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    QVERIFY(text.contains("stopping"));
    QVERIFY(text.trimmed().endsWith("stopped"));
}

QTEST_GUILESS_MAIN(TestTransport)
#include "tst_transport.moc"
