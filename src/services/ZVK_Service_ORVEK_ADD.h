#pragma once
// Client of the agency's family extract service: a family's extract as a finished PDF.
// SOAP 1.2, document/literal wrapped, in the same service namespace as the person service.
//
// Optional elements follow one rule: each optional property has a `_Specified` flag that its
// setter sets; an element is written only when its flag is set, and reading sets the flag
// when the element is present.  StatusCode is always written and read.

#include "HttpRio.h"
#include "SoapEnvelope.h"

#include <QByteArray>
#include <QString>
#include <QUuid>
#include <memory>
#include <optional>

namespace zvk::services {

/// Open extension data the service may attach to an answer; never read.
class ExtensionDataObject {
public:
    void write(soap::EnvelopeWriter &w, const QString &element) const;
};

class ResultStatus {
public:
    const ExtensionDataObject *ExtensionData() const { return m_extensionData ? &*m_extensionData : nullptr; }
    void setExtensionData(const ExtensionDataObject &v) { m_extensionData = v; m_extensionDataSpecified = true; }
    bool ExtensionData_Specified() const { return m_extensionDataSpecified; }

    int StatusCode() const { return m_statusCode; }
    void setStatusCode(int v) { m_statusCode = v; }

    QString StatusDescription() const { return m_statusDescription; }
    void setStatusDescription(const QString &v) { m_statusDescription = v; m_statusDescriptionSpecified = true; }
    bool StatusDescription_Specified() const { return m_statusDescriptionSpecified; }

    void write(soap::EnvelopeWriter &w, const QString &element) const;
    static ResultStatus read(const soap::XmlNode &node, const QString &ns);

private:
    std::optional<ExtensionDataObject> m_extensionData;
    bool m_extensionDataSpecified = false;
    int m_statusCode = 0;
    QString m_statusDescription;
    bool m_statusDescriptionSpecified = false;
};

class GetExtractResultEntity {
public:
    const ExtensionDataObject *ExtensionData() const { return m_extensionData ? &*m_extensionData : nullptr; }
    void setExtensionData(const ExtensionDataObject &v) { m_extensionData = v; m_extensionDataSpecified = true; }
    bool ExtensionData_Specified() const { return m_extensionDataSpecified; }

    /// The service's status of the request; nullptr when the answer had none.
    const zvk::services::ResultStatus *ResultStatus() const { return m_resultStatus ? &*m_resultStatus : nullptr; }
    void setResultStatus(const zvk::services::ResultStatus &v) { m_resultStatus = v; m_resultStatusSpecified = true; }
    bool ResultStatus_Specified() const { return m_resultStatusSpecified; }

    /// The complete bytes of the PDF document.
    QByteArray Extract() const { return m_extract; }
    void setExtract(const QByteArray &v) { m_extract = v; m_extractSpecified = true; }
    bool Extract_Specified() const { return m_extractSpecified; }

    void write(soap::EnvelopeWriter &w, const QString &element) const;
    static GetExtractResultEntity read(const soap::XmlNode &node, const QString &ns);

private:
    std::optional<ExtensionDataObject> m_extensionData;
    bool m_extensionDataSpecified = false;
    std::optional<zvk::services::ResultStatus> m_resultStatus;
    bool m_resultStatusSpecified = false;
    QByteArray m_extract;
    bool m_extractSpecified = false;
};

class ZVK_Service_ORVEK_ADDSoap {
public:
    static const QUuid IID; ///< {274C5C74-D731-4BD1-AC74-9095A1035F13}
    static constexpr char InterfaceName[] = "ZVK_Service_ORVEK_ADDSoap";

    virtual ~ZVK_Service_ORVEK_ADDSoap() = default;

    virtual QString HelloWorld() = 0;
    /// The extract of the family `privateNumber` (the FID as typed).  The answer always
    /// carries Extract: an answer without one (or with an empty one) throws
    /// SoapError(NoResult) with the service's status, so that no empty file is written.
    virtual std::unique_ptr<GetExtractResultEntity> GetExtract(const QString &privateNumber, const QString &userName,
                                                               const QString &password, const QString &orvekUser) = 0;
};

/// Registers the interface and its three types in the invokable registry under `ns`.
void registerZVK_Service_ORVEK_ADD(const QString &ns);

/// A proxy.  An empty `Addr` becomes the default address of the settings (the service
/// description when `UseWSDL`, else the service endpoint); a non-empty one is used
/// unchanged.  Without a transport a new one is made with the settings' time-out; the
/// proxy keeps it alive.  Through the description it binds service "ZVK_Service_ORVEK_ADD",
/// port "ZVK_Service_ORVEK_ADDSoap12".
std::unique_ptr<ZVK_Service_ORVEK_ADDSoap> GetZVK_Service_ORVEK_ADDSoap(bool UseWSDL = false,
                                                                        const QString &Addr = QString(),
                                                                        std::shared_ptr<soap::HttpRio> HTTPRIO = nullptr);

/// The call of the family information window: the default endpoint, the configured service
/// account and the session user's name.  Returns the PDF bytes.  Throws SoapError on any
/// failure, also when no service password is configured or the answer has no extract.
QByteArray fetchFamilyExtract(const QString &fid, const QString &orvekUser);

/// Writes `bytes` to `path`, replacing an existing file, all or nothing: on failure no file
/// (or the previous one) remains.  Throws std::runtime_error with the reason.
void writeExtractFile(const QString &path, const QByteArray &bytes);

} // namespace zvk::services
