// The family extract service client against the fake services on a loopback port.
#include "FakeServicesProcess.h"
#include "ServiceSettings.h"
#include "SoapError.h"
#include "ZVK_Service_ORVEK_ADD.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

using namespace zvk;
using namespace zvk::services;
using soap::SoapError;
using test::FakeServicesProcess;

// Registering the enum as a metatype lets it serve as a QTest data column type.
Q_DECLARE_METATYPE(SoapError::Kind)

namespace {

const QString Password = QStringLiteral("TestPw12");
const QString BlobFid = QStringLiteral("100000000009");
const QString DrawnFid = QStringLiteral("100000000001");

// Binds an ephemeral loopback port and returns its number. The server closes when s is destroyed,
// so nothing listens there afterwards unless another process takes the port.
quint16 closedPort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// A marker text is returned on failure instead of empty bytes, so comparing against expected
// content fails rather than matching by accident.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

} // namespace

// One fake-services process with a data file written by the test serves the whole case. init
// resets the current ServiceSettings before every test, so a test that changes them does not
// affect the next one.
class TstExtractService : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QByteArray m_blob;
    QString m_dataFile;
    std::unique_ptr<FakeServicesProcess> m_fake;

    // Points the extract client at the shared fake with the password written into the data file.
    // The time-out is generous so that tests expecting success do not end in Timeout on a slow
    // machine.
    ServiceSettings settings() const
    {
        ServiceSettings s;
        s.extractServiceUrl = m_fake->extractUrl();
        s.extractServicePassword = Password;
        s.timeoutMs = 20000;
        return s;
    }

    /// What the family information window does: fetch, then write; on failure no file.
    QString fetchAndWrite(const QString &fid, QString *error)
    {
        // The path is returned even when the call throws, so the caller can check whether a file
        // was left behind.
        const QString path = m_dir.filePath(fid + QStringLiteral(".pdf"));
        try {
            // writeExtractFile only runs after fetchFamilyExtract has returned, so a failed fetch
            // never reaches the write.
            writeExtractFile(path, fetchFamilyExtract(fid, QStringLiteral("admin")));
        } catch (const std::exception &e) {
            *error = QString::fromStdString(e.what());
        }
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // An extract with every byte value, NULs and line ends included, large enough to
        // travel in several network packets.
        m_blob = QByteArray("%PDF-1.4\n%\xe2\xe3\xcf\xd3\r\n");
        // A fixed seed makes the blob identical on every run, so a failure can be reproduced.
        QRandomGenerator rng(20190317);
        // The 16 header bytes are far below 1,500,000, so the loop fills to exactly 1,500,000
        // bytes; the 7-byte trailer then makes the blob 1,500,007 bytes.
        while (m_blob.size() < 1500000)
            m_blob.append(char(rng.bounded(256)));
        m_blob.append("\n%%EOF\n");
        QFile blob(m_dir.filePath(QStringLiteral("blob.bin")));
        QVERIFY(blob.open(QIODevice::WriteOnly) && blob.write(m_blob) == m_blob.size());
        blob.close();
        // The data file holds one account with the test password, one person, and two extracts:
        // BlobFid is served from blob.bin, and DrawnFid carries an address and a member list, for
        // which drawnDocumentIsPdf expects a PDF.
        QJsonObject data{
            {"account", QJsonObject{{"userName", "ORVEK_ADD"}, {"password", Password}}},
            {"persons", QJsonArray{QJsonObject{{"privateNumber", "01001000001"}, {"firstName", "გიორგი"},
                                               {"lastName", "ბერიძე"}, {"birthDate", "1975-03-14"}}}},
            {"extracts", QJsonArray{QJsonObject{{"fid", BlobFid}, {"file", "blob.bin"}},
                                    QJsonObject{{"fid", DrawnFid}, {"address", "თბილისი"},
                                                {"members", QJsonArray{"01001000001"}}}}}};
        m_dataFile = m_dir.filePath(QStringLiteral("data.json"));
        QFile f(m_dataFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(data).toJson());
        f.close();
        // The fake is started on this data file rather than the shipped demo data, so the blob and
        // the password above are what it serves.
        m_fake = std::make_unique<FakeServicesProcess>(QStringList(), m_dataFile);
        QVERIFY2(m_fake->isRunning(), qPrintable(m_fake->errorText()));
    }
    // init runs before every test function, so each one starts from the default settings.
    void init() { ServiceSettings::setCurrent(settings()); }

    void bytesWrittenExactly()
    {
        const QString path = m_dir.filePath(QStringLiteral("out.pdf"));
        { // an older, longer file of the same name is replaced, not overwritten in part
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write(QByteArray(2000000, 'x'));
        }
        // The sizes are compared first so that a truncated transfer shows up as a clear length
        // mismatch before the byte comparison.
        const QByteArray bytes = fetchFamilyExtract(BlobFid, QStringLiteral("admin"));
        QCOMPARE(bytes.size(), m_blob.size());
        QVERIFY(bytes == m_blob);
        writeExtractFile(path, bytes);
        // The old file is 2,000,000 bytes and the blob 1,500,007. A partial overwrite would leave
        // 499,993 trailing x bytes, and this comparison would fail.
        QVERIFY(readFile(path) == m_blob);
    }

    void drawnDocumentIsPdf()
    {
        const QByteArray bytes = fetchFamilyExtract(DrawnFid, QStringLiteral("admin"));
        QVERIFY(bytes.startsWith("%PDF-"));
        // trimmed allows a final line end after the %%EOF marker.
        QVERIFY(bytes.trimmed().endsWith("%%EOF"));
    }

    void statusAsSent()
    {
        // The generated proxy is called directly so the answer can be checked as the service sent
        // it, before fetchFamilyExtract interprets it.
        const auto proxy = GetZVK_Service_ORVEK_ADDSoap();
        const auto ok = proxy->GetExtract(BlobFid, QStringLiteral("ORVEK_ADD"), Password, QStringLiteral("admin"));
        QVERIFY(ok->ResultStatus_Specified());
        QCOMPARE(ok->ResultStatus()->StatusCode(), 0); // present although zero
        QVERIFY(!ok->ResultStatus()->StatusDescription_Specified());
        QVERIFY(!ok->ExtensionData_Specified());
        QVERIFY(ok->Extract_Specified());

        // A failing status with bytes is still an extract: the caller writes and opens it.
        const auto failed = proxy->GetExtract(QStringLiteral("999000000006"), QStringLiteral("ORVEK_ADD"), Password,
                                              QStringLiteral("admin"));
        QCOMPARE(failed->ResultStatus()->StatusCode(), 3);
        QVERIFY(failed->Extract().startsWith("%PDF-"));
        QString error;
        // The wrapper does not throw for status 3 when bytes are present, so fetchAndWrite leaves
        // a file and reports no error.
        QVERIFY(QFile::exists(fetchAndWrite(QStringLiteral("999000000006"), &error)));
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    void failures_data()
    {
        QTest::addColumn<QString>("fid");
        QTest::addColumn<int>("settingsCase"); // 0 normal, 1 short time-out, 2 wrong password, 3 no password, 4 dead port
        QTest::addColumn<SoapError::Kind>("kind");
        QTest::addColumn<QString>("message");
        // Messages are matched as substrings, so each row lists only the distinctive part of the
        // expected text.
        QTest::newRow("no extract in the answer") << "999000000005" << 0 << SoapError::Kind::NoResult
                                                  << "returned no extract for FID 999000000005 (status 2: Extract generation failed)";
        QTest::newRow("unknown fid") << "100000000077" << 0 << SoapError::Kind::NoResult << "status 1: FID not found";
        QTest::newRow("soap fault") << "999000000001" << 0 << SoapError::Kind::Fault << "not available";
        QTest::newRow("http 500") << "999000000002" << 0 << SoapError::Kind::Http << "HTTP status 500";
        QTest::newRow("malformed xml") << "999000000004" << 0 << SoapError::Kind::Malformed << "Malformed answer";
        // This row pairs the slow FID with the 300 ms time-out of case 1, and the expected kind is
        // Timeout.
        QTest::newRow("slow answer") << "999000000003" << 1 << SoapError::Kind::Timeout << "did not answer within";
        QTest::newRow("wrong password") << BlobFid << 2 << SoapError::Kind::Fault << "Access denied";
        QTest::newRow("no password configured") << BlobFid << 3 << SoapError::Kind::Settings << "password is not configured";
        QTest::newRow("nobody listening") << BlobFid << 4 << SoapError::Kind::Transport << "Cannot reach";
    }
    void failures()
    {
        QFETCH(QString, fid);
        QFETCH(int, settingsCase);
        QFETCH(SoapError::Kind, kind);
        QFETCH(QString, message);
        ServiceSettings s = settings();
        switch (settingsCase) {
        // Only case 1 shortens the time-out. The other cases leave the 20000 ms from settings().
        case 1: s.timeoutMs = 300; break;
        case 2: s.extractServicePassword = QStringLiteral("Wrong999"); break;
        case 3: s.extractServicePassword.clear(); break;
        // The URL has the fake's path but a port with no listener, so the connection itself fails.
        case 4: s.extractServiceUrl = QStringLiteral("http://127.0.0.1:%1/ZvkExtract").arg(closedPort()); break;
        }
        ServiceSettings::setCurrent(s);
        const QString path = m_dir.filePath(fid + QStringLiteral(".pdf"));
        // Any file from an earlier row is removed, so the check after the catch concerns this call
        // only.
        QFile::remove(path);
        try {
            writeExtractFile(path, fetchFamilyExtract(fid, QStringLiteral("admin")));
            QFAIL("no exception");
        } catch (const SoapError &e) {
            QCOMPARE(e.kind(), kind);
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
            // An empty password is exempt because every message contains the empty string.
            QVERIFY2(!e.message().contains(s.extractServicePassword) || s.extractServicePassword.isEmpty(),
                     "the password appears in the message");
        }
        QVERIFY(!QFile::exists(path)); // no (empty) file is left behind
        // The client stays usable.
        ServiceSettings::setCurrent(settings());
        // The successful fetch runs with the restored settings after a thrown failure.
        QVERIFY(fetchFamilyExtract(BlobFid, QStringLiteral("admin")) == m_blob);
    }

    void serverSwitches_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<SoapError::Kind>("kind");
        QTest::newRow("--no-extract") << "--no-extract" << SoapError::Kind::NoResult;
        QTest::newRow("--fault") << "--fault" << SoapError::Kind::Fault;
        QTest::newRow("--http500") << "--http500" << SoapError::Kind::Http;
        QTest::newRow("--malformed") << "--malformed" << SoapError::Kind::Malformed;
    }
    // Each row starts a second fake that lives only for this function; its destructor stops it. It
    // uses the same data file, so the password is accepted and the failure comes from the switch
    // alone.
    void serverSwitches()
    {
        QFETCH(QString, option);
        QFETCH(SoapError::Kind, kind);
        FakeServicesProcess fake({option}, m_dataFile);
        QVERIFY2(fake.isRunning(), qPrintable(fake.errorText()));
        ServiceSettings s = settings();
        s.extractServiceUrl = fake.extractUrl();
        ServiceSettings::setCurrent(s);
        try {
            fetchFamilyExtract(BlobFid, QStringLiteral("admin"));
            QFAIL("no exception");
        } catch (const SoapError &e) {
            QCOMPARE(e.kind(), kind);
        }
    }

    // Uses the constructor defaults, so the shipped demo data and its account password are used
    // through demo.settings().
    void shippedDemoData()
    {
        // The demo's data file with the demo account: every listed family has a drawn PDF.
        FakeServicesProcess demo;
        QVERIFY2(demo.isRunning(), qPrintable(demo.errorText()));
        ServiceSettings::setCurrent(demo.settings());
        // The FIDs are the digits 1 to 5 appended to an 11-character prefix, giving 100000000001
        // to 100000000005.
        for (int i = 1; i <= 5; ++i) {
            const QString fid = QStringLiteral("10000000000%1").arg(i);
            QVERIFY2(fetchFamilyExtract(fid, QStringLiteral("admin")).startsWith("%PDF-"), qPrintable(fid));
        }
    }

    void endpoints_data()
    {
        QTest::addColumn<bool>("useWsdl");
        QTest::addColumn<bool>("passAddress");
        QTest::newRow("empty address, flag clear: default endpoint") << false << false;
        QTest::newRow("empty address, flag set: default description") << true << false;
        QTest::newRow("address given: used unchanged") << false << true;
    }
    // The settings carry only a host. With passAddress that host is a closed port, so a successful
    // call shows the explicit address replaced the default one; without it, the host points at the
    // fake and the default path is built from it.
    void endpoints()
    {
        QFETCH(bool, useWsdl);
        QFETCH(bool, passAddress);
        ServiceSettings s;
        s.extractServiceHost = passAddress ? QStringLiteral("127.0.0.1:%1").arg(closedPort()) : m_fake->hostAndPort();
        s.extractServicePassword = Password;
        ServiceSettings::setCurrent(s);
        // The transport is handed to the proxy so the test can read back which URL or description
        // location the proxy configured.
        auto rio = std::make_shared<soap::HttpRio>();
        const auto proxy = GetZVK_Service_ORVEK_ADDSoap(useWsdl, passAddress ? m_fake->extractUrl() : QString(), rio);
        const QString asmx = QStringLiteral("http://%1/ZVKService_ORVEK_ADD/ZVK_Service_ORVEK_ADD.asmx").arg(m_fake->hostAndPort());
        if (useWsdl) {
            // Asking for the description appends ?WSDL to the default .asmx address.
            QCOMPARE(rio->wsdlLocation(), QUrl(asmx + QStringLiteral("?WSDL")));
            QCOMPARE(rio->service(), QStringLiteral("ZVK_Service_ORVEK_ADD"));
            QCOMPARE(rio->port(), QStringLiteral("ZVK_Service_ORVEK_ADDSoap12"));
        } else {
            QCOMPARE(rio->url(), passAddress ? QUrl(m_fake->extractUrl()) : QUrl(asmx));
        }
        // Both calls must succeed, which shows the endpoint chosen for the row actually reaches
        // the fake.
        QCOMPARE(proxy->HelloWorld(), QStringLiteral("Hello World"));
        const auto answer = proxy->GetExtract(BlobFid, QStringLiteral("ORVEK_ADD"), Password, QStringLiteral("admin"));
        QVERIFY(answer->Extract() == m_blob);
    }
};

// Runs the test class under a QCoreApplication, with no GUI application.
QTEST_GUILESS_MAIN(TstExtractService)
#include "tst_extractservice.moc"
