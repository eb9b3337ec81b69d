#pragma once
// The disables register without its windows: the list query, the validation of an entry in
// its fixed order, and the write statements.

#include <QDate>
#include <QString>
#include <QStringList>
#include <array>

namespace zvk {
class ClientDataSet;
}

namespace zvk::allowances {

/// Reason flags stored per row (MIZEZI_5 .. MIZEZI_9); further reasons are shown but not stored.
inline constexpr int kStoredReasons = 5;
/// Reason check boxes of the editor.
inline constexpr int kReasonBoxes = 9;
/// Form type ID whose entries need at least one reason.
inline constexpr int kFormNeedingReason = 1;
/// Item index of the form type with a comment.
inline constexpr int kCommentFormIndex = 3;
/// Item index of the form type with reasons.
inline constexpr int kReasonsFormIndex = 0;

/// Messages of the register (legacy-encoded Georgian).
namespace msg {
inline const QString ChooseForm = QStringLiteral("ÀÉÒÜÉÄÈ ×ÏÒÌÀ!");
inline const QString EnterFid = QStringLiteral("ÛÄÉÚÅÀÍÄÈ ÏãÀáÉÓ ÓÀÉÃÄÍÔÉ×ÉÊÀÝÉÏ ÍÏÌÄÒÉ!");
inline const QString ChooseReason = QStringLiteral("ÀÉÒÜÉÄÈ ÓÄÜÄÒÄÁÉÓ ÌÉÆÄÆÉ!");
inline const QString EnterDate = QStringLiteral("ÛÄÉÚÅÀÍÄÈ ÈÀÒÉÙÉ!");
inline const QString FamilyNotFound = QStringLiteral("ÏãÀáÉ ÀÒ ÌÏÉÃÆÄÁÍÀ ÁÀÆÀÛÉ!");
inline const QString AssignmentPlaced = QStringLiteral("ÏãÀáÆÄ ÂÀÍÈÀÅÓÄÁÖËÉÀ ÃÀÍÉÛÅÍÀ!");
} // namespace msg

/// The list query up to its date condition; the FID or region condition follows it.
QString disablesListSelect();
inline const QString kDisablesDeleteSQL = QStringLiteral("DELETE from dbo.SOCIALS_PRN_WITHOUT_PRC where REC_ID=:REC_ID");
inline const QString kDisablesPrepareSQL = QStringLiteral("select * from dbo.SOCIALS_PRN_WITHOUT_PRC where REC_ID=:REC_ID");
inline const QString kFamilyExistsSQL = QStringLiteral("SELECT * FROM SOCIALS_PRN where FID=:FID");
inline const QString kAssignmentSQL = QStringLiteral("SELECT * FROM dbo.SOCIAL_PRC WHERE  FID=:FID");

/// One entry as typed in the editor.
struct DisableEntry {
    int form = -1;          ///< chosen form type's ID; -1 when none is chosen
    QString fid;            ///< the double-entry value, trimmed
    std::array<bool, kStoredReasons> reasons{};
    QString comment;        ///< legacy-encoded; empty: none
    QDate opDate;           ///< invalid when the date edit is empty
};

enum class DisableFault { None, NoForm, NoFid, NoReason, NoDate };

/// The first rule the entry breaks, in the order the editor reports them.
DisableFault fnValidateDisable(const DisableEntry &e);
/// The message of a fault (legacy-encoded); empty for None.
QString faultMessage(DisableFault f);

/// Sets the dataset's text and parameters for writing the entry: an UPDATE of row recId in
/// edit mode, an INSERT otherwise.  The owner is the writing user.
void prepareDisableWrite(ClientDataSet &ds, const DisableEntry &e, bool edit, int recId, int ownerId);

} // namespace zvk::allowances
