// The SOAP layer without a network: simple values, envelopes, faults, hostile XML, the wire
// form of the service types, the registry and the settings.
#include "InvokableRegistry.h"
#include "PersonInfoService.h"
#include "ServiceSettings.h"
#include "SoapEnvelope.h"
#include "SoapError.h"
#include "WebServices.h"
#include "ZVK_Service_ORVEK_ADD.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace zvk;
using namespace zvk::services;
using soap::SoapError;
using soap::XsDateTime;

// Registering the enum as a metatype lets it serve as a QTest data column type.
Q_DECLARE_METATYPE(SoapError::Kind)

namespace {

// The service namespace the tests write and read with, the same value the settings test expects as
// the default serviceNamespace.
const QString Ns = QStringLiteral("http://tempuri.org/");

// The default namespace makes a SOAP 1.2 envelope; passing the 1.1 envelope namespace makes a SOAP
// 1.1 document. The xsi prefix is declared on the envelope, so bodies can use xsi:nil without
// declaring it.
QByteArray envelope(const QByteArray &bodyContent, const QByteArray &env = "http://www.w3.org/2003/05/soap-envelope")
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><e:Envelope xmlns:e=\"" + env + "\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><e:Body>" + bodyContent + "</e:Body></e:Envelope>";
}

/// Local names of the children of the first element named `name` in an XML text, in order.
QStringList childNames(const QByteArray &xml, const QString &name)
{
    const soap::XmlNode root = soap::parseXml(xml);
    // Depth-first search with an explicit stack. Children are pushed in order and popped from the
    // back, so when a name occurs in several branches the match in the later branch is found
    // first.
    std::vector<const soap::XmlNode *> todo{&root};
    while (!todo.empty()) {
        const soap::XmlNode *n = todo.back();
        todo.pop_back();
        if (n->name == name) {
            QStringList out;
            for (const auto &c : n->children)
                out << c.name;
            return out;
        }
        for (const auto &c : n->children)
            todo.push_back(&c);
    }
    // An empty list is returned both when no element has the name and when the matching element
    // has no children.
    return {};
}

// Returns the kind of the SoapError that f throws. A call that returns normally gives Kind(-1).
// Exceptions of other types are not caught and reach the test framework.
SoapError::Kind kindOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const SoapError &e) {
        return e.kind();
    }
    return SoapError::Kind(-1);
}

} // namespace

class TstSoap : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // A zone west of Greenwich: any conversion to local time would move midnight
        // "+04:00" to the day before.
        qputenv("TZ", "America/Los_Angeles");
    }

    void dateTime_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<int>("offset"); // seconds; -99999 for none
        // The offsets are in seconds: 14400 is 4 × 3600 for +04:00, and -18000 is -5 × 3600 for
        // -05:00.
        QTest::newRow("Tbilisi midnight") << "1980-05-01T00:00:00+04:00" << true << QDate(1980, 5, 1) << QTime(0, 0) << 14400;
        QTest::newRow("late evening west") << "1980-04-30T23:30:00-05:00" << true << QDate(1980, 4, 30) << QTime(23, 30) << -18000;
        QTest::newRow("utc") << "2001-12-31T10:00:00Z" << true << QDate(2001, 12, 31) << QTime(10, 0) << 0;
        QTest::newRow("no zone, ms") << "1980-05-01T12:34:56.789" << true << QDate(1980, 5, 1) << QTime(12, 34, 56, 789) << -99999;
        // Only milliseconds are kept: .1234567 yields 123 ms.
        QTest::newRow("7 fraction digits") << "1980-05-01T12:34:56.1234567" << true << QDate(1980, 5, 1) << QTime(12, 34, 56, 123) << -99999;
        // Surrounding whitespace is ignored, and a bare date reads as midnight with no offset.
        QTest::newRow("bare date, blanks") << "  1980-05-01\n" << true << QDate(1980, 5, 1) << QTime(0, 0) << -99999;
        QTest::newRow("leap day") << "2000-02-29T00:00:00" << true << QDate(2000, 2, 29) << QTime(0, 0) << -99999;
        // The invalid rows cover a field out of range, an impossible calendar date, a short year,
        // an offset of the wrong size or form, missing seconds, trailing text and empty input.
        // Their date, time and offset columns are never read, because dateTime returns early.
        QTest::newRow("month 13") << "1980-13-01T00:00:00" << false << QDate() << QTime() << 0;
        QTest::newRow("30 February") << "1980-02-30" << false << QDate() << QTime() << 0;
        QTest::newRow("two-digit year") << "80-05-01" << false << QDate() << QTime() << 0;
        QTest::newRow("hour 25") << "1980-05-01T25:00:00" << false << QDate() << QTime() << 0;
        QTest::newRow("offset too big") << "1980-05-01T00:00:00+15:00" << false << QDate() << QTime() << 0;
        QTest::newRow("offset without colon") << "1980-05-01T00:00:00+0400" << false << QDate() << QTime() << 0;
        QTest::newRow("no seconds") << "1980-05-01T00:00" << false << QDate() << QTime() << 0;
        QTest::newRow("trailing junk") << "1980-05-01x" << false << QDate() << QTime() << 0;
        QTest::newRow("empty") << "" << false << QDate() << QTime() << 0;
    }
    void dateTime()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        const auto v = XsDateTime::fromXml(text);
        QCOMPARE(v.has_value(), valid);
        if (!valid)
            return;
        QFETCH(QDate, date);
        QFETCH(QTime, time);
        QFETCH(int, offset);
        QCOMPARE(v->date(), date);
        QCOMPARE(v->time(), time);
        // Only the valid rows reach here. A value with no offset maps to the sentinel so it can be
        // compared with the column.
        QCOMPARE(v->utcOffsetSeconds().value_or(-99999), offset);
        QCOMPARE(v->toDateTime().date(), date); // literal wall clock, no zone arithmetic
        // The text written back must parse to an equal value, so toXml keeps the offset and the
        // milliseconds that were parsed.
        QCOMPARE(XsDateTime::fromXml(v->toXml()), v);
    }

    void scalars()
    {
        // Surrounding blanks are allowed. Of the forms shown, lowercase true, 1 and 0 are
        // accepted, while True and yes are refused.
        QCOMPARE(soap::parseXsBoolean(u" true "), std::optional<bool>(true));
        QCOMPARE(soap::parseXsBoolean(u"1"), std::optional<bool>(true));
        QCOMPARE(soap::parseXsBoolean(u"0"), std::optional<bool>(false));
        QVERIFY(!soap::parseXsBoolean(u"True"));
        QVERIFY(!soap::parseXsBoolean(u"yes"));
        // parseXsInteger checks the given inclusive range. For qint16 that is -32768 to 32767, so
        // 32768 is one past the top.
        QCOMPARE(soap::parseXsInteger(u"-32768", -32768, 32767), std::optional<qint64>(-32768));
        QVERIFY(!soap::parseXsInteger(u"32768", -32768, 32767));
        // LLONG_MIN parses even though its magnitude is one more than LLONG_MAX. One past
        // LLONG_MAX is refused rather than wrapping.
        QCOMPARE(soap::parseXsInteger(u"-9223372036854775808", LLONG_MIN, LLONG_MAX), std::optional<qint64>(LLONG_MIN));
        QVERIFY(!soap::parseXsInteger(u"9223372036854775808", LLONG_MIN, LLONG_MAX));
        QVERIFY(!soap::parseXsInteger(u"12a", LLONG_MIN, LLONG_MAX));
        QVERIFY(!soap::parseXsInteger(u"-", LLONG_MIN, LLONG_MAX));
        // Line breaks inside base64 are skipped: the 8 characters JVBERi0x decode to the 6 bytes
        // %PDF-1.
        QCOMPARE(soap::parseBase64(u"JVBE\r\nRi0x\n"), std::optional<QByteArray>("%PDF-1"));
        QCOMPARE(soap::parseBase64(u""), std::optional<QByteArray>(QByteArray()));
        // An invalid character and a 5-character input, not a multiple of four, are both refused,
        // while empty input is valid and gives empty bytes.
        QVERIFY(!soap::parseBase64(u"JVB*"));
        QVERIFY(!soap::parseBase64(u"JVBER"));
    }

    void requestEnvelope()
    {
        soap::EnvelopeWriter w;
        w.beginPayload(QStringLiteral("GetExtract"), Ns);
        w.writeText(QStringLiteral("privateNumber"), QStringLiteral("100000000001"));
        // Markup characters, both quotes and a CDATA end sequence must be escaped, so the text
        // survives the round trip through parseEnvelope.
        w.writeText(QStringLiteral("userName"), QStringLiteral("a<b>&\"c' ]]>"));
        w.writeText(QStringLiteral("orvekUser"), QStringLiteral("ნინო"));
        // XML parsers turn a literal CR LF or CR into LF, so this value reads back unchanged only
        // if the writer escapes the carriage returns.
        w.writeText(QStringLiteral("note"), QStringLiteral("line\r\nnext\rlast\t "));
        const QByteArray xml = w.finish();
        // The operation element carries the service namespace as its default namespace.
        QVERIFY2(xml.contains("<GetExtract xmlns=\"http://tempuri.org/\"><privateNumber>100000000001</privateNumber>"), xml);
        const soap::XmlNode payload = soap::parseEnvelope(xml);
        QCOMPARE(payload.name, QStringLiteral("GetExtract"));
        QCOMPARE(payload.ns, Ns);
        // The child order must match the order of the writeText calls.
        QCOMPARE(childNames(xml, QStringLiteral("GetExtract")),
                 (QStringList{"privateNumber", "userName", "orvekUser", "note"}));
        // The reader is bound to the payload element, its namespace and its expected name.
        const soap::ElementReader r(payload, Ns, QStringLiteral("GetExtract"));
        QCOMPARE(r.requiredText(u"userName"), QStringLiteral("a<b>&\"c' ]]>"));
        QCOMPARE(r.requiredText(u"orvekUser"), QStringLiteral("ნინო"));
        QCOMPARE(r.requiredText(u"note"), QStringLiteral("line\r\nnext\rlast\t ")); // carriage returns survive

        // The action travels as a parameter of the SOAP 1.2 content type, and
        // actionFromContentType reads it back. Without the parameter it returns a null string.
        const QByteArray ct = soap::soap12ContentType(Ns + QStringLiteral("GetExtract"));
        QCOMPARE(ct, QByteArray("application/soap+xml; charset=utf-8; action=\"http://tempuri.org/GetExtract\""));
        QCOMPARE(soap::actionFromContentType(ct), Ns + QStringLiteral("GetExtract"));
        QVERIFY(soap::actionFromContentType("application/soap+xml; charset=utf-8").isNull());
    }

    void faults_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("code");
        // The first Reason text is not English; the expected reason is the en text, listed second.
        QTest::newRow("soap 1.2") << envelope("<e:Fault><e:Code><e:Value>e:Receiver</e:Value></e:Code>"
                                               "<e:Reason><e:Text xml:lang=\"ka\">შეცდომა</e:Text>"
                                               "<e:Text xml:lang=\"en\">Database down</e:Text></e:Reason></e:Fault>")
                                  << "Database down" << "e:Receiver";
        // In SOAP 1.1, faultcode and faultstring are unqualified children of Fault. The code keeps
        // its prefix as written.
        QTest::newRow("soap 1.1") << envelope("<e:Fault><faultcode>e:Server</faultcode><faultstring>Boom</faultstring></e:Fault>",
                                              "http://schemas.xmlsoap.org/soap/envelope/")
                                  << "Boom" << "e:Server";
        // With no Reason, the message is built from the code.
        QTest::newRow("no reason") << envelope("<e:Fault><e:Code><e:Value>e:Sender</e:Value></e:Code></e:Fault>")
                                   << "The service reported a fault (e:Sender)" << "e:Sender";
        // A fault made by EnvelopeWriter::fault must parse back: the angle brackets in the reason
        // survive, and the code gets a soap12 prefix.
        QTest::newRow("own writer") << soap::EnvelopeWriter::fault(QStringLiteral("Sender"), QStringLiteral("Access <denied>"))
                                    << "Access <denied>" << "soap12:Sender";
    }
    void faults()
    {
        QFETCH(QByteArray, document);
        QFETCH(QString, reason);
        QFETCH(QString, code);
        try {
            soap::parseEnvelope(document);
            QFAIL("no exception");
        } catch (const SoapError &e) {
            QCOMPARE(e.kind(), SoapError::Kind::Fault);
            QCOMPARE(e.message(), reason);
            // what() carries the same text as message(), so a catch on std::exception shows the
            // reason.
            QCOMPARE(QString::fromStdString(e.what()), reason);
            QCOMPARE(e.faultCode(), code);
        }
    }

    void malformed_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not xml") << QByteArray("Internal Server Error");
        // The XML prolog and the Envelope start tag alone take 154 bytes, so the first 120 end in
        // the middle of that tag.
        QTest::newRow("truncated") << envelope("<R xmlns=\"x\"><a>1</a>").left(120);
        QTest::newRow("html") << QByteArray("<html><body>gateway</body></html>");
        QTest::newRow("no body") << QByteArray("<e:Envelope xmlns:e=\"http://www.w3.org/2003/05/soap-envelope\"/>");
        QTest::newRow("empty body") << envelope("");
        QTest::newRow("two roots") << QByteArray("<a/><b/>");
        // Each y expands to eight x of eight characters, so the two y references in the element
        // would give 128 characters. The document is reported as Malformed, not expanded.
        QTest::newRow("entity expansion") << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY x \"xxxxxxxx\">"
                                                        "<!ENTITY y \"&x;&x;&x;&x;&x;&x;&x;&x;\">]><a>&y;&y;</a>");
        QTest::newRow("undeclared entity") << envelope("<R>&nope;</R>");
        // 200 levels of nesting inside the body are reported as Malformed.
        QTest::newRow("deep nesting") << envelope(QByteArray("<a>").repeated(200) + QByteArray("</a>").repeated(200));
        // The bytes 0xFF and 0xFE never occur in valid UTF-8.
        QTest::newRow("bad utf-8") << envelope("<R xmlns=\"x\">\xff\xfe</R>");
    }
    void malformed()
    {
        QFETCH(QByteArray, document);
        // Every row must end in Malformed; an exception of any other type escapes kindOf and fails
        // the row.
        QCOMPARE(kindOf([&] { soap::parseEnvelope(document); }), SoapError::Kind::Malformed);
    }

    void operationResultWrapper()
    {
        // The wrapper and result may be prefixed. For GetExtract the function looks for
        // GetExtractResponse containing GetExtractResult in Ns.
        const soap::XmlNode ok = soap::parseEnvelope(
            envelope("<r:GetExtractResponse xmlns:r=\"http://tempuri.org/\"><r:GetExtractResult/></r:GetExtractResponse>"));
        QVERIFY(soap::operationResult(ok, QStringLiteral("GetExtract"), Ns));
        const soap::XmlNode nilResult = soap::parseEnvelope(envelope(
            "<GetExtractResponse xmlns=\"http://tempuri.org/\"><GetExtractResult xsi:nil=\"true\"/></GetExtractResponse>"));
        // A nil result gives a null pointer, not an error.
        QVERIFY(!soap::operationResult(nilResult, QStringLiteral("GetExtract"), Ns));
        const soap::XmlNode otherNs = soap::parseEnvelope(
            envelope("<GetExtractResponse xmlns=\"http://other/\"><GetExtractResult/></GetExtractResponse>"));
        // A wrapper in another namespace, or one asked for under a different operation name, is
        // Malformed, not a null result.
        QCOMPARE(kindOf([&] { soap::operationResult(otherNs, QStringLiteral("GetExtract"), Ns); }), SoapError::Kind::Malformed);
        QCOMPARE(kindOf([&] { soap::operationResult(ok, QStringLiteral("HelloWorld"), Ns); }), SoapError::Kind::Malformed);
    }

    void personRecordRead()
    {
        // Prefixed elements, an unknown element, absent optionals, nils, "1"/"0" booleans,
        // a photo in base64 with line breaks.
        const QByteArray body =
            "<p:GetPersonInfoDataUsingPrivateNumberResponse xmlns:p=\"http://tempuri.org/\">"
            "<p:GetPersonInfoDataUsingPrivateNumberResult>"
            "<p:PersonInfoDate>2019-03-17T10:11:12.5+04:00</p:PersonInfoDate><p:DataSource>LocalDB</p:DataSource>"
            "<p:PersonInformacia><p:BirthDate>1980-05-01T00:00:00+04:00</p:BirthDate><p:DocumentID>5</p:DocumentID>"
            "<p:DocumentStatusEnum xsi:nil=\"true\"/><p:FirstName>ნიკოლოზ</p:FirstName><p:Gender>1</p:Gender>"
            "<p:SomethingNew>x</p:SomethingNew><p:IsDocumentLost>0</p:IsDocumentLost><p:IsIdCard>1</p:IsIdCard>"
            "<p:IsPersonDead>true</p:IsPersonDead><p:LastName>წიკლაური</p:LastName><p:LivingPlaceID xsi:nil=\"true\"/>"
            "<p:MiddleName/><p:PersonID>17</p:PersonID><p:Photos><p:base64Binary>JVBE\nRi0x</p:base64Binary></p:Photos>"
            "<p:ResponseCode>OK</p:ResponseCode></p:PersonInformacia><p:Shedegi>კარგი</p:Shedegi>"
            "</p:GetPersonInfoDataUsingPrivateNumberResult></p:GetPersonInfoDataUsingPrivateNumberResponse>";
        // The envelope helper declares xsi, which the nil elements in the body need.
        const soap::XmlNode payload = soap::parseEnvelope(envelope(body));
        const auto *result = soap::operationResult(payload, QStringLiteral("GetPersonInfoDataUsingPrivateNumber"), Ns);
        QVERIFY(result);
        const ResultEntity e = ResultEntity::read(*result, Ns);
        QCOMPARE(e.DataSource, PersonDataSource::LocalDB);
        // The fraction .5 reads as 500 ms.
        QCOMPARE(e.PersonInfoDate.time(), QTime(10, 11, 12, 500));
        QCOMPARE(e.Shedegi, QStringLiteral("კარგი"));
        QVERIFY(e.PersonInformacia);
        const PersonInfoZVK &p = *e.PersonInformacia;
        QCOMPARE(p.BirthDate->date(), QDate(1980, 5, 1));
        QCOMPARE(p.FirstName, QStringLiteral("ნიკოლოზ"));
        QCOMPARE(p.LastName, QStringLiteral("წიკლაური"));
        QVERIFY(p.IdCardSerial.isEmpty()); // absent optional text reads as empty text
        QVERIFY(p.MiddleName.isEmpty() && !p.MiddleName.isNull()); // present but empty
        // Elements marked xsi:nil read as unset optionals.
        QVERIFY(!p.DocumentStatusEnum);
        QVERIFY(!p.LivingPlaceID);
        QVERIFY(!p.IdCardValidDate);
        QCOMPARE(p.Gender, std::optional<qint16>(1));
        QVERIFY(p.IsPersonDead && p.IsIdCard && !p.IsDocumentLost);
        QCOMPARE(p.PersonID, 17);
        // The photo decodes despite the line break inside its base64.
        QCOMPARE(p.Photos, std::optional<ArrayOfBase64Binary>(ArrayOfBase64Binary{"%PDF-1"}));
        QCOMPARE(p.ResponseCode, ResponseStatus::OK);
    }

    // Each row swaps one element of an otherwise valid record. The test first checks that the text
    // to replace occurs verbatim.
    void personRecordRejected_data()
    {
        QTest::addColumn<QString>("replace");
        QTest::addColumn<QString>("with");
        // IsPersonDead is required and must be a real boolean: leaving it out, marking it nil or
        // writing no are each refused.
        QTest::newRow("dead flag missing") << "<IsPersonDead>false</IsPersonDead>" << "";
        QTest::newRow("dead flag nil") << "<IsPersonDead>false</IsPersonDead>" << "<IsPersonDead xsi:nil=\"true\"/>";
        QTest::newRow("dead flag text") << "<IsPersonDead>false</IsPersonDead>" << "<IsPersonDead>no</IsPersonDead>";
        // Enumeration values are matched case-sensitively, so Ok is not OK.
        QTest::newRow("unknown response code") << "<ResponseCode>OK</ResponseCode>" << "<ResponseCode>Ok</ResponseCode>";
        // Gender is a qint16, and 70000 is above its maximum of 32767.
        QTest::newRow("gender out of range") << "<Gender>1</Gender>" << "<Gender>70000</Gender>";
        // A day/month/year text is not an XML Schema dateTime and is refused.
        QTest::newRow("bad birth date") << "<BirthDate>1980-05-01T00:00:00</BirthDate>" << "<BirthDate>01/05/1980</BirthDate>";
    }
    void personRecordRejected()
    {
        QFETCH(QString, replace);
        QFETCH(QString, with);
        QString record = QStringLiteral(
            "<PersonInformacia xmlns=\"http://tempuri.org/\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
            "<BirthDate>1980-05-01T00:00:00</BirthDate><DocumentID>5</DocumentID><Gender>1</Gender>"
            "<IsDocumentLost>false</IsDocumentLost><IsIdCard>false</IsIdCard><IsPersonDead>false</IsPersonDead>"
            "<PersonID>17</PersonID><ResponseCode>OK</ResponseCode></PersonInformacia>");
        const soap::XmlNode good = soap::parseXml(record.toUtf8());
        PersonInfoZVK::read(good, Ns); // the untouched record is accepted
        QVERIFY(record.contains(replace));
        record.replace(replace, with);
        const soap::XmlNode bad = soap::parseXml(record.toUtf8());
        // Only the replaced element differs from the accepted record, so the Malformed result
        // comes from that element.
        QCOMPARE(kindOf([&] { PersonInfoZVK::read(bad, Ns); }), SoapError::Kind::Malformed);
    }

    void personRecordWrite()
    {
        PersonInfoZVK p;
        // The offset 14400 seconds is written as +04:00, as the expected text further down shows.
        p.BirthDate = XsDateTime(QDate(1975, 3, 14), QTime(0, 0), 14400);
        p.FirstName = QStringLiteral("გიორგი");
        // LastName is set to an empty text and is still written as an element.
        p.LastName = QStringLiteral("");
        p.Gender = 1;
        p.ResponseCode = ResponseStatus::PRIVATE_NUMBER_NOT_FOUND;
        soap::EnvelopeWriter w;
        w.beginPayload(QStringLiteral("R"), Ns);
        p.write(w, QStringLiteral("PersonInformacia"));
        const QByteArray xml = w.finish();
        // Nillable elements are always written (nil when unset); optional ones only when set.
        QCOMPARE(childNames(xml, QStringLiteral("PersonInformacia")),
                 (QStringList{"BirthDate", "DocumentID", "DocumentStatusEnum", "FirstName", "Gender", "IdCardIssueDate",
                              "IdCardValidDate", "IsDocumentLost", "IsIdCard", "IsPersonDead", "LastName",
                              "LivingPlaceID", "LivingPlaceRegDate", "LivingPlaceRegEndDate", "PaspIssueDate",
                              "PaspValidDate", "PersonID", "RegionID",
                              "RejectedDate", "ResponseCode"}));
        QVERIFY(xml.contains("<BirthDate>1975-03-14T00:00:00+04:00</BirthDate>"));
        QVERIFY(xml.contains("<ResponseCode>PRIVATE_NUMBER_NOT_FOUND</ResponseCode>"));
        const soap::XmlNode payload = soap::parseEnvelope(xml);
        // payload is the R element, and its first child is the PersonInformacia element just
        // written.
        const PersonInfoZVK back = PersonInfoZVK::read(payload.children.front(), Ns);
        QCOMPARE(back.BirthDate, p.BirthDate);
        QCOMPARE(back.FirstName, p.FirstName);
        QCOMPARE(back.Gender, p.Gender);
        QCOMPARE(back.ResponseCode, p.ResponseCode);
        // RegionID was written as nil and reads back unset.
        QVERIFY(!back.RegionID);
    }

    void extractTypesWrite_data()
    {
        QTest::addColumn<int>("variant");
        QTest::addColumn<QString>("element");
        QTest::addColumn<QStringList>("children");
        // variant selects what is set before writing; element names the wrapper whose children are
        // compared.
        QTest::newRow("nothing set: StatusCode 0 still written") << 0 << "ResultStatus" << QStringList{"StatusCode"};
        QTest::newRow("empty description is set") << 1 << "ResultStatus" << QStringList{"StatusCode", "StatusDescription"};
        QTest::newRow("extension data set") << 2 << "ResultStatus" << QStringList{"ExtensionData", "StatusCode"};
        QTest::newRow("entity without anything") << 3 << "GetExtractResult" << QStringList{};
        QTest::newRow("entity with all") << 4 << "GetExtractResult" << QStringList{"ExtensionData", "ResultStatus", "Extract"};
    }
    void extractTypesWrite()
    {
        QFETCH(int, variant);
        QFETCH(QString, element);
        QFETCH(QStringList, children);
        soap::EnvelopeWriter w;
        w.beginPayload(QStringLiteral("R"), Ns);
        ResultStatus s;
        GetExtractResultEntity e;
        switch (variant) {
        case 0: s.write(w, element); break;
        case 1: s.setStatusDescription(QStringLiteral("")); s.write(w, element); break;
        // Setting ExtensionData, even to an empty value, is enough for it to be written.
        case 2: s.setExtensionData({}); s.setStatusCode(-7); s.write(w, element); break;
        case 3: e.write(w, element); break;
        case 4:
            e.setExtensionData({});
            // Variant 4 nests the untouched s, so the nested status carries StatusCode 0.
            e.setResultStatus(s);
            // The two bytes 00000000 00000001 split into the 6-bit groups 0, 0 and 4 plus padding,
            // which is AAE= in base64.
            e.setExtract(QByteArray("\x00\x01", 2));
            e.write(w, element);
            break;
        }
        const QByteArray xml = w.finish();
        QCOMPARE(childNames(xml, element), children);
        // StatusCode 0 is written even though it was never set, both on its own and nested in the
        // entity.
        if (variant == 0 || variant == 4)
            QVERIFY2(xml.contains("<StatusCode>0</StatusCode>"), xml);
        if (variant == 4)
            QVERIFY2(xml.contains("<Extract>AAE=</Extract>"), xml);
    }

    void extractTypesRead()
    {
        const auto read = [](const QByteArray &inner) {
            const soap::XmlNode n = soap::parseXml("<GetExtractResult xmlns=\"http://tempuri.org/\">" + inner + "</GetExtractResult>");
            return GetExtractResultEntity::read(n, Ns);
        };
        // An empty result element leaves all three parts unspecified, and ResultStatus() returns
        // null.
        const GetExtractResultEntity none = read("");
        QVERIFY(!none.ExtensionData_Specified() && !none.ResultStatus_Specified() && !none.Extract_Specified());
        QVERIFY(!none.ResultStatus());
        const GetExtractResultEntity all = read("<ExtensionData/><ResultStatus><StatusCode>5</StatusCode>"
                                                "<StatusDescription>ok</StatusDescription></ResultStatus><Extract></Extract>");
        QVERIFY(all.ExtensionData_Specified() && all.ResultStatus_Specified() && all.Extract_Specified());
        QCOMPARE(all.ResultStatus()->StatusCode(), 5);
        QVERIFY(all.ResultStatus()->StatusDescription_Specified());
        QVERIFY(!all.ResultStatus()->ExtensionData_Specified());
        // An empty Extract element counts as specified but holds no bytes.
        QVERIFY(all.Extract().isEmpty());
        // StatusCode is required inside ResultStatus.
        QCOMPARE(kindOf([&] { read("<ResultStatus><StatusDescription>x</StatusDescription></ResultStatus>"); }),
                 SoapError::Kind::Malformed);
    }

    // Registration reads the namespace from the current settings, so setCurrent comes before
    // registerWebServices. The SOAP actions and the type namespaces checked here then carry
    // example.org instead of tempuri.org.
    void registration()
    {
        const QString ns = QStringLiteral("http://example.org/zvk/");
        ServiceSettings settings;
        settings.serviceNamespace = ns;
        ServiceSettings::setCurrent(settings);
        registerWebServices();
        auto &reg = soap::InvokableRegistry::instance();
        const auto person = reg.interfaceInfo(PersonInfoServiceSoap::IID);
        QVERIFY(person);
        QCOMPARE(person->name, QStringLiteral("PersonInfoServiceSoap"));
        QCOMPARE(person->iid, QUuid(QStringLiteral("{C97B3435-D4A1-6C78-BE2B-70DD85A14A22}")));
        // The SOAP action is the configured namespace followed by the operation name.
        QCOMPARE(person->soapAction(QStringLiteral("GetPersonInfoDataUsingPrivateNumber")),
                 QStringLiteral("http://example.org/zvk/GetPersonInfoDataUsingPrivateNumber"));
        QCOMPARE(person->encoding, QStringLiteral("utf-8"));
        QVERIFY(person->has(soap::InvokeOption::Document) && person->has(soap::InvokeOption::Soap12));
        const auto extract = reg.interfaceInfo(QStringLiteral("ZVK_Service_ORVEK_ADDSoap"));
        QVERIFY(extract);
        QCOMPARE(extract->iid, QUuid(QStringLiteral("{274C5C74-D731-4BD1-AC74-9095A1035F13}")));
        QCOMPARE(extract->soapAction(QStringLiteral("GetExtract")), QStringLiteral("http://example.org/zvk/GetExtract"));
        // Each listed type must be registered under its own name as its XML name, in the
        // configured namespace.
        for (const char *t : {"PersonDataSource", "ResultEntity", "DocumentStatus", "ResponseStatus", "ArrayOfBase64Binary",
                              "PersonInfoZVK", "ExtensionDataObject", "GetExtractResultEntity", "ResultStatus"}) {
            const auto info = reg.typeInfo(QLatin1StringView(t));
            QVERIFY2(info, t);
            QCOMPARE(info->xmlName, QLatin1StringView(t));
            QCOMPARE(info->ns, ns);
        }
        // toXml returns the enumerator name exactly as written in the enum.
        QCOMPARE(toXml(ResponseStatus::UNEXPETC_ERROR), QStringLiteral("UNEXPETC_ERROR"));
        QCOMPARE(toXml(ResponseStatus::PERSON_INFO_IS_CLOSED), QStringLiteral("PERSON_INFO_IS_CLOSED"));
        QCOMPARE(toXml(DocumentStatus::Active), QStringLiteral("Active"));
        QCOMPARE(personDataSourceFromXml(u"LocalDB"), std::optional<PersonDataSource>(PersonDataSource::LocalDB));
    }

    // Settings are loaded from a temporary INI file and an explicit environment, so the files and
    // environment of the machine running the test play no part.
    void settings()
    {
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("Orvek2005Add.ini"));
        {
            QFile f(ini);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[General]\nUSER_NAME=User\nPERSON_SERVICE_HOST=registry.example:8080\nEXTRACT_SERVICE_URL=https://x.example/e.asmx\n"
                    "EXTRACT_SERVICE_PASSWORD=Secret12\nSERVICE_TIMEOUT_MS=1500\n");
        }
        // The environment starts empty, so at first only the file counts.
        QProcessEnvironment env;
        // The password is accepted only while the file is readable and writable by its owner
        // alone.
        QFile::setPermissions(ini, QFile::ReadOwner | QFile::WriteOwner);
        ServiceSettings s = ServiceSettings::load(ini, env);
        // A host in the file gives the person service address by adding the fixed service path.
        // Asking for the description appends ?WSDL.
        QCOMPARE(s.personServiceAddress(false), QUrl("http://registry.example:8080/cra_no_wcf_V01/PersonInfoService.asmx"));
        QCOMPARE(s.personServiceAddress(true), QUrl("http://registry.example:8080/cra_no_wcf_V01/PersonInfoService.asmx?WSDL"));
        QCOMPARE(s.extractServiceAddress(false), QUrl("https://x.example/e.asmx"));
        QCOMPARE(s.extractServicePassword, QStringLiteral("Secret12"));
        // Neither user name is in the file, so both come from defaults.
        QCOMPARE(s.extractServiceUser, QStringLiteral("ORVEK_ADD"));
        QCOMPARE(s.personServiceUser, QStringLiteral("OrvekAdd"));
        QCOMPARE(s.timeoutMs, 1500);

        // A password in a file other users can read is not taken.
        QFile::setPermissions(ini, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        // ignoreMessage also makes the test fail if the warning is not emitted.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("EXTRACT_SERVICE_PASSWORD ignored"));
        s = ServiceSettings::load(ini, env);
        QVERIFY(s.extractServicePassword.isEmpty());
        // ... and an extract request says so instead of "not configured", without the password.
        ServiceSettings::setCurrent(s);
        try {
            // The load above left the password empty, so the request must stop with a Settings
            // error before anything is sent.
            fetchFamilyExtract(QStringLiteral("100000000001"), QStringLiteral("USER"));
            QFAIL("a request without the password was made");
        } catch (const SoapError &e) {
            QCOMPARE(e.kind(), SoapError::Kind::Settings);
            QVERIFY2(e.message().contains(QStringLiteral("other users can read")), qPrintable(e.message()));
            QVERIFY2(!e.message().contains(QStringLiteral("Secret12")), qPrintable(e.message()));
        }

        // The environment overrides the file; the extract host follows the application server.
        env.insert(QStringLiteral("ZVK_PERSON_SERVICE_URL"), QStringLiteral("http://127.0.0.1:8212/PersonInfo"));
        env.insert(QStringLiteral("ZVK_EXTRACT_SERVICE_URL"), QString());
        env.insert(QStringLiteral("ZVK_SERVER_URL"), QStringLiteral("http://10.1.2.3:211"));
        // The password from the environment is used even though the file is still readable by
        // others, and the warning about the file's password is still issued.
        env.insert(QStringLiteral("ZVK_EXTRACT_SERVICE_PASSWORD"), QStringLiteral("FromEnv1"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("EXTRACT_SERVICE_PASSWORD ignored"));
        s = ServiceSettings::load(ini, env);
        QCOMPARE(s.personServiceAddress(false), QUrl("http://127.0.0.1:8212/PersonInfo"));
        QCOMPARE(s.extractServiceAddress(false), QUrl("http://10.1.2.3/ZVKService_ORVEK_ADD/ZVK_Service_ORVEK_ADD.asmx"));
        QCOMPARE(s.extractServicePassword, QStringLiteral("FromEnv1"));

        // The extract host follows the configured server: --server first, then SERVER_URL of the file.
        {
            const QString ini2 = dir.filePath(QStringLiteral("server.ini"));
            QFile f(ini2);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[General]\nSERVER_URL=http://apps.example:8211\n");
            f.close();
            // SERVER_URL from the file sets the extract host when no server is passed. A server
            // URL passed as the third argument replaces it.
            QCOMPARE(ServiceSettings::load(ini2, QProcessEnvironment()).extractServiceAddress(false).host(),
                     QStringLiteral("apps.example"));
            QCOMPARE(ServiceSettings::load(ini2, QProcessEnvironment(), QUrl("http://10.9.8.7:211")).extractServiceAddress(false).host(),
                     QStringLiteral("10.9.8.7"));
        }

        // No file at all: the defaults, and no password.
        s = ServiceSettings::load(dir.filePath(QStringLiteral("missing.ini")), QProcessEnvironment());
        // Without a file, the namespace defaults to tempuri.org and the person service to the
        // loopback host with the fixed path.
        QCOMPARE(s.serviceNamespace, QStringLiteral("http://tempuri.org/"));
        QVERIFY(s.extractServicePassword.isEmpty());
        QCOMPARE(s.personServiceAddress(false), QUrl("http://127.0.0.1/cra_no_wcf_V01/PersonInfoService.asmx"));
    }
};

QTEST_GUILESS_MAIN(TstSoap)
#include "tst_soap.moc"
