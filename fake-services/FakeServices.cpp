/*
 * Serves fake person-lookup and extract SOAP 1.2 services from a JSON data file that the
 * constructor loads once. handle routes by path and HTTP method: GET ?WSDL yields a minimal
 * service description, and POST goes through soapCall, which checks the content type, envelope,
 * namespace and action before handing over to personCall or extractCall. Both operations check the
 * caller's account first. forcedFailure then turns options or reserved keys into faults, HTTP
 * 500s, broken XML or a delay, and otherwise the answer is built from the persons, extracts and
 * status-only maps. Every handler shown is const, so after construction the object is only read.
 */
#include "FakeServices.h"
#include "ExtractPdf.h"
#include "PersonInfoService.h"
#include "ServiceSettings.h"
#include "SoapEnvelope.h"
#include "SoapError.h"
#include "ZVK_Service_ORVEK_ADD.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QXmlStreamWriter>
#include <stdexcept>

namespace zvk::fake {

using services::GetExtractResultEntity;
using services::PersonInfoZVK;
using services::ResultEntity;
using soap::EnvelopeWriter;
using soap::XmlNode;
using soap::XsDateTime;

namespace {

// Each service answers on two paths, and pathIn compares the request path case-sensitively against
// both entries.
const char *const PersonPaths[] = {"/PersonInfo", services::PersonServicePath};
const char *const ExtractPaths[] = {"/ZvkExtract", services::ExtractServicePath};

bool pathIn(const QString &path, const char *const (&paths)[2])
{
    for (const char *p : paths)
        if (path == QLatin1StringView(p))
            return true;
    return false;
}

// A SOAP fault sent with HTTP status 500; code is the fault code, Sender or Receiver in this file.
HttpAnswer fault(const QString &code, const QString &reason)
{
    HttpAnswer a;
    a.status = 500;
    a.body = EnvelopeWriter::fault(code, reason);
    return a;
}

HttpAnswer plain(int status, const QByteArray &text)
{
    HttpAnswer a;
    a.status = status;
    a.contentType = "text/plain; charset=utf-8";
    a.body = text;
    return a;
}

// The body is not well-formed XML, because unclosed, Broken and the Envelope are never properly
// closed; status and content type keep their defaults, so only the XML is wrong.
HttpAnswer malformedAnswer()
{
    HttpAnswer a;
    a.body = "<?xml version=\"1.0\"?><soap12:Envelope xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\">"
             "<soap12:Body><Broken><unclosed></Broken>";
    return a;
}

// Returns nullopt for a missing key or a value that is not an ISO date, which leaves the field
// unset; a valid date becomes midnight at offset 14400 seconds.
std::optional<XsDateTime> registryDate(const QJsonObject &o, const char *key)
{
    const QDate d = QDate::fromString(o.value(QLatin1StringView(key)).toString(), Qt::ISODate);
    if (!d.isValid())
        return std::nullopt;
    // The registry writes midnight in Tbilisi time; readers must keep the literal date.
    return XsDateTime(d, QTime(0, 0), 4 * 3600);
}

QString env(const char *name) { return qEnvironmentVariable(name); }

} // namespace

// Loads everything once and throws std::runtime_error on an unreadable or non-object data file, a
// missing password or an unreadable extract file, so no half-loaded service is ever built.
FakeServices::FakeServices(const Options &options) : m_opt(options)
{
    QFile f(options.dataFile);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("cannot read %1: %2").arg(options.dataFile, f.errorString()).toStdString());
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &err);
    if (!doc.isObject())
        throw std::runtime_error(QStringLiteral("%1: %2").arg(options.dataFile, err.errorString()).toStdString());
    const QJsonObject root = doc.object();

    // An explicit namespace option wins; otherwise the file's namespace is used, and a built-in
    // default when the file has none.
    m_ns = !options.ns.isEmpty() ? options.ns : root.value(u"namespace").toString(QStringLiteral("http://tempuri.org/"));
    const QJsonObject account = root.value(u"account").toObject();
    // Options first, then the environment the demo shares with the client, then the file.
    m_user = !options.accountUser.isEmpty() ? options.accountUser
             : !env("ZVK_EXTRACT_SERVICE_USER").isEmpty() ? env("ZVK_EXTRACT_SERVICE_USER")
                                                           : account.value(u"userName").toString(QStringLiteral("ORVEK_ADD"));
    m_password = !options.accountPassword.isEmpty() ? options.accountPassword
                 : !env("ZVK_EXTRACT_SERVICE_PASSWORD").isEmpty() ? env("ZVK_EXTRACT_SERVICE_PASSWORD")
                                                                   : account.value(u"password").toString();
    if (m_password.isEmpty())
        throw std::runtime_error("no service account password: set account.password in the data file, "
                                 "--account-password or ZVK_EXTRACT_SERVICE_PASSWORD");
    // An empty personServiceUser lets personCall accept any non-empty user name.
    m_personUser = root.value(u"personServiceUser").toString();

    // Persons are keyed by private number and loaded before the extracts, whose member lists refer
    // to them.
    for (const QJsonValue &v : root.value(u"persons").toArray()) {
        const QJsonObject o = v.toObject();
        m_persons.insert(o.value(u"privateNumber").toString(), o);
    }
    const QDir base = QFileInfo(options.dataFile).absoluteDir();
    for (const QJsonValue &v : root.value(u"extracts").toArray()) {
        const QJsonObject o = v.toObject();
        const QString fid = o.value(u"fid").toString();
        if (o.contains(u"status")) {
            // No document: the service answers with this status (an extract being prepared,
            // a refused request).
            m_statusOnly.insert(fid, {o.value(u"status").toInt(), o.value(u"description").toString()});
            continue;
        }
        if (o.contains(u"file")) {
            // Exact bytes from a file beside the data file (tests use any content).
            QFile pdf(base.filePath(o.value(u"file").toString()));
            if (!pdf.open(QIODevice::ReadOnly))
                throw std::runtime_error(QStringLiteral("cannot read %1").arg(pdf.fileName()).toStdString());
            m_extracts.insert(fid, pdf.readAll());
            continue;
        }
        // Member ids not found among the persons are skipped silently, so a wrong id only shortens
        // the member list.
        QList<QJsonObject> members;
        for (const QJsonValue &pid : o.value(u"members").toArray())
            if (m_persons.contains(pid.toString()))
                members.append(m_persons.value(pid.toString()));
        m_extracts.insert(fid, makeExtractPdf(fid, o.value(u"address").toString(), members));
    }
    // When FailedStatusFid has no entry of its own, it reuses the bytes of whichever extract comes
    // first in the key list, so the status-3 case in extractCall has a document whenever any
    // extract exists.
    if (!m_extracts.isEmpty() && !m_extracts.contains(QLatin1StringView(FailedStatusFid)))
        m_extracts.insert(QLatin1StringView(FailedStatusFid), m_extracts.value(m_extracts.keys().first()));
}

// Unknown paths get 404 before the method is looked at; GET serves the description only when the
// query is exactly wsdl, ignoring case.
HttpAnswer FakeServices::handle(const QByteArray &method, const QString &path, const QString &query,
                                const QString &host, const QByteArray &contentType, const QByteArray &body) const
{
    Service service;
    if (pathIn(path, PersonPaths))
        service = Service::Person;
    else if (pathIn(path, ExtractPaths))
        service = Service::Extract;
    else
        return plain(404, "no service at this path\n");

    if (method == "GET") {
        if (query.compare(u"wsdl", Qt::CaseInsensitive) == 0)
            return description(service, path, host);
        return plain(405, "POST a SOAP 1.2 envelope, or GET ?WSDL\n");
    }
    if (method != "POST")
        return plain(405, "method not allowed\n");
    return soapCall(service, contentType, body);
}

HttpAnswer FakeServices::soapCall(Service service, const QByteArray &contentType, const QByteArray &body) const
{
    // Only the start of the content type is checked, after trimming and lowercasing, so parameters
    // such as charset and action may follow it.
    if (!contentType.trimmed().toLower().startsWith("application/soap+xml"))
        return plain(415, "SOAP 1.2 requests use the content type application/soap+xml\n");
    XmlNode payload;
    try {
        payload = soap::parseEnvelope(body);
    } catch (const soap::SoapError &e) {
        return fault(QStringLiteral("Sender"), QStringLiteral("Bad request: ") + e.message());
    }
    // The operation element's namespace must equal m_ns exactly, and the action must be m_ns
    // directly followed by the element name: with namespace N and operation GetExtract, the action
    // must read N then GetExtract, with no separator added.
    if (payload.ns != m_ns)
        return fault(QStringLiteral("Sender"), QStringLiteral("Unknown namespace \"%1\"").arg(payload.ns));
    const QString op = payload.name;
    const QString action = soap::actionFromContentType(contentType);
    if (action != m_ns + op)
        return fault(QStringLiteral("Sender"), QStringLiteral("The action \"%1\" does not match the operation \"%2\"")
                                                   .arg(action, op));
    // The path's service decides which operation set applies, so a person operation posted to the
    // extract path gets extractCall's unknown-operation fault.
    return service == Service::Person ? personCall(op, payload) : extractCall(op, payload);
}

// Checks run in the fixed order fault, HTTP 500, malformed: a global option forces the failure for
// every key, a matching reserved key only for itself. Slowness only sets *slowAnswer. Status 0 in
// the returned answer means no failure was forced and the caller carries on.
HttpAnswer FakeServices::forcedFailure(const QString &key, const char *faultKey, const char *http500Key,
                                       const char *slowKey, const char *malformedKey, bool *slowAnswer) const
{
    if (m_opt.fault || key == QLatin1StringView(faultKey))
        return fault(QStringLiteral("Receiver"), QStringLiteral("The registry database is not available"));
    if (m_opt.http500 || key == QLatin1StringView(http500Key))
        return plain(500, "Internal Server Error\n");
    if (m_opt.malformed || key == QLatin1StringView(malformedKey))
        return malformedAnswer();
    *slowAnswer = m_opt.slowMs > 0 || key == QLatin1StringView(slowKey);
    HttpAnswer none;
    none.status = 0;
    return none;
}

HttpAnswer FakeServices::personCall(const QString &op, const XmlNode &payload) const
{
    const soap::ElementReader r(payload, m_ns, op);
    // Ignores its arguments and the account, and always answers with the base64 of an empty Events
    // document.
    if (op == u"GetEventsInfoXML") {
        EnvelopeWriter w;
        w.beginPayload(op + QStringLiteral("Response"), m_ns);
        w.writeBase64(op + QStringLiteral("Result"), QByteArrayLiteral("<Events/>"));
        HttpAnswer a;
        a.body = w.finish();
        return a;
    }
    if (op != u"GetPersonInfoDataUsingPrivateNumber")
        return fault(QStringLiteral("Sender"), QStringLiteral("Unknown operation \"%1\"").arg(op));

    // The private number is trimmed before lookup; elements that are missing read as empty
    // strings.
    const QString pid = r.optionalText(u"piradiNomeri").value_or(QString()).trimmed();
    const QString user = r.optionalText(u"userName").value_or(QString());
    // Access is checked before the forced failures, so a wrong user gets the access fault even for
    // a reserved pid.
    if (user.isEmpty() || (!m_personUser.isEmpty() && user != m_personUser))
        return fault(QStringLiteral("Sender"), QStringLiteral("Access denied for user \"%1\"").arg(user));

    bool slow = false;
    HttpAnswer forced = forcedFailure(pid, FaultPid, Http500Pid, SlowPid, MalformedPid, &slow);
    if (forced.status != 0)
        return forced;
    HttpAnswer a;
    a.body = personAnswer(pid);
    if (slow)
        a.delayMs = m_opt.slowMs > 0 ? m_opt.slowMs : DefaultSlowMs;
    return a;
}

QByteArray FakeServices::personAnswer(const QString &pid) const
{
    ResultEntity result;
    // PersonInfoDate is the current time moved back by the millisecond count read from a second
    // clock call.
    result.PersonInfoDate = XsDateTime::fromDateTime(QDateTime::currentDateTime().addMSecs(
        -QDateTime::currentDateTime().time().msec()));
    result.DataSource = services::PersonDataSource::Cra;
    const auto it = m_persons.constFind(pid);
    // Known persons are tried first, so a reserved pid that also appears in the data file gets its
    // stored record rather than the reserved behaviour.
    if (it != m_persons.constEnd()) {
        const QJsonObject &o = *it;
        PersonInfoZVK p;
        p.BirthDate = registryDate(o, "birthDate");
        p.BirthPlace = o.value(u"birthPlace").toString();
        p.Citizenship = QStringLiteral("საქართველო");
        p.CitizenshipCode = QStringLiteral("GEO");
        // The derived ids use trailing digits of the pid: pid 12345678901 gives DocumentID 7000000
        // + 78901 = 7078901 and PersonID 12345678901.
        p.DocumentID = 7000000 + it.key().right(5).toLongLong();
        p.DocumentStatusEnum = services::DocumentStatus::Active;
        p.FirstName = o.value(u"firstName").toString();
        p.Gender = qint16(o.value(u"gender").toInt());
        const QString serial = o.value(u"idCardSerial").toString(), number = o.value(u"idCardNumber").toString();
        // The ID-card fields are filled only when a card number is present; every card gets the
        // same fixed issue and expiry dates.
        p.IsIdCard = !number.isEmpty();
        if (p.IsIdCard) {
            p.IdCardSerial = serial;
            p.IdCardNumber = number;
            p.IdCardIssuer = QStringLiteral("სახელმწიფო სერვისების განვითარების სააგენტო");
            p.IdCardIssueDate = XsDateTime(QDate(2015, 3, 1), QTime(0, 0), 4 * 3600);
            p.IdCardValidDate = XsDateTime(QDate(2025, 3, 1), QTime(0, 0), 4 * 3600);
        }
        p.IsPersonDead = o.value(u"dead").toBool();
        p.LastName = o.value(u"lastName").toString();
        p.LivingPlace = o.value(u"livingPlace").toString();
        // With regionId 4 and pid 12345678901 this gives 100000 + 4000 + 901 = 104901.
        p.LivingPlaceID = 100000 + o.value(u"regionId").toInt() * 1000 + it.key().right(3).toInt();
        p.PersonID = it.key().toLongLong();
        p.PrivateNumber = pid;
        p.RegionID = o.value(u"regionId").toInt();
        p.RegionStr = o.value(u"regionStr").toString();
        p.ResponseCode = services::ResponseStatus::OK;
        result.PersonInformacia = p;
        result.Shedegi = QStringLiteral("OK");
    } else if (pid == QLatin1StringView(NotFoundRecordPid) || pid == QLatin1StringView(ErrorRecordPid)
               || pid == QLatin1StringView(BadFormatRecordPid)) {
        // A record that only carries the registry's error code, with every optional field empty.
        PersonInfoZVK p;
        if (pid == QLatin1StringView(NotFoundRecordPid)) {
            p.ResponseCode = services::ResponseStatus::PRIVATE_NUMBER_NOT_FOUND;
            result.Shedegi = QStringLiteral("პიროვნება ვერ მოიძებნა");
        } else if (pid == QLatin1StringView(ErrorRecordPid)) {
            p.ResponseCode = services::ResponseStatus::UNEXPETC_ERROR;
            result.Shedegi = QStringLiteral("გაუთვალისწინებელი შეცდომა");
        } else {
            // The bad-format record leaves Shedegi empty, unlike the other two error records.
            p.ResponseCode = services::ResponseStatus::PRIVATE_NUMBER_FORMAT_ERROR;
        }
        result.PersonInformacia = p;
    } else if (pid == QLatin1StringView(NoBirthDatePid)) {
        // An OK record that carries only the names and the pid, with no BirthDate or any other
        // optional data.
        PersonInfoZVK p;
        p.FirstName = QStringLiteral("უცნობი");
        p.LastName = QStringLiteral("დაბადების თარიღის გარეშე");
        p.PrivateNumber = pid;
        p.ResponseCode = services::ResponseStatus::OK;
        result.PersonInformacia = p;
    } else {
        // Unknown pids get no PersonInformacia at all, only the not-found text.
        result.Shedegi = QStringLiteral("პიროვნება ვერ მოიძებნა");
    }
    EnvelopeWriter w;
    w.beginPayload(QStringLiteral("GetPersonInfoDataUsingPrivateNumberResponse"), m_ns);
    result.write(w, QStringLiteral("GetPersonInfoDataUsingPrivateNumberResult"));
    return w.finish();
}

HttpAnswer FakeServices::extractCall(const QString &op, const XmlNode &payload) const
{
    const soap::ElementReader r(payload, m_ns, op);
    if (op == u"HelloWorld") {
        EnvelopeWriter w;
        w.beginPayload(op + QStringLiteral("Response"), m_ns);
        w.writeText(op + QStringLiteral("Result"), QStringLiteral("Hello World"));
        HttpAnswer a;
        a.body = w.finish();
        return a;
    }
    if (op != u"GetExtract")
        return fault(QStringLiteral("Sender"), QStringLiteral("Unknown operation \"%1\"").arg(op));

    // The FID arrives in the privateNumber element.
    const QString fid = r.optionalText(u"privateNumber").value_or(QString()).trimmed();
    // The account is checked as the real service does; the password is never echoed.
    if (r.optionalText(u"userName").value_or(QString()) != m_user
        || r.optionalText(u"password").value_or(QString()) != m_password)
        return fault(QStringLiteral("Sender"), QStringLiteral("Access denied: wrong service account name or password"));
    // orvekUser only has to be non-blank; its value is never compared.
    if (r.optionalText(u"orvekUser").value_or(QString()).trimmed().isEmpty())
        return fault(QStringLiteral("Sender"), QStringLiteral("orvekUser is required"));

    bool slow = false;
    // Reserved FIDs and options are applied only after the account checks have passed.
    HttpAnswer forced = forcedFailure(fid, FaultFid, Http500Fid, SlowFid, MalformedFid, &slow);
    if (forced.status != 0)
        return forced;

    GetExtractResultEntity result;
    services::ResultStatus status;
    const auto it = m_extracts.constFind(fid);
    // Status is chosen in this order: the no-extract option or FID gives 2 without a document;
    // FailedStatusFid with bytes gives 3 with a document; status-only entries give their stored
    // code and text; unknown FIDs give 1; everything else gives 0 with the document.
    if (m_opt.noExtract || fid == QLatin1StringView(NoExtractFid)) {
        status.setStatusCode(2);
        status.setStatusDescription(QStringLiteral("Extract generation failed"));
    } else if (fid == QLatin1StringView(FailedStatusFid) && it != m_extracts.constEnd()) {
        status.setStatusCode(3);
        status.setStatusDescription(QStringLiteral("Extract made from archived data"));
        result.setExtract(*it);
    } else if (m_statusOnly.contains(fid)) {
        status.setStatusCode(m_statusOnly.value(fid).first);
        status.setStatusDescription(m_statusOnly.value(fid).second);
    } else if (it == m_extracts.constEnd()) {
        status.setStatusCode(1);
        status.setStatusDescription(QStringLiteral("FID not found"));
    } else {
        status.setStatusCode(0); // written even though zero
        result.setExtract(*it);
    }
    result.setResultStatus(status);

    EnvelopeWriter w;
    w.beginPayload(op + QStringLiteral("Response"), m_ns);
    result.write(w, op + QStringLiteral("Result"));
    HttpAnswer a;
    a.body = w.finish();
    // DefaultSlowMs applies when only the reserved SlowFid asked for slowness, not the option.
    if (slow)
        a.delayMs = m_opt.slowMs > 0 ? m_opt.slowMs : DefaultSlowMs;
    return a;
}

// Builds a minimal WSDL holding only definitions, service, port and a soap12 address whose
// location joins the request's host and path, so the advertised location follows whatever host the
// client used; writeEndDocument closes every element still open.
HttpAnswer FakeServices::description(Service service, const QString &path, const QString &host) const
{
    const bool person = service == Service::Person;
    const QString serviceName = person ? QStringLiteral("PersonInfoService") : QStringLiteral("ZVK_Service_ORVEK_ADD");
    const QString wsdl = QStringLiteral("http://schemas.xmlsoap.org/wsdl/");
    const QString soap12 = QStringLiteral("http://schemas.xmlsoap.org/wsdl/soap12/");
    HttpAnswer a;
    a.contentType = "text/xml; charset=utf-8";
    QXmlStreamWriter x(&a.body);
    x.writeStartDocument();
    x.writeNamespace(wsdl, QStringLiteral("wsdl"));
    x.writeNamespace(soap12, QStringLiteral("soap12"));
    x.writeStartElement(wsdl, QStringLiteral("definitions"));
    x.writeAttribute(QStringLiteral("targetNamespace"), m_ns);
    x.writeStartElement(wsdl, QStringLiteral("service"));
    x.writeAttribute(QStringLiteral("name"), serviceName);
    x.writeStartElement(wsdl, QStringLiteral("port"));
    x.writeAttribute(QStringLiteral("name"), serviceName + QStringLiteral("Soap12"));
    x.writeEmptyElement(soap12, QStringLiteral("address"));
    x.writeAttribute(QStringLiteral("location"), QStringLiteral("http://%1%2").arg(host, path));
    x.writeEndDocument();
    return a;
}

} // namespace zvk::fake
