/*
 * Implements a document-style SOAP 1.2 client for a person information service. It registers the
 * interface and its types, writes and reads PersonInfoZVK and ResultEntity as XML, and provides a
 * proxy that builds each request envelope, sends it through an HttpRio and parses the result
 * element. GetPersonInfoServiceSoap re-registers the interface whenever the configured namespace
 * differs from the registered one, then points the transport at an explicit or configured address.
 * lookupPerson wraps one civil-registry lookup and turns answers without a person into SoapError
 * exceptions.
 */
#include "PersonInfoService.h"
#include "InvokableRegistry.h"
#include "ServiceSettings.h"
#include "SoapError.h"

namespace zvk::services {

using soap::ElementReader;
using soap::EnvelopeWriter;
using soap::SoapError;
using soap::XmlNode;

const QUuid PersonInfoServiceSoap::IID(QStringLiteral("{C97B3435-D4A1-6C78-BE2B-70DD85A14A22}"));

// The name tables are indexed by the enum's value, so each enum's declaration order must match its
// table.
QString toXml(PersonDataSource v) { return QLatin1StringView(PersonDataSourceNames[int(v)]); }
QString toXml(DocumentStatus v) { return QLatin1StringView(DocumentStatusNames[int(v)]); }
QString toXml(ResponseStatus v) { return QLatin1StringView(ResponseStatusNames[int(v)]); }

// The trimmed text is compared exactly against each name; unknown text gives nullopt instead of
// throwing.
std::optional<PersonDataSource> personDataSourceFromXml(QStringView text)
{
    const QStringView t = text.trimmed();
    for (int i = 0; i < int(std::size(PersonDataSourceNames)); ++i)
        if (t == QLatin1StringView(PersonDataSourceNames[i]))
            return PersonDataSource(i);
    return std::nullopt;
}

namespace {

// A null QString leaves the element out entirely, while an empty non-null string writes an empty
// element.
void optText(EnvelopeWriter &w, const char *name, const QString &v)
{
    if (!v.isNull())
        w.writeText(QLatin1StringView(name), v);
}

// Unlike texts, missing dates and integers are written as nil elements instead of being left out.
void nilDate(EnvelopeWriter &w, const char *name, const std::optional<XsDateTime> &v)
{
    if (v)
        w.writeDateTime(QLatin1StringView(name), *v);
    else
        w.writeNil(QLatin1StringView(name));
}

void nilInteger(EnvelopeWriter &w, const char *name, const std::optional<qint64> &v)
{
    if (v)
        w.writeInteger(QLatin1StringView(name), *v);
    else
        w.writeNil(QLatin1StringView(name));
}

// A missing text element reads back as a null QString, so writing the read value leaves the
// element out again.
QString text(const ElementReader &r, const char *name)
{
    return r.optionalText(QString::fromLatin1(name)).value_or(QString());
}

std::optional<XsDateTime> date(const ElementReader &r, const char *name)
{
    return r.optionalDateTime(QString::fromLatin1(name));
}

// These limits span the full qint64 range, so the reader checks only that a value fits in 64 bits.
constexpr qint64 LongMin = std::numeric_limits<qint64>::min(), LongMax = std::numeric_limits<qint64>::max();

} // namespace

// ---- PersonInfoZVK ----------------------------------------------------------------------

void PersonInfoZVK::write(EnvelopeWriter &w, const QString &element) const
{
    // Text fields go through optText, and optional dates and integers through nilDate and
    // nilInteger, so absent values are either omitted or written as nil, depending on their kind.
    w.startElement(element);
    nilDate(w, "BirthDate", BirthDate);
    optText(w, "BirthPlace", BirthPlace);
    optText(w, "Citizenship", Citizenship);
    optText(w, "CitizenshipCode", CitizenshipCode);
    w.writeInteger(QStringLiteral("DocumentID"), DocumentID);
    // An unset status is written as nil, and a set one by its name.
    if (DocumentStatusEnum)
        w.writeText(QStringLiteral("DocumentStatusEnum"), toXml(*DocumentStatusEnum));
    else
        w.writeNil(QStringLiteral("DocumentStatusEnum"));
    optText(w, "DocumentStatusStr", DocumentStatusStr);
    optText(w, "DoubleCitizenship", DoubleCitizenship);
    optText(w, "DoubleCitizenshipCode", DoubleCitizenshipCode);
    optText(w, "FaLivingPlace", FaLivingPlace);
    optText(w, "FirstName", FirstName);
    // Gender is widened from qint16 so that it can go through nilInteger.
    nilInteger(w, "Gender", Gender ? std::optional<qint64>(*Gender) : std::nullopt);
    nilDate(w, "IdCardIssueDate", IdCardIssueDate);
    optText(w, "IdCardIssuer", IdCardIssuer);
    optText(w, "IdCardNumber", IdCardNumber);
    optText(w, "IdCardSerial", IdCardSerial);
    nilDate(w, "IdCardValidDate", IdCardValidDate);
    w.writeBoolean(QStringLiteral("IsDocumentLost"), IsDocumentLost);
    w.writeBoolean(QStringLiteral("IsIdCard"), IsIdCard);
    w.writeBoolean(QStringLiteral("IsPersonDead"), IsPersonDead);
    optText(w, "LastName", LastName);
    optText(w, "LivingPlace", LivingPlace);
    nilInteger(w, "LivingPlaceID", LivingPlaceID);
    nilDate(w, "LivingPlaceRegDate", LivingPlaceRegDate);
    nilDate(w, "LivingPlaceRegEndDate", LivingPlaceRegEndDate);
    optText(w, "MiddleName", MiddleName);
    nilDate(w, "PaspIssueDate", PaspIssueDate);
    optText(w, "PaspIssuer", PaspIssuer);
    optText(w, "PaspNumber", PaspNumber);
    nilDate(w, "PaspValidDate", PaspValidDate);
    w.writeInteger(QStringLiteral("PersonID"), PersonID);
    // When Photos is unset, no element is written. An empty list gives an empty Photos element,
    // and each photo becomes one base64Binary child.
    if (Photos) {
        w.startElement(QStringLiteral("Photos"));
        for (const QByteArray &p : *Photos)
            w.writeBase64(QStringLiteral("base64Binary"), p);
        w.endElement();
    }
    optText(w, "PrivateNumber", PrivateNumber);
    nilInteger(w, "RegionID", RegionID);
    optText(w, "RegionStr", RegionStr);
    nilDate(w, "RejectedDate", RejectedDate);
    // ResponseCode is required and is always written by name.
    w.writeText(QStringLiteral("ResponseCode"), toXml(ResponseCode));
    optText(w, "ResponseID", ResponseID);
    w.endElement();
}

PersonInfoZVK PersonInfoZVK::read(const XmlNode &node, const QString &ns)
{
    const ElementReader r(node, ns, QStringLiteral("PersonInfoZVK"));
    PersonInfoZVK p;
    p.BirthDate = date(r, "BirthDate");
    p.BirthPlace = text(r, "BirthPlace");
    p.Citizenship = text(r, "Citizenship");
    p.CitizenshipCode = text(r, "CitizenshipCode");
    // Required elements go through the reader's required calls, while optional ones leave their
    // members empty when absent.
    p.DocumentID = r.requiredInteger(u"DocumentID", LongMin, LongMax);
    if (const auto s = r.optionalEnum(u"DocumentStatusEnum", DocumentStatusNames))
        p.DocumentStatusEnum = DocumentStatus(*s);
    p.DocumentStatusStr = text(r, "DocumentStatusStr");
    p.DoubleCitizenship = text(r, "DoubleCitizenship");
    p.DoubleCitizenshipCode = text(r, "DoubleCitizenshipCode");
    p.FaLivingPlace = text(r, "FaLivingPlace");
    p.FirstName = text(r, "FirstName");
    // The range passed equals the qint16 range, so the narrowing cast cannot wrap for any value
    // the reader accepts.
    if (const auto g = r.optionalInteger(u"Gender", -32768, 32767))
        p.Gender = qint16(*g);
    p.IdCardIssueDate = date(r, "IdCardIssueDate");
    p.IdCardIssuer = text(r, "IdCardIssuer");
    p.IdCardNumber = text(r, "IdCardNumber");
    p.IdCardSerial = text(r, "IdCardSerial");
    p.IdCardValidDate = date(r, "IdCardValidDate");
    p.IsDocumentLost = r.requiredBoolean(u"IsDocumentLost");
    p.IsIdCard = r.requiredBoolean(u"IsIdCard");
    p.IsPersonDead = r.requiredBoolean(u"IsPersonDead");
    p.LastName = text(r, "LastName");
    p.LivingPlace = text(r, "LivingPlace");
    p.LivingPlaceID = r.optionalInteger(u"LivingPlaceID", LongMin, LongMax);
    p.LivingPlaceRegDate = date(r, "LivingPlaceRegDate");
    p.LivingPlaceRegEndDate = date(r, "LivingPlaceRegEndDate");
    p.MiddleName = text(r, "MiddleName");
    p.PaspIssueDate = date(r, "PaspIssueDate");
    p.PaspIssuer = text(r, "PaspIssuer");
    p.PaspNumber = text(r, "PaspNumber");
    p.PaspValidDate = date(r, "PaspValidDate");
    p.PersonID = r.requiredInteger(u"PersonID", LongMin, LongMax);
    // A nil Photos element is treated like a missing one and leaves Photos unset. Each child's
    // text is parsed as base64, and a child that does not parse is reported through badValue under
    // the Photos name.
    if (const XmlNode *photos = r.find(u"Photos"); photos && !photos->isNil()) {
        ArrayOfBase64Binary list;
        for (const XmlNode &item : photos->children) {
            auto bytes = soap::parseBase64(item.text);
            if (!bytes)
                r.badValue(u"Photos", QStringLiteral("(not base64)"));
            list.append(*bytes);
        }
        p.Photos = list;
    }
    p.PrivateNumber = text(r, "PrivateNumber");
    p.RegionID = r.optionalInteger(u"RegionID", LongMin, LongMax);
    p.RegionStr = text(r, "RegionStr");
    p.RejectedDate = date(r, "RejectedDate");
    // The required enum's index into ResponseStatusNames becomes the ResponseStatus value.
    p.ResponseCode = ResponseStatus(r.requiredEnum(u"ResponseCode", ResponseStatusNames));
    p.ResponseID = text(r, "ResponseID");
    return p;
}

// ---- ResultEntity -----------------------------------------------------------------------

void ResultEntity::write(EnvelopeWriter &w, const QString &element) const
{
    w.startElement(element);
    // PersonInfoDate and DataSource are always written. PersonInformacia is written only when
    // present, with no nil element otherwise.
    w.writeDateTime(QStringLiteral("PersonInfoDate"), PersonInfoDate);
    w.writeText(QStringLiteral("DataSource"), toXml(DataSource));
    if (PersonInformacia)
        PersonInformacia->write(w, QStringLiteral("PersonInformacia"));
    optText(w, "Shedegi", Shedegi);
    w.endElement();
}

ResultEntity ResultEntity::read(const XmlNode &node, const QString &ns)
{
    const ElementReader r(node, ns, QStringLiteral("ResultEntity"));
    ResultEntity e;
    e.PersonInfoDate = r.requiredDateTime(u"PersonInfoDate");
    e.DataSource = PersonDataSource(r.requiredEnum(u"DataSource", PersonDataSourceNames));
    // A nil PersonInformacia counts as missing, and the nested read uses the same namespace.
    if (const XmlNode *p = r.find(u"PersonInformacia"); p && !p->isNil())
        e.PersonInformacia = PersonInfoZVK::read(*p, ns);
    e.Shedegi = text(r, "Shedegi");
    return e;
}

// ---- registration and proxy -------------------------------------------------------------

void registerPersonInfoService(const QString &ns)
{
    // The interface is registered under the given namespace. The SOAP action template is that
    // namespace followed by an %operationName% placeholder.
    auto &reg = soap::InvokableRegistry::instance();
    soap::InterfaceInfo info;
    info.name = QLatin1StringView(PersonInfoServiceSoap::InterfaceName);
    info.iid = PersonInfoServiceSoap::IID;
    info.ns = ns;
    info.encoding = QStringLiteral("utf-8");
    info.soapActionTemplate = ns + QStringLiteral("%operationName%");
    info.options = int(soap::InvokeOption::Document) | int(soap::InvokeOption::Soap12);
    info.operations = {QStringLiteral("GetPersonInfoDataUsingPrivateNumber"), QStringLiteral("GetEventsInfoXML")};
    reg.registerInterface(info);
    // Each type is registered with the same local and XML name in this namespace.
    for (const char *type : {"PersonDataSource", "ResultEntity", "DocumentStatus", "ResponseStatus",
                             "ArrayOfBase64Binary", "PersonInfoZVK"})
        reg.registerType({QLatin1StringView(type), ns, QLatin1StringView(type)});
}

namespace {

class PersonInfoServiceSoapProxy final : public PersonInfoServiceSoap {
public:
    // The proxy shares ownership of the transport. It holds its own copy of the interface info, so
    // a later re-registration does not change an existing proxy.
    PersonInfoServiceSoapProxy(std::shared_ptr<soap::HttpRio> rio, soap::InterfaceInfo info)
        : m_rio(std::move(rio)), m_info(std::move(info)) {}

    std::unique_ptr<ResultEntity> GetPersonInfoDataUsingPrivateNumber(const QString &piradiNomeri, int timeOut,
                                                                      PersonDataSource monacemebisCkaro, bool phototi,
                                                                      const QString &userName) override
    {
        const QString op = QStringLiteral("GetPersonInfoDataUsingPrivateNumber");
        EnvelopeWriter w;
        // The parameters are written as child elements of the operation element, in the order
        // below.
        w.beginPayload(op, m_info.ns);
        w.writeText(QStringLiteral("piradiNomeri"), piradiNomeri);
        w.writeInteger(QStringLiteral("timeOut"), timeOut);
        w.writeText(QStringLiteral("monacemebisCkaro"), toXml(monacemebisCkaro));
        w.writeBoolean(QStringLiteral("phototi"), phototi);
        w.writeText(QStringLiteral("userName"), userName);
        const XmlNode payload = m_rio->invoke(m_info.soapAction(op), w.finish());
        // A missing result element is an error for this operation, whereas GetEventsInfoXML
        // answers an empty byte array in that case.
        const XmlNode *result = soap::operationResult(payload, op, m_info.ns);
        if (!result)
            throw SoapError(SoapError::Kind::NoResult, QStringLiteral("The person information service returned no result"));
        return std::make_unique<ResultEntity>(ResultEntity::read(*result, m_info.ns));
    }

    QByteArray GetEventsInfoXML(qint16 status, qint64 condition, const XsDateTime &startDate,
                                const XsDateTime &endDate, const QString &userName) override
    {
        const QString op = QStringLiteral("GetEventsInfoXML");
        EnvelopeWriter w;
        w.beginPayload(op, m_info.ns);
        w.writeInteger(QStringLiteral("status"), status);
        w.writeInteger(QStringLiteral("condition"), condition);
        w.writeDateTime(QStringLiteral("startDate"), startDate);
        w.writeDateTime(QStringLiteral("endDate"), endDate);
        w.writeText(QStringLiteral("userName"), userName);
        const XmlNode payload = m_rio->invoke(m_info.soapAction(op), w.finish());
        const XmlNode *result = soap::operationResult(payload, op, m_info.ns);
        if (!result)
            return QByteArray();
        // The result text is base64, and the decoded bytes are returned; text that does not decode
        // raises a Malformed SoapError.
        auto bytes = soap::parseBase64(result->text);
        if (!bytes)
            throw SoapError(SoapError::Kind::Malformed,
                            QStringLiteral("Malformed answer from the service: GetEventsInfoXMLResult is not base64"));
        return *bytes;
    }

private:
    std::shared_ptr<soap::HttpRio> m_rio;
    soap::InterfaceInfo m_info;
};

} // namespace

std::unique_ptr<PersonInfoServiceSoap> GetPersonInfoServiceSoap(bool UseWSDL, const QString &Addr,
                                                                std::shared_ptr<soap::HttpRio> HTTPRIO)
{
    // The settings are read once per call and used for the namespace, the address and the timeout.
    const ServiceSettings settings = ServiceSettings::current();
    auto &reg = soap::InvokableRegistry::instance();
    auto info = reg.interfaceInfo(QLatin1StringView(PersonInfoServiceSoap::InterfaceName));
    // The interface is registered when it has never been registered or when the configured
    // namespace has changed since.
    if (!info || info->ns != settings.serviceNamespace) {
        registerPersonInfoService(settings.serviceNamespace);
        info = reg.interfaceInfo(QLatin1StringView(PersonInfoServiceSoap::InterfaceName));
    }
    // An empty Addr takes the configured address, which itself depends on UseWSDL.
    const QUrl addr = Addr.isEmpty() ? settings.personServiceAddress(UseWSDL) : QUrl(Addr);
    // Only a transport created here gets the configured timeout; a transport passed in keeps its
    // own.
    if (!HTTPRIO) {
        HTTPRIO = std::make_shared<soap::HttpRio>();
        HTTPRIO->setTimeout(settings.timeoutMs);
    }
    // WSDL mode picks the service and port by name from the description; otherwise the address is
    // used directly as the endpoint.
    if (UseWSDL) {
        HTTPRIO->setWsdlLocation(addr);
        HTTPRIO->setService(QStringLiteral("PersonInfoService"));
        HTTPRIO->setPort(QStringLiteral("PersonInfoServiceSoap12"));
    } else {
        HTTPRIO->setUrl(addr);
    }
    return std::make_unique<PersonInfoServiceSoapProxy>(std::move(HTTPRIO), *info);
}

PersonInfoZVK lookupPerson(const QString &privateNumber)
{
    // The trimmed number is used both in the request and in every error message.
    const QString pid = privateNumber.trimmed();
    // Each lookup creates a new client and transport on the configured direct endpoint, without a
    // WSDL.
    const auto client = GetPersonInfoServiceSoap(false, QString(), nullptr);
    // Photos are not requested, and the user name comes from the settings.
    const auto result = client->GetPersonInfoDataUsingPrivateNumber(
        pid, 10000, PersonDataSource::Cra, false, ServiceSettings::current().personServiceUser);
    // A record whose code says that no person was read carries no data: an error of the
    // registry, a number it cannot read, a number it does not know.
    const auto noPerson = [](ResponseStatus code) {
        return code == ResponseStatus::UNEXPETC_ERROR || code == ResponseStatus::PRIVATE_NUMBER_FORMAT_ERROR
               || code == ResponseStatus::PRIVATE_NUMBER_NOT_FOUND;
    };
    if (!result->PersonInformacia || noPerson(result->PersonInformacia->ResponseCode)) {
        // "Not found" covers both a missing PersonInformacia and the PRIVATE_NUMBER_NOT_FOUND
        // code. The other two codes give the "could not look up" message with the code's name. For
        // example, " 01 " with no PersonInformacia gives "The civil registry has no person with
        // private number 01".
        const bool notFound = !result->PersonInformacia
                              || result->PersonInformacia->ResponseCode == ResponseStatus::PRIVATE_NUMBER_NOT_FOUND;
        QString msg = notFound ? QStringLiteral("The civil registry has no person with private number %1").arg(pid)
                               : QStringLiteral("The civil registry could not look up private number %1: %2")
                                     .arg(pid, toXml(result->PersonInformacia->ResponseCode));
        // A non-empty Shedegi is appended in parentheses.
        if (!result->Shedegi.isEmpty())
            msg += QStringLiteral(" (%1)").arg(result->Shedegi);
        throw SoapError(SoapError::Kind::NoResult, msg);
    }
    // The person is moved out of the result, which is destroyed on return.
    return std::move(*result->PersonInformacia);
}

} // namespace zvk::services
