// The person information service client against the fake services on a loopback port.
#include "FakeServicesProcess.h"
#include "PersonInfoService.h"
#include "ServiceSettings.h"
#include "SoapError.h"

#include <QTcpServer>
#include <QtTest>

using namespace zvk;
using namespace zvk::services;
using soap::SoapError;
using test::FakeServicesProcess;

// Registering the enum as a metatype lets it serve as a QTest data column type.
Q_DECLARE_METATYPE(SoapError::Kind)

namespace {
/// A loopback port nobody listens on.
quint16 closedPort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort(); // released when s goes away
}
} // namespace

// Uses the shipped demo data, so the numbers and names in the rows are those of the demo file.
class TstPersonService : public QObject {
    Q_OBJECT
    std::unique_ptr<FakeServicesProcess> m_fake;

    // Starts from the fake's own settings, with both URLs and the demo password, and only widens
    // the time-out.
    ServiceSettings settings() const
    {
        ServiceSettings s = m_fake->settings();
        s.timeoutMs = 20000;
        return s;
    }

private slots:
    // TZ is set before the fake starts and before any date is parsed in this process.
    void initTestCase()
    {
        qputenv("TZ", "America/Los_Angeles"); // dates must not move with the workstation's zone
        m_fake = std::make_unique<FakeServicesProcess>();
        QVERIFY2(m_fake->isRunning(), qPrintable(m_fake->errorText()));
    }
    void init() { ServiceSettings::setCurrent(settings()); }

    void found_data()
    {
        QTest::addColumn<QString>("pid");
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<QString>("lastName");
        QTest::addColumn<QDate>("birthDate");
        QTest::addColumn<bool>("dead");
        QTest::addColumn<int>("gender");
        // Gender is compared as the integer the record carries; the rows cover the values 2 and 1.
        QTest::newRow("woman") << "01001000002" << "ნინო" << "ბერიძე" << QDate(1978, 11, 2) << false << 2;
        QTest::newRow("deceased") << "01001000013" << "ვახტანგ" << "ხუციშვილი" << QDate(1949, 3, 3) << true << 1;
        QTest::newRow("minor") << "01001000029" << "თემურ" << "ცერცვაძე" << QDate(2012, 6, 15) << false << 1;
        // Leading and trailing blanks are stripped before the look-up. The returned PrivateNumber
        // is the trimmed form, as the comparison with pid.trimmed() checks.
        QTest::newRow("blanks around the number") << "  01001000017 " << "ნიკოლოზ" << "წიკლაური" << QDate(1980, 5, 1) << false << 1;
    }
    void found()
    {
        QFETCH(QString, pid);
        QFETCH(QString, firstName);
        QFETCH(QString, lastName);
        QFETCH(QDate, birthDate);
        QFETCH(bool, dead);
        QFETCH(int, gender);
        const PersonInfoZVK p = lookupPerson(pid);
        QCOMPARE(p.FirstName, firstName);
        QCOMPARE(p.LastName, lastName);
        QVERIFY(p.BirthDate);
        // The registry writes midnight at +04:00; the date part is taken as written.
        QCOMPARE(p.BirthDate->date(), birthDate);
        QCOMPARE(p.IsPersonDead, dead);
        QCOMPARE(p.Gender, std::optional<qint16>(gender));
        QCOMPARE(p.PrivateNumber, pid.trimmed());
        QCOMPARE(p.ResponseCode, ResponseStatus::OK);
    }

    void cardOfAdult()
    {
        const PersonInfoZVK p = lookupPerson(QStringLiteral("01001000001"));
        // Serial and number are compared concatenated, so the test does not depend on where the
        // record splits them.
        QCOMPARE(p.IdCardSerial + p.IdCardNumber, QStringLiteral("10ID482100"));
        const PersonInfoZVK minor = lookupPerson(QStringLiteral("01001000029"));
        // For the minor the record has no card: both parts are empty and IsIdCard is false.
        QVERIFY(minor.IdCardSerial.isEmpty() && minor.IdCardNumber.isEmpty() && !minor.IsIdCard);
    }

    void notFound_data()
    {
        QTest::addColumn<QString>("pid");
        QTest::addColumn<bool>("hasRecord");
        // hasRecord tells whether the raw answer carries a PersonInformacia element at all.
        // lookupPerson must fail in both cases.
        QTest::newRow("unknown number: no record") << "01009999999" << false;
        // The number comes from the private helper at the end of the class, which holds the
        // numbers the fake treats specially.
        QTest::newRow("record saying not found") << QString::fromLatin1(FakeServices_NotFoundRecordPid()) << true;
        QTest::newRow("record with the registry's error") << "99000000007" << true;
        QTest::newRow("record saying the number is malformed") << "99000000008" << true;
    }
    void notFound()
    {
        QFETCH(QString, pid);
        QFETCH(bool, hasRecord);
        // As the service answers it ...
        const auto client = GetPersonInfoServiceSoap();
        // The proxy is called directly so the answer can be checked as sent, before lookupPerson
        // turns it into an exception.
        const auto raw = client->GetPersonInfoDataUsingPrivateNumber(pid, 10000, PersonDataSource::Cra, false,
                                                                     QStringLiteral("OrvekAdd"));
        QCOMPARE(raw->PersonInformacia.has_value(), hasRecord);
        // ... and as every window sees it: a failed look-up, never a person with empty fields.
        try {
            lookupPerson(pid);
            QFAIL("an unknown number was accepted");
        } catch (const SoapError &e) {
            QCOMPARE(e.kind(), SoapError::Kind::NoResult);
            QVERIFY2(e.message().contains(pid), qPrintable(e.message()));
            // Only when a record exists is PersonInformacia dereferenced. A record with a code
            // other than not-found must have that code's XML spelling in the message; a plain
            // not-found only needs the number.
            if (hasRecord && raw->PersonInformacia->ResponseCode != ResponseStatus::PRIVATE_NUMBER_NOT_FOUND)
                QVERIFY2(e.message().contains(toXml(raw->PersonInformacia->ResponseCode)), qPrintable(e.message()));
        }
    }

    void recordWithoutBirthDate()
    {
        const PersonInfoZVK p = lookupPerson(QString::fromLatin1(FakeServices_NoBirthDatePid()));
        QVERIFY(!p.BirthDate); // callers comparing the birth date treat this as a failed look-up
        QVERIFY(!p.FirstName.isEmpty());
    }

    void failures_data()
    {
        QTest::addColumn<QString>("pid");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<bool>("deadPort");
        QTest::addColumn<SoapError::Kind>("kind");
        QTest::addColumn<QString>("message");
        // Each failure row keeps the 20000 ms time-out except the slow answer, which gets 300 ms,
        // and only the last row uses the closed port.
        QTest::newRow("soap fault") << "99000000001" << 20000 << false << SoapError::Kind::Fault
                                    << "The registry database is not available";
        QTest::newRow("http 500") << "99000000002" << 20000 << false << SoapError::Kind::Http << "HTTP status 500";
        QTest::newRow("malformed xml") << "99000000004" << 20000 << false << SoapError::Kind::Malformed << "Malformed answer";
        QTest::newRow("slow answer") << "99000000003" << 300 << false << SoapError::Kind::Timeout << "did not answer within";
        QTest::newRow("nobody listening") << "01001000001" << 20000 << true << SoapError::Kind::Transport << "Cannot reach";
    }
    void failures()
    {
        QFETCH(QString, pid);
        QFETCH(int, timeoutMs);
        QFETCH(bool, deadPort);
        QFETCH(SoapError::Kind, kind);
        QFETCH(QString, message);
        ServiceSettings s = settings();
        s.timeoutMs = timeoutMs;
        // The path stays that of the fake, so only the port makes the connection fail.
        if (deadPort)
            s.personServiceUrl = QStringLiteral("http://127.0.0.1:%1/PersonInfo").arg(closedPort());
        ServiceSettings::setCurrent(s);
        try {
            lookupPerson(pid);
            QFAIL("no exception");
        } catch (const SoapError &e) {
            QCOMPARE(e.kind(), kind);
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        }
        // The next look-up works as before.
        ServiceSettings::setCurrent(settings());
        // The first demo person's name confirms that a normal look-up succeeds after the failure.
        QCOMPARE(lookupPerson(QStringLiteral("01001000001")).FirstName, QStringLiteral("გიორგი"));
    }

    void endpoints_data()
    {
        QTest::addColumn<bool>("useWsdl");
        QTest::addColumn<bool>("passAddress");
        QTest::newRow("empty address: default service endpoint") << false << false;
        QTest::newRow("empty address: default description") << true << false;
        QTest::newRow("address given: used unchanged") << false << true;
    }
    // The settings carry only personServiceHost. With passAddress that host is a closed port, so
    // the explicit address is the only route to the fake.
    void endpoints()
    {
        QFETCH(bool, useWsdl);
        QFETCH(bool, passAddress);
        // The default address is built from the configured host and the service's path.
        ServiceSettings s;
        s.personServiceHost = passAddress ? QStringLiteral("127.0.0.1:%1").arg(closedPort()) : m_fake->hostAndPort();
        ServiceSettings::setCurrent(s);
        const QString addr = passAddress ? m_fake->personUrl() : QString();
        auto rio = std::make_shared<soap::HttpRio>();
        const auto client = GetPersonInfoServiceSoap(useWsdl, addr, rio);
        if (useWsdl) {
            // With useWsdl the transport gets a description location, made of the default .asmx
            // path plus ?WSDL, instead of a service URL.
            QCOMPARE(rio->wsdlLocation(), QUrl(QStringLiteral("http://%1/cra_no_wcf_V01/PersonInfoService.asmx?WSDL")
                                                   .arg(m_fake->hostAndPort())));
            QCOMPARE(rio->service(), QStringLiteral("PersonInfoService"));
            QCOMPARE(rio->port(), QStringLiteral("PersonInfoServiceSoap12"));
        } else {
            QCOMPARE(rio->url(), passAddress ? QUrl(m_fake->personUrl())
                                             : QUrl(QStringLiteral("http://%1/cra_no_wcf_V01/PersonInfoService.asmx")
                                                        .arg(m_fake->hostAndPort())));
        }
        const auto r = client->GetPersonInfoDataUsingPrivateNumber(QStringLiteral("01001000003"), 10000,
                                                                   PersonDataSource::Cra, false, QStringLiteral("OrvekAdd"));
        QVERIFY(r->PersonInformacia);
        QCOMPARE(r->PersonInformacia->FirstName, QStringLiteral("დავით"));
        // After a call through the description, the transport's URL is the default .asmx address
        // on the fake's host.
        if (useWsdl)
            QCOMPARE(rio->url(), QUrl(QStringLiteral("http://%1/cra_no_wcf_V01/PersonInfoService.asmx").arg(m_fake->hostAndPort())));
    }

    // Requests are built with a namespace the fake does not use. The fake refuses them with a
    // Fault whose message mentions the namespace.
    void namespaceMustMatch()
    {
        ServiceSettings s = settings();
        s.serviceNamespace = QStringLiteral("http://example.org/other/");
        ServiceSettings::setCurrent(s);
        try {
            lookupPerson(QStringLiteral("01001000001"));
            QFAIL("no exception");
        } catch (const SoapError &e) {
            QCOMPARE(e.kind(), SoapError::Kind::Fault);
            QVERIFY2(e.message().contains(QStringLiteral("namespace")), qPrintable(e.message()));
        }
    }

    void actionMustMatchOperation()
    {
        // The service dispatches on the action of the content type; a wrong one is refused.
        soap::EnvelopeWriter w;
        w.beginPayload(QStringLiteral("GetPersonInfoDataUsingPrivateNumber"), QStringLiteral("http://tempuri.org/"));
        w.writeText(QStringLiteral("piradiNomeri"), QStringLiteral("01001000001"));
        w.writeText(QStringLiteral("userName"), QStringLiteral("OrvekAdd"));
        soap::HttpRio rio;
        rio.setUrl(QUrl(m_fake->personUrl()));
        try {
            rio.invoke(QStringLiteral("http://tempuri.org/GetEventsInfoXML"), w.finish());
            QFAIL("no exception");
        } catch (const SoapError &e) {
            QCOMPARE(e.kind(), SoapError::Kind::Fault);
            // The refusal arrives as HTTP 500 carrying a SOAP fault, and it is reported as Fault
            // rather than Http.
            QCOMPARE(e.httpStatus(), 500);
            QVERIFY2(e.message().contains(QStringLiteral("does not match")), qPrintable(e.message()));
        }
    }

    void eventsOperation()
    {
        const auto client = GetPersonInfoServiceSoap();
        const soap::XsDateTime from(QDate(2019, 1, 1)), to(QDate(2019, 2, 1));
        // The result is compared as raw bytes, so the client returns the events XML unparsed.
        QCOMPARE(client->GetEventsInfoXML(1, 2, from, to, QStringLiteral("OrvekAdd")), QByteArray("<Events/>"));
    }

private:
    // Numbers for which the fake sends a record saying not found, and a record without a birth
    // date, as notFound and recordWithoutBirthDate use them.
    static const char *FakeServices_NotFoundRecordPid() { return "99000000005"; }
    static const char *FakeServices_NoBirthDatePid() { return "99000000006"; }
};

QTEST_GUILESS_MAIN(TstPersonService)
#include "tst_personservice.moc"
