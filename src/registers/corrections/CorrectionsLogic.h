#pragma once
// The corrections registers and the rights groups without their windows: list queries, the
// look-ups of a declared family, the civil-registry check of a new private number, the
// validation of a request in its fixed order and the write statements (typed values always
// bound as parameters).

#include "ClientDataSet.h"

#include <QDate>
#include <QString>

#include <optional>

class QWidget;

namespace zvk::services { struct PersonInfoZVK; }

namespace zvk::corrections {

inline const QString kEmptyFid = QStringLiteral("000000000000");
inline const QString kEmptyPid = QStringLiteral("00000000000");
inline const QString kFidMask = QStringLiteral("999999999999;0;0");
inline const QString kPidMask = QStringLiteral("99999999999;1;0");

/// Messages (Unicode Georgian).
namespace msg {
inline const QString EnterFid = QStringLiteral("შეიყვანეთ ოჯახის საიდენტიფიკაციო ნომერი!");
inline const QString EnterPid = QStringLiteral("შეიყვანეთ პირადი ნომერი!");
inline const QString NotInRegistry = QStringLiteral("პიროვნება არ მოიძებნა სამოქალაქო რეესტრში!");
inline const QString InOtherFamily = QStringLiteral("პიროვნება მოიძებნა სხვა ოჯახში!");
inline const QString SearchError = QStringLiteral("შეცდომა ძებნის მოთხოვნისას!");
inline const QString PersonDead = QStringLiteral("პიროვნება გარდაცვლილია!");
/// A save without a chosen member of the declaration.
inline const QString ChooseMember = QStringLiteral("აირჩიეთ პიროვნების ნომერი დეკლარაციაში!");
/// A save before the registry confirmed the private number for the family, member and birth
/// date as typed.
inline const QString NotChecked = QStringLiteral("პირადი ნომერი სამოქალაქო რეესტრში არ არის შემოწმებული!");
} // namespace msg

// ---- shared ------------------------------------------------------------------------------

/// The declared family of a FID (one row per family).
inline const QString kCheckDeclSql = QStringLiteral("select * from vw_DEC_V1_AND_V2 where  (FID=:FID)");

/// Opens the declaration row of a FID on `ds` (kCheckDeclSql); false, and `ds` closed, when the
/// family has none.  Otherwise `ds` stays open on the row.
bool openDeclaration(ClientDataSet &ds, const QString &fid);
/// The FID check of the request editors (the same FID typed twice): true when the family has a
/// declaration (then MustReturn false and its REC_ID in `declRecId` when given); false without
/// a message otherwise.  A server error is shown in the error box over `owner` and refuses.
bool checkDeclaredFid(QWidget *owner, ClientDataSet &ds, const QString &fid, bool &mustReturn,
                      int *declRecId = nullptr);

/// A request list: every column of `table` with the writer's user name, entered between
/// :DATE_FROM and :DATE_TO, and of FID :FID when `withFid`.  No region condition.
QString correctionListSql(const QString &table, bool withFid);

/// FID and private-number texts as the masked inputs give them: empty, blank or all zeros
/// count as not entered.
bool isEmptyFid(const QString &fid);
bool isEmptyPid(const QString &pid);

// ---- personal data corrections -----------------------------------------------------------

inline const QString kCorrectPersonPrepareSql = QStringLiteral("select * from CORRECT_PERSON_LOG where REC_ID=:REC_ID");
inline const QString kDeclPersonSql =
    QStringLiteral("select * from vw_DEC_V1_AND_V2_PERSONS where (FID=:FID) and (ITEM_NO=:ITEM_NO)");
inline const QString kOtherHolderSql =
    QStringLiteral("select COUNT(*) as CNT from vw_DEC_V1_AND_V2_PERSONS (NOLOCK) where(PID=:PID) and not "
                   "((FID=:FID) and (ITEM_NO=:ITEM_NO))");
inline const QString kAuthorisePersonSql = QStringLiteral("exec PR_AUTORIZE_CORRECT_PERSON :REC_ID");

struct PersonData {
    QString pid;
    QString firstName;
    QString lastName;
    int sex = -1;       ///< 1 male, 0 female, -1 none
    QDate birthDate;
};

struct PersonCorrection {
    int declRecId = 0;
    QString fid;
    int itemNo = 0;     ///< 1-based member number; 0 when none is chosen
    PersonData oldData;
    PersonData newData;
    QString comment;
    QString docNo;
    /// The civil registry confirmed the new private number for exactly this family, member
    /// and new birth date (a change of any of them after the check needs a new check).
    bool confirmed = false;
};

enum class PersonFault { None, NoFid, NoPid, NoMember, NotChecked };
/// The first rule the request breaks, in the order the editor checks them.
PersonFault validatePersonCorrection(const PersonCorrection &c);
QString personFaultMessage(PersonFault f);
/// Sets the insert of the request (STATE 0, OWNER the writing user).
void preparePersonInsert(ClientDataSet &ds, const PersonCorrection &c, int ownerId);

/// Sex as stored (1 male, 0 female) <-> item of the sex lists (0 male, 1 female); -1 none.
inline int sexToIndex(int sex) { return sex == 0 || sex == 1 ? 1 - sex : -1; }
inline int indexToSex(int index) { return index == 0 || index == 1 ? 1 - index : -1; }

/// The civil registry's answer for a new private number, as the check uses it.
struct RegistryPerson {
    QDate birthDate;    ///< invalid when the registry gave none
    bool dead = false;
    QString firstName;
    QString lastName;
    int genderIndex = -1; ///< Gender - 1 (0 male, 1 female), -1 when the registry gave none
    QString cardNo;       ///< the identity card's serial followed by its number
};
/// The registry's record of a private number; nullopt for any failure (transport, fault,
/// no person).
std::optional<RegistryPerson> lookupRegistryPerson(const QString &pid);
RegistryPerson registryPersonOf(const services::PersonInfoZVK &p);

enum class PidCheck { Ok, BirthMismatch, OtherHolder, Failed };
/// The check of a new private number: the registry's birth date must equal `birthDate`
/// (a record without one is a failed look-up) and nobody else of the declarations may hold
/// it (`otherHolders` from kOtherHolderSql; nullopt when that count failed).
PidCheck evaluatePidCheck(const std::optional<RegistryPerson> &person, const QDate &birthDate,
                          std::optional<int> otherHolders);

// ---- address corrections -----------------------------------------------------------------

inline const QString kCorrectAddressPrepareSql = QStringLiteral("select * from CORRECT_ADDRESS_LOG where REC_ID=:REC_ID");
inline const QString kCorrectAddressDeleteSql = QStringLiteral("DELETE from dbo.CORRECT_ADDRESS_LOG where REC_ID=:REC_ID");
inline const QString kAuthoriseAddressSql = QStringLiteral("exec PR_AUTORIZE_CHANGE_ADDRESS :REC_ID");
/// Villages of a postal code within an administrative unit (compared in Unicode).
inline const QString kVillagesSql =
    QStringLiteral("select distinct CONVERT(int, ZIP_CODE) as ZIP_CODE, VILLAGE as NAME from ZIP_CODE_VILLAGES_2 "
                   "where (ZIP_CODE=:ZIP_CODE) and (dbo.fn_con2utf8_zeko(GOVERNMENT)=:GOVERNMENT)");
/// Streets of a postal code.
inline const QString kStreetsSql = QStringLiteral(
    "select distinct CONVERT(int, ZIP_CODE) as ZIP_CODE, STREET as NAME from ZIP_CODE_STREETS where ZIP_CODE=:ZIP_CODE");

/// The representative's private number of a declaration as a starting value: itself when it
/// has exactly 11 characters after trimming, else the empty number.
QString representativePid(const QString &foPassId);
/// The village list is offered only in Tbilisi (Unicode or legacy spelling) or without a city.
bool villageListEnabled(const QString &city);

/// One address request; texts legacy-encoded as the declarations store them.
struct AddressPart {
    QString village, address, addressNo, home1, home2;
    QString foFirstName, foLastName, foPassId, foPassNo;
};
struct AddressCorrection {
    QString fid;
    AddressPart oldData;
    AddressPart newData;
    QString comment;
    QString docNo;
};
enum class AddressFault { None, NoFid, NoPid };
AddressFault validateAddressCorrection(const AddressCorrection &c);
QString addressFaultMessage(AddressFault f);
void prepareAddressInsert(ClientDataSet &ds, const AddressCorrection &c, int ownerId);

// ---- rights groups -----------------------------------------------------------------------

inline const QString kGroupsListSql = QStringLiteral("select P.* from dbo.ORVEK_ADD_GROUPS P (NOLOCK) where (0=0)  ");
inline const QString kGroupPrepareSql = QStringLiteral("select * from ORVEK_ADD_GROUPS where REC_ID=:REC_ID");
/// An UPDATE of the group's name and comment (edit) or an INSERT of a new group (STATE 0,
/// DELETED NULL).  An empty (or blank) text is stored as NULL, others trimmed.
void prepareGroupWrite(ClientDataSet &ds, bool edit, int recId, const QString &name, const QString &comment);

} // namespace zvk::corrections
