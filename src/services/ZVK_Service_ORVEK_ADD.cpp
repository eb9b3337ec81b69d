/*
 * Client of the extract service. Registration puts its interface and three types into the
 * invokable registry. The factory re-registers when needed, points a transport at the address and
 * wraps it in a proxy, which builds SOAP payloads with EnvelopeWriter and reads the answers into
 * GetExtractResultEntity and ResultStatus. fetchFamilyExtract checks the password, makes a proxy
 * and returns the extract bytes, which writeExtractFile saves whole or not at all. Failures
 * surface as SoapError, except file errors, which are std::runtime_error.
 */
#include "ZVK_Service_ORVEK_ADD.h"
#include "InvokableRegistry.h"
#include "ServiceSettings.h"
#include "SoapError.h"

#include <QDir>
#include <QSaveFile>
#include <stdexcept>

namespace zvk::services {

using soap::ElementReader;
using soap::EnvelopeWriter;
using soap::SoapError;
using soap::XmlNode;

const QUuid ZVK_Service_ORVEK_ADDSoap::IID(QStringLiteral("{274C5C74-D731-4BD1-AC74-9095A1035F13}"));

// Carries no content: it is written as an empty element and read only as present or absent.
void ExtensionDataObject::write(EnvelopeWriter &w, const QString &element) const
{
    w.startElement(element);
    w.endElement();
}

// Optional children appear only when their Specified flag is set. StatusCode is always written,
// between ExtensionData and StatusDescription.
void ResultStatus::write(EnvelopeWriter &w, const QString &element) const
{
    w.startElement(element);
    if (m_extensionDataSpecified)
        ExtensionDataObject().write(w, QStringLiteral("ExtensionData"));
    w.writeInteger(QStringLiteral("StatusCode"), m_statusCode);
    if (m_statusDescriptionSpecified)
        w.writeText(QStringLiteral("StatusDescription"), m_statusDescription);
    w.endElement();
}

ResultStatus ResultStatus::read(const XmlNode &node, const QString &ns)
{
    const ElementReader r(node, ns, QStringLiteral("ResultStatus"));
    ResultStatus s;
    if (r.has(u"ExtensionData"))
        s.setExtensionData(ExtensionDataObject());
    // The qint32 bounds passed to requiredInteger match the int the value is cast to.
    s.setStatusCode(int(r.requiredInteger(u"StatusCode", std::numeric_limits<qint32>::min(),
                                          std::numeric_limits<qint32>::max())));
    if (const auto d = r.optionalText(u"StatusDescription"))
        s.setStatusDescription(*d);
    return s;
}

void GetExtractResultEntity::write(EnvelopeWriter &w, const QString &element) const
{
    w.startElement(element);
    if (m_extensionDataSpecified)
        ExtensionDataObject().write(w, QStringLiteral("ExtensionData"));
    // Skipped unless the flag is set and a status object exists.
    if (m_resultStatusSpecified && m_resultStatus)
        m_resultStatus->write(w, QStringLiteral("ResultStatus"));
    if (m_extractSpecified)
        w.writeBase64(QStringLiteral("Extract"), m_extract);
    w.endElement();
}

GetExtractResultEntity GetExtractResultEntity::read(const XmlNode &node, const QString &ns)
{
    const ElementReader r(node, ns, QStringLiteral("GetExtractResultEntity"));
    GetExtractResultEntity e;
    if (r.has(u"ExtensionData"))
        e.setExtensionData(ExtensionDataObject());
    // An absent or xsi:nil ResultStatus leaves the entity without one, so ResultStatus() later
    // yields null.
    if (const XmlNode *s = r.find(u"ResultStatus"); s && !s->isNil())
        e.setResultStatus(zvk::services::ResultStatus::read(*s, ns));
    if (auto bytes = r.optionalBase64(u"Extract"))
        e.setExtract(*bytes);
    return e;
}

void registerZVK_Service_ORVEK_ADD(const QString &ns)
{
    auto &reg = soap::InvokableRegistry::instance();
    soap::InterfaceInfo info;
    info.name = QLatin1StringView(ZVK_Service_ORVEK_ADDSoap::InterfaceName);
    info.iid = ZVK_Service_ORVEK_ADDSoap::IID;
    info.ns = ns;
    info.encoding = QStringLiteral("utf-8");
    info.soapActionTemplate = ns + QStringLiteral("%operationName%");
    info.options = int(soap::InvokeOption::Document) | int(soap::InvokeOption::Soap12);
    info.operations = {QStringLiteral("HelloWorld"), QStringLiteral("GetExtract")};
    reg.registerInterface(info);
    for (const char *type : {"ExtensionDataObject", "GetExtractResultEntity", "ResultStatus"})
        reg.registerType({QLatin1StringView(type), ns, QLatin1StringView(type)});
}

namespace {

// Holds the transport, which may be shared with whoever supplied it, and its own copy of the
// interface info, so a later re-registration leaves an existing proxy unchanged.
class ZVK_Service_ORVEK_ADDSoapProxy final : public ZVK_Service_ORVEK_ADDSoap {
public:
    ZVK_Service_ORVEK_ADDSoapProxy(std::shared_ptr<soap::HttpRio> rio, soap::InterfaceInfo info)
        : m_rio(std::move(rio)), m_info(std::move(info)) {}

    QString HelloWorld() override
    {
        const QString op = QStringLiteral("HelloWorld");
        EnvelopeWriter w;
        w.beginPayload(op, m_info.ns);
        const XmlNode payload = m_rio->invoke(m_info.soapAction(op), w.finish());
        const XmlNode *result = soap::operationResult(payload, op, m_info.ns);
        // A missing result element gives a null string rather than an error.
        return result ? result->text : QString();
    }

    std::unique_ptr<GetExtractResultEntity> GetExtract(const QString &privateNumber, const QString &userName,
                                                       const QString &password, const QString &orvekUser) override
    {
        const QString op = QStringLiteral("GetExtract");
        EnvelopeWriter w;
        w.beginPayload(op, m_info.ns);
        // The four parameters are written as text children in the order of the signature.
        w.writeText(QStringLiteral("privateNumber"), privateNumber);
        w.writeText(QStringLiteral("userName"), userName);
        w.writeText(QStringLiteral("password"), password);
        w.writeText(QStringLiteral("orvekUser"), orvekUser);
        const XmlNode payload = m_rio->invoke(m_info.soapAction(op), w.finish());
        const XmlNode *result = soap::operationResult(payload, op, m_info.ns);
        if (!result)
            throw SoapError(SoapError::Kind::NoResult,
                            QStringLiteral("The extract service returned no answer for FID %1").arg(privateNumber));
        auto entity = std::make_unique<GetExtractResultEntity>(GetExtractResultEntity::read(*result, m_info.ns));
        if (!entity->Extract_Specified() || entity->Extract().isEmpty()) {
            // Writing an empty "PDF" and opening it would look like success; say what happened.
            QString msg = QStringLiteral("The extract service returned no extract for FID %1").arg(privateNumber);
            // Example: status 3 with description "x" gives "...for FID 123 (status 3: x)". Without
            // a status element, the message ends at the FID.
            if (const auto *s = entity->ResultStatus()) {
                msg += QStringLiteral(" (status %1").arg(s->StatusCode());
                if (!s->StatusDescription().isEmpty())
                    msg += QStringLiteral(": ") + s->StatusDescription();
                msg += u')';
            }
            throw SoapError(SoapError::Kind::NoResult, msg);
        }
        return entity;
    }

private:
    std::shared_ptr<soap::HttpRio> m_rio;
    soap::InterfaceInfo m_info;
};

} // namespace

std::unique_ptr<ZVK_Service_ORVEK_ADDSoap> GetZVK_Service_ORVEK_ADDSoap(bool UseWSDL, const QString &Addr,
                                                                        std::shared_ptr<soap::HttpRio> HTTPRIO)
{
    const ServiceSettings settings = ServiceSettings::current();
    auto &reg = soap::InvokableRegistry::instance();
    auto info = reg.interfaceInfo(QLatin1StringView(ZVK_Service_ORVEK_ADDSoap::InterfaceName));
    // Registers again when the interface is missing or was registered under a namespace other than
    // the current settings', for example after setCurrent() changed it.
    if (!info || info->ns != settings.serviceNamespace) {
        registerZVK_Service_ORVEK_ADD(settings.serviceNamespace);
        info = reg.interfaceInfo(QLatin1StringView(ZVK_Service_ORVEK_ADDSoap::InterfaceName));
    }
    // An explicit Addr is used as given: as the description location when UseWSDL, and as the
    // service URL otherwise.
    const QUrl addr = Addr.isEmpty() ? settings.extractServiceAddress(UseWSDL) : QUrl(Addr);
    // A transport supplied by the caller keeps its own time-out; only a new one gets the settings'
    // value.
    if (!HTTPRIO) {
        HTTPRIO = std::make_shared<soap::HttpRio>();
        HTTPRIO->setTimeout(settings.timeoutMs);
    }
    if (UseWSDL) {
        HTTPRIO->setWsdlLocation(addr);
        HTTPRIO->setService(QStringLiteral("ZVK_Service_ORVEK_ADD"));
        HTTPRIO->setPort(QStringLiteral("ZVK_Service_ORVEK_ADDSoap12"));
    } else {
        HTTPRIO->setUrl(addr);
    }
    return std::make_unique<ZVK_Service_ORVEK_ADDSoapProxy>(std::move(HTTPRIO), *info);
}

QByteArray fetchFamilyExtract(const QString &fid, const QString &orvekUser)
{
    const ServiceSettings settings = ServiceSettings::current();
    // Checked before any request is made. The note about an ignored file password takes precedence
    // over the generic message.
    if (settings.extractServicePassword.isEmpty())
        throw SoapError(SoapError::Kind::Settings,
                        !settings.extractPasswordNote.isEmpty()
                            ? settings.extractPasswordNote
                            : QStringLiteral("The extract service password is not configured "
                                             "(EXTRACT_SERVICE_PASSWORD or ZVK_EXTRACT_SERVICE_PASSWORD)"));
    // Each call builds a fresh proxy and transport on the default extract address.
    const auto proxy = GetZVK_Service_ORVEK_ADDSoap(false, QString(), nullptr);
    // The FID travels as privateNumber, and the settings' account travels as userName and
    // password.
    const auto answer = proxy->GetExtract(fid, settings.extractServiceUser, settings.extractServicePassword, orvekUser);
    // Never empty here, because GetExtract throws when the extract is absent or empty.
    return answer->Extract();
}

void writeExtractFile(const QString &path, const QByteArray &bytes)
{
    // QSaveFile replaces path only on commit(), so a failed write leaves any existing file
    // untouched, and an uncommitted file is discarded with f.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw std::runtime_error(QStringLiteral("Cannot create %1: %2")
                                     .arg(QDir::toNativeSeparators(path), f.errorString()).toStdString());
    // A short write is caught before commit(). These failures are std::runtime_error, not
    // SoapError.
    if (f.write(bytes) != bytes.size() || !f.commit())
        throw std::runtime_error(QStringLiteral("Cannot write %1: %2")
                                     .arg(QDir::toNativeSeparators(path), f.errorString()).toStdString());
}

} // namespace zvk::services
