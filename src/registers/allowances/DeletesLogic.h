#pragma once
// The register of declarations to delete without its windows: the list query, the checks of
// the family and of its authorised person, the validation of an entry in its fixed order and
// the write statements.

#include "DisablesLogic.h"
#include "SuspensionChecks.h"

#include <QString>
#include <QStringList>

namespace zvk {
class ClientDataSet;
}

namespace zvk::allowances {

/// Number of reasons and the index of "other reason" (the one that needs a comment).
inline constexpr int kDeleteReasonCount = 13;
inline constexpr int kOtherReasonIndex = 10;
/// Shortest comment accepted for the other reason (trimmed).
inline constexpr int kMinOtherComment = 6;

/// Processing states of a request (column NEW).
inline constexpr int kDeletePending = 0;
inline constexpr int kDeleteDone = 1;
inline constexpr int kDeleteNotDeleted = 2;

/// The reasons as stored in the radio group (legacy-encoded, the first eleven end with a tab).
const QStringList &deleteReasonItems();

namespace delmsg {
inline const QString EntryExists = QStringLiteral("ÜÀÍÀßÄÒÉ ÖÚÅÄ ÀÒÓÄÁÏÁÓ!");
inline const QString Moratorium = QStringLiteral("ÃÄÊËÀÒÀÝÉÉÓ ßÀÛËÀ ÃÒÏÄÁÉÈ ÀÒ ÛÄÉÞËÄÁÀ!");
inline const QString ChooseReason = QStringLiteral("ÀÉÒÜÉÄÈ ÌÉÆÄÆÉ!");
inline const QString EnterComment = QStringLiteral("ÛÄÉÚÅÀÍÄÈ ÊÏÌÄÍÔÀÒÉ!");
/// The warning about a declaration of another district (Unicode) around the district's name.
QString otherDistrict(const QString &districtName);
} // namespace delmsg

// ---- statements ------------------------------------------------------------------------
/// The list query up to its date condition (and the "Not Deleted!" condition when asked);
/// the FID or region condition follows it.
QString deletesListSelect(bool notDeletedOnly);
inline const QString kDeletesDeleteSQL = QStringLiteral("DELETE from dbo.FIDS_FOR_DELETE where REC_ID=:REC_ID");
inline const QString kDeletesPrepareSQL = QStringLiteral("select * from dbo.FIDS_FOR_DELETE where REC_ID=:REC_ID ");
inline const QString kArchivedDeclarationSQL = QStringLiteral(
    "SELECT FID FROM DECLARATIONS_ARC (NOLOCK) where FID=:FID union SELECT FID FROM DECLARATIONS_V2_ARC (NOLOCK) "
    "where FID=:FID union SELECT FID FROM DECLARATIONS_V3_ARC (NOLOCK) where FID=:FID");
inline const QString kPendingDeleteSQL = QStringLiteral("SELECT * FROM FIDS_FOR_DELETE (NOLOCK) where FID=:FID and NEW = 0");
inline const QString kMoratoriumSQL = QStringLiteral("SELECT * FROM FID_MORATORIUM (NOLOCK) where FID=:FID");
inline const QString kLastDeclarationRegionSQL = QStringLiteral(
    "select REGION_ID, dbo.fn_con2utf8_zeko(ISNULL(REGION, CITY)) as NAME from vw_DEC_V1_AND_V2 A (NOLOCK)  where FID=:FID");
inline const QString kArchivedMemberSQL = QStringLiteral(
    "select FID from DECLARATIONS_ARC D (NOLOCK) inner join DECLARATION_FAMILY_ARC DD (NOLOCK) on (D.REC_ID=DD.DID) "
    "where (FID=:FID) and (PASS_ID=:PID) union  select FID from DECLARATIONS_V2_ARC D (NOLOCK) inner join "
    "DECLARATION_FAMILY_V2_ARC DD (NOLOCK) on (D.REC_ID=DD.DID) where (FID=:FID) and (PID=:PID) union  select FID "
    "from DECLARATIONS_V3_ARC D (NOLOCK) inner join DECLARATION_FAMILY_V3_ARC DD (NOLOCK) on (D.REC_ID=DD.DID) "
    "where (FID=:FID) and (PID=:PID)");

/// Whether the family's last declaration lies in the user's own district: the same number,
/// or a department (region * 100 + n) of the region the user works for.
bool fnSameDistrict(int declarationRegion, int userRegion);

// ---- the entry -------------------------------------------------------------------------
struct DeleteEntry {
    int reason = -1;  ///< index 0..12; -1 when none is chosen
    QString fid;
    QString pid;
    QString comment;  ///< legacy-encoded
};

enum class DeleteFault { None, NoReason, NoFid, NoPid, NoComment };

/// The first rule the entry breaks, in the order the editor reports them.
DeleteFault fnValidateDelete(const DeleteEntry &e);
/// The message of a fault (legacy-encoded); empty for None.
QString faultMessage(DeleteFault f);

/// Sets the dataset's text and parameters for writing the entry: an UPDATE of row recId in edit
/// mode, an INSERT of a pending request otherwise.  The comment is stored for the other reason
/// only.
void prepareDeleteWrite(ClientDataSet &ds, const DeleteEntry &e, bool edit, int recId, int ownerId);

} // namespace zvk::allowances
