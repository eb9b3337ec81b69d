#pragma once
// Field work without its windows.
//
// The three registers of visits to families (monitoring results, written acts, senior agents'
// visit forms) share one editor and one list; FieldFormSpec holds what differs between them
// (table, reasons, the receiving member's check, labels, region combo, add and delete rules,
// authorise procedure).  The validation of an entry in its fixed order and the write
// statements (typed values always bound as parameters) live here too.
//
// The local agent register (SOCIAL_AGENTS_VURT against the running contracts of SOCIAL_AGENTS)
// and the agents' statistics follow.

#include <QDate>
#include <QString>
#include <QStringList>

namespace zvk {
class ClientDataSet;
}

namespace zvk::fieldwork {

// ============================================================== visits to families

enum class FieldFormKind { Monitoring, WrittenAct, VisitForm };

struct FieldFormSpec {
    FieldFormKind kind = FieldFormKind::Monitoring;
    QString table;            ///< MONITORINGIS_SHEDEGI, SOCIAL_AGENT_CERILOBITI_AQTI, SOCIAL_AGENT_VISIT_FORM
    QString listCaption;
    QString listObjectName;   ///< TfrList...
    QString editorObjectName; ///< TfrAddEdit...
    QStringList reasons;      ///< items of rgReason; empty: the register has no reason
    int reasonColumns = 1;
    /// Reason index that needs a comment.
    int reasonNeedingComment = 1;
    bool checksPid = false;   ///< the receiving member must belong to the family
    bool headEditable = false; ///< edUfrosi typed by the user
    QString agentLabel;       ///< label of edSACode (legacy-encoded)
    QString regionComboSQL;   ///< fills cbRegion
    bool offersAdd = true;
    bool deleteNeedsPower = false; ///< otherwise the supervisor groups delete
    QString authoriseSQL;     ///< empty: no authorise command
    /// The list query joins every USERS column (visit forms) instead of the user's names.
    bool listsAllUserColumns = false;

    QString deleteSQL() const;
    QString prepareSQL() const;
    /// The list query up to and including its date condition.
    QString listSelect() const;
};

const FieldFormSpec &fieldFormSpec(FieldFormKind kind);

/// Messages of the editors (legacy-encoded Georgian, apart from the declaration error).
namespace msg {
inline const QString EnterFid = QStringLiteral("ÛÄÉÚÅÀÍÄÈ ÏãÀáÉÓ ÓÀÉÃÄÍÔÉ×ÉÊÀÝÉÏ ÍÏÌÄÒÉ!");
inline const QString EnterPid = QStringLiteral("ÛÄÉÚÅÀÍÄÈ ÐÉÒÀÃÉ ÍÏÌÄÒÉ!");
inline const QString StateReason = QStringLiteral("ÌÉÖÈÉÈÄÈ ÀØÔÉÓ ÛÄÅÓÄÁÉÓ ÌÉÆÄÆÉ");
inline const QString FidNotFound = QStringLiteral("ERROR! FID not found!!!");
inline const QString PidNotInFamily = QStringLiteral("ÛÄÝÃÏÌÀ ÏãÀáÉÓ ßÄÅÒÉÓ ÐÉÒÀÃ ÍÏÌÄÒÛÉ!!");
inline const QString StateDistrict = QStringLiteral("ÌÉÖÈÉÈÄÈ ÒÀÉÏÍÉ!!");
inline const QString StateAgent = QStringLiteral("ÌÉÖÈÉÈÄÈ ÀÂÄÍÔÉ!!");
// local agent register
inline const QString StateAgentCode = QStringLiteral("ÌÉÖÈÉÈÄÈ ÀÂÄÍÔÉÓ ÊÏÃÉ!!");
inline const QString CodeExistsSuffix = QStringLiteral(" -  ÊÏÃÉ ÖÊÅÄ ÀÒÓÄÁÏÁÓ ÁÀÆÀÛÉ!");
inline const QString NoContractSuffix = QStringLiteral(" -  ÊÏÃÉÈ ÓÏÝÉÀËÖÒÉ ÀÂÄÍÔÉ ÅÄÒ ÌÏÉÞÄÁÍÀ ÁÀÆÀÛÉ!");
} // namespace msg

// Look-ups of the editor.
inline const QString kGetDeclSQL = QStringLiteral("select * from vw_DEC_V1_AND_V2 where (REC_ID=:REC_ID) or (FID=:FID)");
inline const QString kCheckDeclSQL = QStringLiteral("select * from FAMILY_DATA where FID=:FID");
inline const QString kGetSocAgentSQL = QStringLiteral("select * from SOCIAL_AGENTS where REC_ID=:SACODE");
inline const QString kCheckPidSQL = QStringLiteral("select * from FAMILY_DATA_PERSONS D  where (FID=:FID) and (PASS_ID=:PID) ");
/// Agents with a four-digit code, running and ended contracts alike.
inline const QString kAgentsByCodeSQL = QStringLiteral("select REC_ID, FULL_NAME from SOCIAL_AGENTS where SACODE = :SACODE");
/// The districts of a region (IDs above 100), names in Unicode.
QString districtComboSQL(int regionId);

/// One entry as the editor holds it.
struct FieldFormEntry {
    QString fid;          ///< trimmed double-entry value
    QString pid;          ///< trimmed double-entry value
    int reason = -1;      ///< index of the chosen reason, -1 when none
    QString comment;      ///< trimmed
    int districtId = -1;  ///< -1 when none chosen
    int agentId = -1;     ///< agent's REC_ID, -1 when none chosen
    QDate visitDate;
    QString zipCode;
    QString address;
    double score = 0;
    QString head;         ///< head of department
};

enum class FieldFormFault { None, NoFid, NoPid, NoReason, NoComment, NoDistrict, NoAgent };

/// The first rule the entry breaks, in the order the editor reports them.
FieldFormFault fnValidateFieldForm(const FieldFormSpec &form, const FieldFormEntry &e);
QString faultMessage(FieldFormFault f);

/// Sets the dataset's text and parameters for writing the entry: an UPDATE of row recId in
/// edit mode (OWNER and STATE kept), an INSERT with the owner and state 0 otherwise.
void prepareFieldFormWrite(ClientDataSet &ds, const FieldFormSpec &form, const FieldFormEntry &e, bool edit,
                           int recId, int declId, int ownerId);

// ============================================================== local agent register

/// The agents list: local rows with their running contract, in the grid's column order.
QString socAgentsListSQL(bool byCode);
inline const QString kSocAgentsPrepareSQL = QStringLiteral(
    "select A.REC_ID, A.FULL_NAME, A.RAION, A.SACODE, A.STATUS, B.FULL_NAME as FULL_NAME_ORVEK2005, "
    "B.REC_ID as REC_ID_ORVEK2005 from SOCIAL_AGENTS_VURT A INNER join SOCIAL_AGENTS B  on A.SACODE=B.SACODE "
    "and B.CONTRACT_END_DATE is NULL where A.REC_ID=:REC_ID");
inline const QString kLocalAgentByCodeSQL = QStringLiteral("select * from SOCIAL_AGENTS_VURT where SACODE = :SACODE");
inline const QString kRunningContractSQL =
    QStringLiteral("select * from SOCIAL_AGENTS where SACODE = :SACODE and CONTRACT_END_DATE is NULL");
inline const QString kAgentsIncomingSQL = QStringLiteral("exec AGENTS_INCOMING :DATE_FROM, :DATE_TO, NULL ");

/// The 70 districts of cbDistrict, legacy-encoded, in Georgian alphabetical order.
const QStringList &districtNames();

/// A code as typed: trimmed; empty or "0000" means none.
bool isEmptyAgentCode(const QString &code);

struct SocAgentEntry {
    QString code;
    QString name;      ///< edSA_NAME_NEW, trimmed
    QString district;  ///< legacy-encoded, trimmed
    int newRecId = 0;  ///< i_NEW_REC_ID
};
enum class SocAgentFault { None, NoCode, NoDistrict };
SocAgentFault fnValidateSocAgent(const SocAgentEntry &e);
QString faultMessage(SocAgentFault f);
/// INSERT (add) or UPDATE of row recId (edit), texts bound as parameters.
void prepareSocAgentWrite(ClientDataSet &ds, const SocAgentEntry &e, bool edit, int recId);

} // namespace zvk::fieldwork
