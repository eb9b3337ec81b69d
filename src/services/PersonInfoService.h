#pragma once
// Client of the civil registry's person information service: given a private number, the
// registry's record of that person.  SOAP 1.2, document/literal wrapped, in the service
// namespace of the settings (ServiceSettings::serviceNamespace).
//
// Value conventions of the record types:
//  - optional texts: a null QString when the element was absent (reads as empty text);
//    an element is written only when its text is not null;
//  - nillable values: std::nullopt when the element was absent or xsi:nil; written as
//    xsi:nil when unset;
//  - date-times keep their literal date and time (XsDateTime): date() is the date as the
//    registry wrote it, whatever the workstation's time zone.

#include "HttpRio.h"
#include "SoapEnvelope.h"
#include "SoapValues.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>
#include <memory>
#include <optional>

namespace zvk::services {

using soap::XsDateTime;

// ---- enumerations (XML values are the member names, letter for letter) ------------------

enum class PersonDataSource { Cra, LocalDB };
enum class DocumentStatus { Rejected, Active };
enum class ResponseStatus {
    UNEXPETC_ERROR,
    ID_CARD_FORMAT_ERROR,
    ID_CARD_PARAMETERS_ERROR,
    PRIVATE_NUMBER_FORMAT_ERROR,
    OK,
    PRIVATE_NUMBER_NOT_FOUND,
    ID_CARD_SERIAL_NOT_MATCHED,
    ID_CARD_NUMBER_NOT_MATCHED,
    ID_CARD_NOT_FOUND,
    PERSON_INFO_IS_CLOSED
};

inline constexpr const char *PersonDataSourceNames[] = {"Cra", "LocalDB"};
inline constexpr const char *DocumentStatusNames[] = {"Rejected", "Active"};
inline constexpr const char *ResponseStatusNames[] = {
    "UNEXPETC_ERROR", "ID_CARD_FORMAT_ERROR", "ID_CARD_PARAMETERS_ERROR", "PRIVATE_NUMBER_FORMAT_ERROR", "OK",
    "PRIVATE_NUMBER_NOT_FOUND", "ID_CARD_SERIAL_NOT_MATCHED", "ID_CARD_NUMBER_NOT_MATCHED", "ID_CARD_NOT_FOUND",
    "PERSON_INFO_IS_CLOSED"};

QString toXml(PersonDataSource v);
QString toXml(DocumentStatus v);
QString toXml(ResponseStatus v);
std::optional<PersonDataSource> personDataSourceFromXml(QStringView text);

/// A sequence of byte arrays, each carried as base64Binary (the photos).
using ArrayOfBase64Binary = QList<QByteArray>;

// ---- remotable types --------------------------------------------------------------------

/// The registry's record of one person (XML type "PersonInfoZVK"); elements in this order.
struct PersonInfoZVK {
    std::optional<XsDateTime> BirthDate;          // nillable
    QString BirthPlace;                           // optional
    QString Citizenship;                          // optional
    QString CitizenshipCode;                      // optional
    qint64 DocumentID = 0;                        // required
    std::optional<DocumentStatus> DocumentStatusEnum; // nillable
    QString DocumentStatusStr;                    // optional
    QString DoubleCitizenship;                    // optional
    QString DoubleCitizenshipCode;                // optional
    QString FaLivingPlace;                        // optional
    QString FirstName;                            // optional
    std::optional<qint16> Gender;                 // nillable; 1 male, 2 female
    std::optional<XsDateTime> IdCardIssueDate;    // nillable
    QString IdCardIssuer;                         // optional
    QString IdCardNumber;                         // optional
    QString IdCardSerial;                         // optional
    std::optional<XsDateTime> IdCardValidDate;    // nillable
    bool IsDocumentLost = false;                  // required
    bool IsIdCard = false;                        // required
    bool IsPersonDead = false;                    // required
    QString LastName;                             // optional
    QString LivingPlace;                          // optional
    std::optional<qint64> LivingPlaceID;          // nillable
    std::optional<XsDateTime> LivingPlaceRegDate; // nillable
    std::optional<XsDateTime> LivingPlaceRegEndDate; // nillable
    QString MiddleName;                           // optional
    std::optional<XsDateTime> PaspIssueDate;      // nillable
    QString PaspIssuer;                           // optional
    QString PaspNumber;                           // optional
    std::optional<XsDateTime> PaspValidDate;      // nillable
    qint64 PersonID = 0;                          // required
    std::optional<ArrayOfBase64Binary> Photos;    // optional
    QString PrivateNumber;                        // optional
    std::optional<qint64> RegionID;               // nillable
    QString RegionStr;                            // optional
    std::optional<XsDateTime> RejectedDate;       // nillable
    ResponseStatus ResponseCode = ResponseStatus::UNEXPETC_ERROR; // required
    QString ResponseID;                           // optional

    /// Writes the record as element `element` (its children in the order above).
    void write(soap::EnvelopeWriter &w, const QString &element) const;
    /// Reads the record from `node`; throws SoapError(Malformed) on a missing required
    /// element or an unreadable value.
    static PersonInfoZVK read(const soap::XmlNode &node, const QString &ns);
};

/// The result of a lookup (XML type "ResultEntity"); it owns the record it holds.
struct ResultEntity {
    XsDateTime PersonInfoDate;                       // required
    PersonDataSource DataSource = PersonDataSource::Cra; // required
    std::optional<PersonInfoZVK> PersonInformacia;   // optional
    QString Shedegi;                                 // optional: the result message

    void write(soap::EnvelopeWriter &w, const QString &element) const;
    static ResultEntity read(const soap::XmlNode &node, const QString &ns);
};

// ---- the interface ----------------------------------------------------------------------

class PersonInfoServiceSoap {
public:
    static const QUuid IID; ///< {C97B3435-D4A1-6C78-BE2B-70DD85A14A22}
    static constexpr char InterfaceName[] = "PersonInfoServiceSoap";

    virtual ~PersonInfoServiceSoap() = default;

    /// The registry's record of the person with private number `piradiNomeri`.  `timeOut`
    /// is passed to the service; the client's own limit is the transport's time-out.
    virtual std::unique_ptr<ResultEntity> GetPersonInfoDataUsingPrivateNumber(
        const QString &piradiNomeri, int timeOut, PersonDataSource monacemebisCkaro, bool phototi,
        const QString &userName) = 0;
    virtual QByteArray GetEventsInfoXML(qint16 status, qint64 condition, const XsDateTime &startDate,
                                        const XsDateTime &endDate, const QString &userName) = 0;
};

/// Registers the interface and its types in the invokable registry under `ns` (UTF-8,
/// action = namespace followed by the operation name, document style, SOAP 1.2).
/// Called by the factory; registering again with another namespace replaces the entry.
void registerPersonInfoService(const QString &ns);

/// A ready client.  An empty `Addr` becomes the default endpoint of the settings (the
/// service description when `UseWSDL`, else the service itself).  Without a transport a
/// new one is made with the settings' time-out; the client keeps it alive.  Through the
/// description the proxy binds service "PersonInfoService", port "PersonInfoServiceSoap12".
std::unique_ptr<PersonInfoServiceSoap> GetPersonInfoServiceSoap(bool UseWSDL = false, const QString &Addr = QString(),
                                                                std::shared_ptr<soap::HttpRio> HTTPRIO = nullptr);

/// The look-up every window makes: a fresh client on the default endpoint, the trimmed
/// private number, timeOut 10000, data source Cra, no photos, the configured user name.
/// Returns the person.  A result without a person, or one the registry marks as
/// PRIVATE_NUMBER_NOT_FOUND, PRIVATE_NUMBER_FORMAT_ERROR or UNEXPETC_ERROR, throws
/// SoapError(NoResult): an unknown number or an error of the registry is a failed look-up,
/// never a person with empty fields.
PersonInfoZVK lookupPerson(const QString &privateNumber);

} // namespace zvk::services
