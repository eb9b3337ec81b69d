#pragma once
// The register of pauses, stops and restorations of the allowance without its windows: the
// list query, the eligibility checks of a family for each kind of entry, the validation of an
// entry and the write statements.
//
// A pause (ACTION_TYPE 0) or a stop (1) is a new row from the next stop date on; a restoration
// rewrites the open pause, or the open stop with code "031", that it ends (ACTION_TYPE 2).
// Rows with ACTION_TYPE 10 or more were cancelled on the server.

#include "SuspensionChecks.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace zvk {
class ClientDataSet;
}

namespace zvk::allowances {

enum StopActionType { kPause = 0, kStop = 1, kRestore = 2 };
/// ACTION_TYPE from which an entry counts as cancelled.
inline constexpr int kCancelledActionType = 10;
/// The only stop code whose stop can be restored from the client.
inline const QString kRestorableStopCode = QStringLiteral("031");

/// Items of the kind list, in action-type order (legacy-encoded).
const QStringList &stopModeItems();

namespace stopmsg {
inline const QString AlreadyListed = QStringLiteral("ÏãÀáÉ ÃÀ×ÉØÓÉÒÄÁÖËÉÀ ÛÄÜÄÒÄÁÉÓ ÀÍ ÛÄßÊÅÄÔÉÓ ÓÉÀÛÉ!");
inline const QString InStopList = QStringLiteral("ÏãÀáÉ ÃÀ×ÉØÓÉÒÄÁÖËÉÀ ÛÄßÊÅÄÔÉÓ ÓÉÀÛÉ!");
inline const QString CannotRestore = QStringLiteral("FID-ÉÓ ÀÙÃÂÄÍÀ ÛÄÖÞËÄÁÄËÉÀ!");
inline const QString NotListed = QStringLiteral("ÏãÀáÉ  ÀÒ ÀÒÉÓ ÃÀ×ÉØÓÉÒÄÁÖËÉÀ ÛÄßÊÅÄÔÉÓ ÀÍ ÛÄ ÛÄÜÄÒÄÁÉÓ ÓÉÀÛÉ!");
inline const QString RestoreBeforePause = QStringLiteral("ÀÙÃÂÄÍÀ ßÉÍ ÖÓßÒÄÁÓ ÛÄÜÄÒÄÁÀÓ!!!");
inline const QString StopDateLabel = QStringLiteral("ÛÄßÊÅÄÔÉÓ ÈÀÒÉÙÉ: ");
inline const QString PauseDateLabel = QStringLiteral("ÛÄÜÄÒÄÁÉÓ ÈÀÒÉÙÉ: ");
/// Shown when the server holds no next stop date: a pause or stop would get no valid date.
inline const QString NoNextStopDate = QStringLiteral("The next stop date (NEXT_STOP_DATE) is not set on the server.");
} // namespace stopmsg

// ---- statements ------------------------------------------------------------------------
/// The list query: by the FID (parameter :FID) when `byFid`, otherwise by the checked regions
/// of the writer or of the row (and the rows of region 0).
QString stopsListSQL(bool byFid, const QString &checkedIn);
inline const QString kStopsDeleteSQL = QStringLiteral("DELETE from dbo.SOCIAL_STOPS_AND_PAUSES where REC_ID=:REC_ID");
inline const QString kStopsPrepareSQL = QStringLiteral("select * from dbo.SOCIAL_STOPS_AND_PAUSES where REC_ID=:REC_ID ");
inline const QString kNextStopDateSQL = QStringLiteral("select * from INI_DT where  IDS='NEXT_STOP_DATE'");
inline const QString kStopCodesSQL = QStringLiteral("select * from SOCIAL_STOPS_AND_PAUSES_CODES where  ACTION_CODE= :ACTION_CODE");
inline const QString kPauseFamilySQL = QStringLiteral("SELECT * FROM SOCIALS_PRN where (FID=:FID)");
inline const QString kPauseOpenEntrySQL = QStringLiteral(
    "SELECT * FROM SOCIAL_STOPS_AND_PAUSES where (RESTORE_DATE is NULL) and (FID=:FID) and (ACTION_TYPE < 10) ");
inline const QString kStopFamilySQL = QStringLiteral("SELECT * FROM SOCIALS_PRN where FID=:FID");
inline const QString kStopOpenPauseSQL = QStringLiteral(
    "SELECT * FROM SOCIAL_STOPS_AND_PAUSES where (RESTORE_DATE is NULL) and (FID=:FID) and (ACTION_TYPE=0) and (STATE=0) ");
inline const QString kRestoreAssignmentSQL = QStringLiteral("SELECT * FROM SOCIAL_PRC where (FID=:FID)");
inline const QString kRestoreAnyEntrySQL = QStringLiteral(
    "SELECT * FROM SOCIAL_STOPS_AND_PAUSES where (FID=:FID) AND (STATE=0) and (ACTION_TYPE < 10) ");
inline const QString kRestoreStop031SQL = QStringLiteral(
    "SELECT * FROM SOCIAL_STOPS_AND_PAUSES where (FID=:FID) and (ACTION_TYPE=1) and (STATE=0) and (STOP_CODE='031')");
inline const QString kRestoreOtherStopSQL = QStringLiteral(
    "SELECT * FROM SOCIAL_STOPS_AND_PAUSES where (FID=:FID) and (ACTION_TYPE=1) and (STATE=0)");
inline const QString kRestorePauseSQL = QStringLiteral(
    "SELECT * FROM SOCIAL_STOPS_AND_PAUSES where (FID=:FID) and (ACTION_TYPE=0) and (STATE=0)");
inline const QString kReceiverSQL = QStringLiteral(
    "select * from SOCIAL_PRC A inner join dbo.SOCIAL_PRC_DETAILS B on (B.REC_ID=A.REC_ID) and (B.MAIN_PERSON=1) "
    "where (A.FID=:FID) and (B.PID=:PID)");

// ---- checks ----------------------------------------------------------------------------
/// What a check of a confirmed FID found.
struct FidCheckResult {
    bool accepted = false;
    QStringList messages;   ///< shown one after the other (legacy-encoded)
    bool clearFid = false;  ///< the FID input is emptied
    // Restoration only: the entry that the restoration ends.
    int recId = -1;
    QDate stopDate;
    QString dateModeText;   ///< "date of the stop/pause: dd/MM/yyyy" (legacy-encoded)
};

/// A pause needs a family of the allowance register without an open pause or stop.
FidCheckResult fnCheckPause(ClientDataSet &ds, const QString &fid);
/// A stop needs a family of the allowance register; an open pause is only mentioned.
FidCheckResult fnCheckStop(ClientDataSet &ds, const QString &fid);
/// A restoration ends a "031" stop (first) or an open pause of a family with an assignment.
/// `loadedFid` is the FID of the entry shown (accepted at once).
FidCheckResult fnCheckRestore(ClientDataSet &ds, const QString &fid, const QString &loadedFid);
/// The private number must be the receiver (main person) of the family's assignment.
bool fnIsReceiver(ClientDataSet &ds, const QString &fid, const QString &pid);

// ---- the entry -------------------------------------------------------------------------
struct StopEntry {
    int actionType = kPause;
    QString fid;
    QString pid;            ///< written for pauses only
    QString stopCode;       ///< empty: none
    QDate nextStopDate;     ///< STOP_DATE of a pause or stop; invalid when the server has none
    QString comment;
    // Restoration:
    int restoreRecId = -1;  ///< the entry ended; -1 when the FID check found none
    QDate stopDate;         ///< STOP_DATE of the entry ended
    QDate restoreDate;
};

enum class StopFault { None, NoFid, NoPid, NoNextStopDate, NothingToRestore, RestoreBeforeStop };

/// The first rule the entry breaks, in the order the editor reports them.
StopFault fnValidateStop(const StopEntry &e);
QString faultMessage(StopFault f);

/// Sets the dataset's text and parameters: an INSERT of a pause or stop, or the UPDATE that
/// turns the ended entry into a restoration.
void prepareStopWrite(ClientDataSet &ds, const StopEntry &e, int regionId, int userId);

} // namespace zvk::allowances
