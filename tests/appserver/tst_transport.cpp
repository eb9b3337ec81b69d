// The server's transport settings with their own server processes: HTTPS with a certificate,
// the request body limit, a clean stop on SIGTERM, and lists streamed as SQLite steps them.

#include "HttpConnection.h"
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
#include <QTcpSocket>
#include <QtTest>

using namespace zvk;

namespace {

// A zvk-appserver on a fresh data folder and a free loopback port.
class OwnServer {
public:
    // Tries up to five times to get a server that answers. Each attempt picks a new free loopback
    // port, so a port taken between the pick and the server's bind costs one attempt and not the
    // test. It starts the server binary on this object's temporary data folder with the extra
    // arguments, then probes it once per second. Every attempt reuses the same data folder. The
    // constructor returns with ok() false if none of the five attempts was reached.
    OwnServer(const QStringList &extraArgs, const QString &scheme = QStringLiteral("http"))
    {
        // The binary path is looked up once and is the same for every attempt.
        const QString bin = test::TestServer::serverBinary();
        for (int attempt = 0; attempt < 5 && !m_ok; ++attempt) {
            const quint16 port = test::freeLoopbackPort();
            m_url = QUrl(QStringLiteral("%1://127.0.0.1:%2").arg(scheme).arg(port));
            // The server's error output goes to the test's own error output, so a server that
            // refuses to start explains why in the test log.
            m_proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            m_proc.start(bin, QStringList{"--data", m_dir.path(), "--listen", QStringLiteral("127.0.0.1:%1").arg(port)} + extraArgs);
            // If the binary cannot be started at all, a new port would not help, so the
            // constructor gives up at once with m_ok still false.
            if (!m_proc.waitForStarted(10000))
                return;
            ServerClient probe(m_url);
            QDeadlineTimer deadline(60000);
            // The loop also ends when the process exits, for example on a bind failure, so a dead
            // server does not use up the full 60 seconds.
            while (!deadline.hasExpired() && m_proc.state() == QProcess::Running) {
                if (probe.isReachable(1000)) {
                    m_ok = true;
                    break;
                }
                // waitForFinished(100) acts as a 100 ms pause between probes that returns early if
                // the process ends.
                m_proc.waitForFinished(100);
            }
            // A server that never answered is killed and reaped before the next attempt, so the
            // QProcess can be started again and no stray process keeps the folder busy.
            if (!m_ok) {
                m_proc.kill();
                m_proc.waitForFinished(5000);
            }
        }
    }
    // A server still running when the object goes out of scope is killed, including after a failed
    // check that returns early. A process the test already stopped, as in stopsCleanlyOnSigterm,
    // is NotRunning and left alone.
    ~OwnServer()
    {
        if (m_proc.state() != QProcess::NotRunning) {
            m_proc.kill();
            m_proc.waitForFinished(5000);
        }
    }
    // True only after a probe reached the server; tests check it before using url().
    bool ok() const { return m_ok; }
    QUrl url() const { return m_url; }
    // Gives tests the live QProcess so they can signal it and read its exit status.
    QProcess &process() { return m_proc; }
    // The temporary folder passed as --data, which is also where a relative --log file ends up, as
    // stopsCleanlyOnSigterm relies on.
    QString dataDir() const { return m_dir.path(); }

private:
    // Declared before m_proc, so members are destroyed in reverse order and the folder is removed
    // only after the destructor has stopped the process and m_proc is gone.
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
    void streamedListMatchesTheDatabase();
    void failureAfterRowsVoidsThem_data();
    void failureAfterRowsVoidsThem();
    void clientGoneMidListFreesTheConnection();
};

namespace {

// The same list serves as insert target and select source, so INSERT ... SELECT copies every
// listed column. REC_ID is not in the list, so each copy gets its own REC_ID from the table, and
// the tests depend on those distinct ordered IDs.
const char *kAppColumns = "ROW_VERSION, REC_STATE, APPLICATION_TYPE, FID, DOC_DATE, REGION_ID, FIRST_NAME, LAST_NAME, "
                          "BIRTH_DATE, PID, FAMILY_MEMBER, COMMUNICATION_TYPE, OWNER";

// 4096 applications with FIDs 777..., arranged straight in the databases.
void seedApplications(const test::TestServer &server, qint64 owner)
{
    // Direct admin access on the server's databases, outside any client session.
    auto db = server.adminDatabase();
    // One seed row with FID 777000000001, owned by the given user and carrying Georgian names, so
    // text encoding is exercised on every copy.
    db->execute(QString(), QStringLiteral("INSERT INTO APPLICATIONS_V3 (%1) VALUES (0, 0, 0, '777000000001', '2024-01-31', 1, "
                                          "N'ნინო', N'ბერიძე', '1978-11-02', '01001000002', 1, 1, :O)").arg(QLatin1String(kAppColumns)),
                {makeParam(QStringLiteral("O"), owner)});
    // Each pass copies every current '777%' row, doubling the count: 1, 2, 4, ... after 12 passes
    // 2^12 = 4096. This relies on no other '777%' rows existing beforehand.
    for (int i = 0; i < 12; ++i)
        db->execute(QString(), QStringLiteral("INSERT INTO APPLICATIONS_V3 (%1) SELECT %1 FROM APPLICATIONS_V3 WHERE FID LIKE '777%'")
                                   .arg(QLatin1String(kAppColumns)));
}

// The first demo user in group 1; the tests log in as this user and make it the seeded rows'
// owner.
test::DemoUserInfo adminOf(const test::TestServer &server)
{
    return server.demoUser([](const test::DemoUserInfo &u) { return u.group == 1; });
}

} // namespace

// Compares a streamed list with the same statement run straight on the database, in column types
// and row count, and then compares a non-streamed call row by row.
void TestTransport::streamedListMatchesTheDatabase()
{
    test::TestServer server(true);
    QVERIFY2(server.isRunning(), qPrintable(server.errorText()));
    const test::DemoUserInfo admin = adminOf(server);
    seedApplications(server, admin.id);
    auto client = server.loggedInClient(admin);
    // Typed columns, a date column, Georgian text and an expression column whose first values
    // are null (typed by the rows that follow), over more rows than one piece of the answer.
    const QString text = QStringLiteral(
        "select P.REC_ID, P.FID, P.DOC_DATE, P.FIRST_NAME, case when P.REC_ID > :K then P.REC_ID + 1 end as LATE "
        "from APPLICATIONS_V3 P where P.FID like '777%' order by P.REC_ID");
    // First run with K = 0 only to learn the REC_ID at index 100. With K set to that value, LATE
    // is null for the first 101 rows and an integer after them.
    const ResultSet direct = server.adminDatabase()->open(QString(), text, {makeParam(QStringLiteral("K"), qint64(0))});
    // value() gives an empty row for a short result, so k would become 0. The later count check of
    // 4096 catches a failed seed.
    const qint64 k = direct.rows.value(100).value(0).toLongLong();
    const ParamList params{makeParam(QStringLiteral("K"), k)};
    // The reference answer with the real K, taken straight from the database.
    const ResultSet expected = server.adminDatabase()->open(QString(), text, params);
    QCOMPARE(expected.rows.size(), 4096);

    QList<Column> headColumns;
    int batches = 0;
    qsizetype rowsBeforeEnd = 0;
    ServerClient::ResultReceiver receiver;
    // The head columns arrive before any rows and are typed only from what was known at that
    // point.
    receiver.columns = [&](const QList<Column> &c) { headColumns = c; };
    receiver.rows = [&](QList<QList<QVariant>> &&rows) {
        // Each batch must come after the head columns; a batch before them fails here.
        QVERIFY(!headColumns.isEmpty());
        ++batches;
        rowsBeforeEnd += rows.size();
    };
    // openStreamed returns the columns again at the end. They can differ from the head because
    // LATE only gets its type from rows after the first 101.
    const QList<Column> finalColumns = client->openStreamed(protocol::Call{QStringLiteral("dspListFilteredData"), text, params}, receiver);
    QCOMPARE(rowsBeforeEnd, expected.rows.size());
    QVERIFY(batches >= 1);
    // LATE (index 4) is still Text in the head, since its first values were all null.
    QCOMPARE(int(headColumns.value(4).type), int(ValueType::Text)); // nothing told its type yet
    QCOMPARE(finalColumns.size(), expected.columns.size());
    for (qsizetype c = 0; c < finalColumns.size(); ++c) {
        QCOMPARE(finalColumns[c].name, expected.columns[c].name);
        QCOMPARE(int(finalColumns[c].type), int(expected.columns[c].type));
    }
    // By the end LATE is Int, and DOC_DATE (index 2) is reported as DateTime like the direct
    // result.
    QCOMPARE(int(finalColumns[4].type), int(ValueType::Int));
    QCOMPARE(int(finalColumns[2].type), int(ValueType::DateTime));

    // The non-streamed call must give exactly the rows the database gives.
    const ResultSet whole = client->open(QStringLiteral("dspListFilteredData"), text, params);
    QCOMPARE(whole.rows, expected.rows);
}

// Two failure points: row 100 falls inside the first piece, so the answer has not started yet. Row
// 3000 comes after pieces have already been sent, so the client must drop rows it has received.
void TestTransport::failureAfterRowsVoidsThem_data()
{
    QTest::addColumn<int>("goodRows");
    QTest::newRow("within the first piece, answered whole") << 100;
    QTest::newRow("after rows went out in chunks") << 3000;
}

// The server must turn an error found while stepping rows into a failed call, even after rows were
// sent. The same client must then still work for the next call.
void TestTransport::failureAfterRowsVoidsThem()
{
    QFETCH(int, goodRows);
    test::TestServer server(true);
    QVERIFY2(server.isRunning(), qPrintable(server.errorText()));
    const test::DemoUserInfo admin = adminOf(server);
    seedApplications(server, admin.id);
    auto client = server.loggedInClient(admin);
    const QString list = QStringLiteral("select P.REC_ID from APPLICATIONS_V3 P where P.FID like '777%' order by P.REC_ID");
    // k is the REC_ID at index goodRows. In the failing statement, 1 / (REC_ID - k) divides by
    // zero at exactly that row. For goodRows = 100, rows 0..99 succeed and row 100 fails.
    const qint64 k = server.adminDatabase()->open(QString(), list).rows.value(goodRows).value(0).toLongLong();
    // The next row divides by zero: the rows before it have been stepped (and, past the first
    // piece, partly sent) by then.
    const QString failing = QStringLiteral("select P.REC_ID, 1 / (P.REC_ID - :K) as Q from APPLICATIONS_V3 P "
                                           "where P.FID like '777%' order by P.REC_ID");
    // The call must throw and return no partial rows. A ServerError carries SQL_ERROR and a
    // message that mentions zero. After the catch, the same client must still list all 4096 rows.
    try {
        client->open(QStringLiteral("dspListFilteredData"), failing, {makeParam(QStringLiteral("K"), k)});
        QFAIL("a statement failing after its first rows must fail the call");
    } catch (const ServerError &e) {
        QCOMPARE(e.code(), QStringLiteral("SQL_ERROR"));
        QVERIFY2(e.message().contains(QLatin1String("zero"), Qt::CaseInsensitive), qPrintable(e.message()));
    }
    // The same kept connection serves the next call.
    QCOMPARE(client->open(QStringLiteral("dspListFilteredData"), list).rows.size(), 4096);
}

// Starts a huge list over a raw socket, drops the socket mid-answer, and then expects an ordinary
// call on the one connection and one thread to succeed.
void TestTransport::clientGoneMidListFreesTheConnection()
{
    // One database connection and one request thread: a list whose reader went away must
    // give both back, or the next call would wait for ever.
    test::TestServer server(true, {"--workers", "1", "--threads", "1"});
    // The server runs with --workers 1 and --threads 1, so a list left holding either one would
    // block the count call below.
    QVERIFY2(server.isRunning(), qPrintable(server.errorText()));
    const test::DemoUserInfo admin = adminOf(server);
    seedApplications(server, admin.id);
    auto client = server.loggedInClient(admin);

    // The open endpoint URL, built from the server URL and the protocol path, for the hand-written
    // request.
    const QUrl url(server.url().toString() + QLatin1String(protocol::kOpenPath));
    // A triple cross join of 4096 rows gives 4096^3, about 6.9e10 rows. The server is still
    // stepping when the client leaves.
    const QByteArray body = protocol::encodeCallBytes(protocol::Call{
        QStringLiteral("dspListFilteredData"),
        QStringLiteral("select A.REC_ID, B.REC_ID as B_ID, C.FID from APPLICATIONS_V3 A, APPLICATIONS_V3 B, APPLICATIONS_V3 C"),
        {}});
    // The bearer token is taken from the logged-in client, so the raw request passes the same
    // authorization as its calls.
    const HttpConnection::Headers headers{{"Content-Type", protocol::kContentType},
                                          {"Authorization", "Bearer " + client->token().toUtf8()}};
    QTcpSocket raw;
    raw.connectToHost(url.host(), quint16(url.port()));
    QVERIFY(raw.waitForConnected(10000));
    // Writing the HTTP request by hand lets the test close the TCP connection in the middle of the
    // answer.
    raw.write(HttpConnection::requestHead(url, headers, &body) + body);
    QByteArray got;
    // Reads until at least 64 KiB have arrived or 30 seconds pass without data, so rows are surely
    // flowing before the abort.
    while (got.size() < 64 * 1024 && raw.waitForReadyRead(30000))
        got += raw.readAll();
    // A 200 status line shows the server had started answering the list.
    QVERIFY(got.startsWith("HTTP/1.1 200"));
    // abort() drops the connection at once, without an orderly close, while the server is still
    // writing rows.
    raw.abort();

    // The follow-up call gets 60 seconds, so a server that does not free its connection makes the
    // test fail rather than hang.
    client->setTimeout(60000);
    // This count needs the single database connection and the single request thread that the
    // abandoned list was using.
    const ResultSet rs = client->open(QStringLiteral("dspListFilteredData"),
                                      QStringLiteral("select count(*) as N from APPLICATIONS_V3 where FID like '777%'"));
    QCOMPARE(rs.rows.value(0).value(0).toLongLong(), qint64(4096));
}

// Makes a self-signed certificate with openssl, then checks three things: a server using it
// answers over HTTPS, the same port refuses plain HTTP, and a server given a missing key file
// exits at start.
void TestTransport::httpsWithCertificate()
{
    // Skipped rather than failed where the Qt build has no TLS or openssl is not installed.
    if (!QSslSocket::supportsSsl())
        QSKIP("no TLS support in this Qt");
    if (QStandardPaths::findExecutable("openssl").isEmpty())
        QSKIP("openssl is needed to make a test certificate");
    QTemporaryDir dir;
    const QString cert = dir.filePath("cert.pem"), key = dir.filePath("key.pem");
    QProcess ssl;
    // -nodes leaves the key unencrypted so the server can load it without a passphrase. The
    // subjectAltName IP entry lets host checks pass when connecting to 127.0.0.1.
    ssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert, "-days", "2",
                          "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
    // Key generation can take a while, hence the 60 s wait; exit code 0 confirms both files were
    // written.
    QVERIFY(ssl.waitForFinished(60000));
    QCOMPARE(ssl.exitCode(), 0);

    // The client trusts the test certificate.
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    // The certificate file must hold exactly one certificate before it is trusted.
    const QList<QSslCertificate> ours = QSslCertificate::fromPath(cert);
    QCOMPARE(ours.size(), 1);
    conf.addCaCertificates(ours);
    // Changing the default configuration affects every later TLS connection in this test process,
    // including those inside ServerClient.
    QSslConfiguration::setDefaultConfiguration(conf);

    // The https scheme makes OwnServer's reachability probe itself go over TLS.
    OwnServer server({"--tls-cert", cert, "--tls-key", key}, "https");
    QVERIFY(server.ok());
    ServerClient c(server.url());
    QVERIFY(c.isReachable());
    // A real call over TLS: the version answer must have a VALS column.
    QVERIFY(c.version().columnIndex("VALS") >= 0);

    // Plain HTTP is not served on the TLS port.
    QUrl plain = server.url();
    // Same host and port, plain HTTP scheme.
    plain.setScheme("http");
    // A plain request to the TLS port must not count as reachable within 5 seconds.
    QVERIFY(!ServerClient(plain).isReachable(5000));

    // A missing key file stops the server at start with a message.
    QProcess bad;
    // Merged channels let the start-up message be found whether the server writes it to standard
    // output or standard error.
    bad.setProcessChannelMode(QProcess::MergedChannels);
    // Port 0 and a separate data folder "d": the server must stop while loading the key, before it
    // serves anything.
    bad.start(test::TestServer::serverBinary(), {"--data", dir.filePath("d"), "--listen", "127.0.0.1:0", "--tls-cert", cert,
                                                 "--tls-key", dir.filePath("missing.pem")});
    QVERIFY(bad.waitForFinished(60000));
    // Exit code 1 and a message that mentions TLS.
    QCOMPARE(bad.exitCode(), 1);
    QVERIFY(bad.readAll().contains("TLS"));
}

// Starts a server with --max-body 1, posts a login larger than that, and expects a 413 reply,
// after which the server must still answer.
void TestTransport::bodyLimit()
{
    OwnServer server({"--max-body", "1"});
    QVERIFY(server.ok());
    // A plain QNetworkAccessManager is used, so the oversized body goes out exactly as encoded.
    QNetworkAccessManager nam;
    QNetworkRequest req(QUrl(server.url().toString() + protocol::kLoginPath));
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray(protocol::kContentType));
    QCborMap m;
    // Each field is 614400 ASCII characters, one byte each in the CBOR body, so the two together
    // come to about 1.2 MB.
    m.insert(QStringLiteral("user"), QString(600 * 1024, u'A')); // 1.2 MB as UTF-16, 600 KB as UTF-8
    m.insert(QStringLiteral("password"), QString(600 * 1024, u'B'));
    QNetworkReply *reply = nam.post(req, m.toCborValue().toCbor());
    // The spy is attached before waiting, and the wait returns once finished is emitted or after
    // 60 seconds.
    QSignalSpy done(reply, &QNetworkReply::finished);
    QVERIFY(done.wait(60000));
    // The server must reply 413 rather than close the connection or accept the body.
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 413);
    reply->deleteLater();
    // The server goes on serving.
    QVERIFY(ServerClient(server.url()).isReachable());
}

// Sends SIGTERM to the server and checks that it exits normally with code 0. Its log must record
// the stop, with "stopped" as the last text written.
void TestTransport::stopsCleanlyOnSigterm()
{
    // The relative log name is read back below from the data folder.
    OwnServer server({"--log", "server.log"});
    QVERIFY(server.ok());
    // QProcess::terminate sends SIGTERM on Unix.
    server.process().terminate();
    QVERIFY(server.process().waitForFinished(30000));
    // NormalExit with code 0 shows the server handled the signal and returned from its own code,
    // rather than being ended by the signal.
    QCOMPARE(server.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(server.process().exitCode(), 0);
    QFile log(server.dataDir() + "/server.log");
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    // The log must mention "stopping", and once trimmed it must end with "stopped", so nothing is
    // logged after the stop.
    QVERIFY(text.contains("stopping"));
    QVERIFY(text.trimmed().endsWith("stopped"));
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, with no widget support.
QTEST_GUILESS_MAIN(TestTransport)
#include "tst_transport.moc"
