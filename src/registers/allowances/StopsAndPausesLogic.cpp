/*
 * Handles the stops-and-pauses register: its list query, the FID checks for a pause, a stop and a
 * restore, the validation of an entry and its INSERT or restoring UPDATE. Each check runs its
 * queries on the caller's dataset and returns a FidCheckResult with acceptance, messages and
 * whether to clear the FID; a restore check also returns the stop date and REC_ID of the row to
 * restore. Each path through a check that queries the dataset closes it before returning.
 */
#include "StopsAndPausesLogic.h"

#include "ClientDataSet.h"
#include "DisablesLogic.h"

namespace zvk::allowances {

const QStringList &stopModeItems()
{
    // The three items are in the order of the ACTION_TYPE % 10 cases 0, 1 and 2 in stopsListSQL.
    static const QStringList items = {QStringLiteral("ÛÄÜÄÒÄÁÀ"), QStringLiteral("ÛÄßÚÅÄÔÀ"), QStringLiteral("ÀÙÃÂÄÍÀ")};
    return items;
}

QString stopsListSQL(bool byFid, const QString &checkedIn)
{
    // ACTION_TYPE % 10 picks the mode text, and values of 10 and above get the other suffix. So 12
    // shows the case-2 text with the ">= 10" suffix.
    QString sql = QStringLiteral(
        "select CASE P.ACTION_TYPE % 10 WHEN 0 THEN 'ÛÄÜÄÒÄÁÀ' WHEN 1 THEN 'ÛÄßÚÅÄÔÀ' WHEN 2 THEN 'ÀÙÃÂÄÍÀ' END "
        "+ CASE WHEN P.ACTION_TYPE >= 10 THEN ' (ÂÀÖØÌÄÁÖËÉ)' ELSE ' (ÀØÔÉÖÒÉ)' END as ACTION_TEXT, P.*, U.USER_NAME "
        "from SOCIAL_STOPS_AND_PAUSES P (NOLOCK) inner join USERS U (NOLOCK) on P.STOP_USER_ID = U.USER_ID "
        "where P.REC_DATE >= :DATE_FROM and P.REC_DATE <= :DATE_TO");
    // With byFid the caller binds :FID. Otherwise checkedIn is pasted straight after "in", so it
    // must bring its own parentheses, for example "(3,5)". Rows with REGION_ID 0 always pass the
    // region filter.
    if (byFid)
        sql += QStringLiteral(" and P.FID = :FID");
    else
        sql += QStringLiteral(" and (U.REGION_ID in%1 or P.REGION_ID in%1 or P.REGION_ID = 0)").arg(checkedIn);
    return sql;
}

namespace {

QString dateModeText(const QString &label, const QDate &date)
{
    // The date is written as two-digit day, two-digit month and four-digit year. An invalid date
    // adds nothing to the label.
    return label + date.toString(QStringLiteral("dd/MM/yyyy"));
}

} // namespace

FidCheckResult fnCheckPause(ClientDataSet &ds, const QString &fid)
{
    FidCheckResult r;
    // Both queries always run, so an unknown family that also has an open entry gets both
    // messages.
    r.accepted = fnCheckRows(ds, kPauseFamilySQL, fid);
    if (!r.accepted) {
        r.messages << msg::FamilyNotFound;
        r.clearFid = true;
    }
    // Also checked for an unknown family: both messages are shown.
    if (fnCheckRows(ds, kPauseOpenEntrySQL, fid)) {
        r.messages << stopmsg::AlreadyListed;
        r.clearFid = true;
        r.accepted = false;
    }
    ds.Close();
    return r;
}

FidCheckResult fnCheckStop(ClientDataSet &ds, const QString &fid)
{
    FidCheckResult r;
    // An unknown family stops here, so the open-pause query is not run.
    if (!fnCheckRows(ds, kStopFamilySQL, fid)) {
        ds.Close();
        r.messages << msg::FamilyNotFound;
        r.clearFid = true;
        return r;
    }
    r.accepted = true;
    // This message does not change accepted, so the stop still goes ahead.
    if (fnCheckRows(ds, kStopOpenPauseSQL, fid))
        r.messages << stopmsg::InStopList; // a notice: an open pause does not block a stop
    ds.Close();
    return r;
}

FidCheckResult fnCheckRestore(ClientDataSet &ds, const QString &fid, const QString &loadedFid)
{
    FidCheckResult r;
    // Checking the FID that is already loaded returns accepted without any query, and leaves
    // stopDate, dateModeText and recId untouched.
    if (!loadedFid.isEmpty() && fid == loadedFid) {
        r.accepted = true;
        return r;
    }
    const auto refuse = [&](const QString &message) {
        ds.Close();
        r.messages << message;
        r.clearFid = true;
        return r;
    };
    // Reads STOP_DATE and REC_ID from the current row of ds, so it must run while the last check's
    // query is still open and before Close.
    const auto accept = [&](const QString &label) {
        r.accepted = true;
        r.stopDate = ds.FieldByName(QStringLiteral("STOP_DATE")).asDate();
        r.dateModeText = dateModeText(label, r.stopDate);
        r.recId = ds.FieldByName(QStringLiteral("REC_ID")).value().toInt();
        ds.Close();
        return r;
    };
    // The order matters. A missing assignment or missing entry refuses. A matching
    // kRestoreStop031SQL row is accepted with the stop label before any other stop can refuse.
    // Only after that is a pause looked for, and it is accepted with the pause label.
    if (!fnCheckRows(ds, kRestoreAssignmentSQL, fid))
        return refuse(stopmsg::CannotRestore);
    if (!fnCheckRows(ds, kRestoreAnyEntrySQL, fid))
        return refuse(stopmsg::CannotRestore);
    if (fnCheckRows(ds, kRestoreStop031SQL, fid))
        return accept(stopmsg::StopDateLabel);
    if (fnCheckRows(ds, kRestoreOtherStopSQL, fid))
        return refuse(stopmsg::CannotRestore);
    if (!fnCheckRows(ds, kRestorePauseSQL, fid))
        return refuse(stopmsg::NotListed);
    return accept(stopmsg::PauseDateLabel);
}

bool fnIsReceiver(ClientDataSet &ds, const QString &fid, const QString &pid)
{
    // The receiver check binds both FID and PID.
    const bool found = fnCheckRows(ds, kReceiverSQL, {{QStringLiteral("FID"), fid}, {QStringLiteral("PID"), pid}});
    ds.Close();
    return found;
}

StopFault fnValidateStop(const StopEntry &e)
{
    // The PID is required only for a pause.
    if (fnIsEmptyFid(e.fid))
        return StopFault::NoFid;
    if (e.actionType == kPause && fnIsEmptyPid(e.pid))
        return StopFault::NoPid;
    if (e.actionType == kRestore) {
        if (e.restoreRecId < 0)
            return StopFault::NothingToRestore;
        // A restore needs the record found by the check and a valid restore date. It may fall on
        // the stop date but not before it, and the comparison is skipped when the stop date is
        // invalid.
        if (!e.restoreDate.isValid() || (e.stopDate.isValid() && e.restoreDate < e.stopDate))
            return StopFault::RestoreBeforeStop;
    } else if (!e.nextStopDate.isValid()) {
        return StopFault::NoNextStopDate;
    }
    return StopFault::None;
}

QString faultMessage(StopFault f)
{
    switch (f) {
    case StopFault::None: return QString();
    case StopFault::NoFid: return msg::EnterFid;
    case StopFault::NoPid: return msg::EnterPid;
    case StopFault::NoNextStopDate: return stopmsg::NoNextStopDate;
    case StopFault::NothingToRestore: return stopmsg::CannotRestore;
    case StopFault::RestoreBeforeStop: return stopmsg::RestoreBeforePause;
    }
    return QString();
}

void prepareStopWrite(ClientDataSet &ds, const StopEntry &e, int regionId, int userId)
{
    ds.Close();
    // A restore changes the existing row instead of adding one: ACTION_TYPE becomes 2,
    // RESTORE_CODE is cleared and the server's time is recorded.
    if (e.actionType == kRestore) {
        ds.setCommandText(QStringLiteral(
            "UPDATE SOCIAL_STOPS_AND_PAUSES SET ACTION_TYPE = 2, REGION_ID = :REGION_ID, "
            "REC_DATE_RESTORE = CURRENT_TIMESTAMP, RESTORE_USER_ID = :RESTORE_USER_ID, RESTORE_CODE = NULL, "
            "RESTORE_DATE = :RESTORE_DATE, COMMENT = :COMMENT WHERE REC_ID = :REC_ID"));
        ds.ParamByName(QStringLiteral("REGION_ID")).setAsInteger(regionId);
        ds.ParamByName(QStringLiteral("RESTORE_USER_ID")).setAsInteger(userId);
        ds.ParamByName(QStringLiteral("RESTORE_DATE")).setAsDate(e.restoreDate);
        ds.ParamByName(QStringLiteral("COMMENT")).setAsString(e.comment.trimmed());
        ds.ParamByName(QStringLiteral("REC_ID")).setAsInteger(e.restoreRecId);
        return;
    }
    // Stops and pauses are inserted as new rows with STATE 0.
    ds.setCommandText(QStringLiteral(
        "INSERT INTO SOCIAL_STOPS_AND_PAUSES (FID, REGION_ID, ACTION_TYPE, PID, STOP_USER_ID, STOP_CODE, STOP_DATE, "
        "COMMENT, STATE) VALUES (:FID, :REGION_ID, :ACTION_TYPE, :PID, :STOP_USER_ID, :STOP_CODE, :STOP_DATE, "
        ":COMMENT, 0)"));
    ds.ParamByName(QStringLiteral("FID")).setAsString(e.fid.trimmed());
    ds.ParamByName(QStringLiteral("REGION_ID")).setAsInteger(regionId);
    ds.ParamByName(QStringLiteral("ACTION_TYPE")).setAsInteger(e.actionType);
    // Only a pause stores a PID; other actions store NULL.
    if (e.actionType == kPause)
        ds.ParamByName(QStringLiteral("PID")).setAsString(e.pid.trimmed());
    else
        ds.ParamByName(QStringLiteral("PID")).setNull();
    ds.ParamByName(QStringLiteral("STOP_USER_ID")).setAsInteger(userId);
    // A blank stop code is stored as NULL. The comment, unlike the code, is stored trimmed even
    // when it is empty.
    if (e.stopCode.trimmed().isEmpty())
        ds.ParamByName(QStringLiteral("STOP_CODE")).setNull();
    else
        ds.ParamByName(QStringLiteral("STOP_CODE")).setAsString(e.stopCode.trimmed());
    ds.ParamByName(QStringLiteral("STOP_DATE")).setAsDate(e.nextStopDate);
    ds.ParamByName(QStringLiteral("COMMENT")).setAsString(e.comment.trimmed());
}

} // namespace zvk::allowances
