/*
 * Builds the list query of receiver-change requests, validates a request and fills a dataset with
 * its INSERT or UPDATE. The caller validates first, then calls prepareReceiverWrite and executes
 * the dataset.
 */
#include "ChangeReciverLogic.h"

#include "ClientDataSet.h"
#include "DisablesLogic.h"

namespace zvk::allowances {

QString changeReciverListSelect()
{
    return QStringLiteral(
        "select P.*, U.USER_NAME from CHANGE_MONEY_RECIVER P (NOLOCK) inner join USERS U (NOLOCK) "
        "on P.OWNER = U.USER_ID where P.REC_DATE between :DATE_FROM and :DATE_TO");
}

// Checks the FID, then the old receiver, then the new one, and returns the first that is empty.
// Old and new receivers are not compared with each other.
ReceiverFault fnValidateReceiverChange(const ReceiverChange &c)
{
    if (fnIsEmptyFid(c.fid))
        return ReceiverFault::NoFid;
    if (fnIsEmptyPid(c.pidOld))
        return ReceiverFault::NoPidOld;
    if (fnIsEmptyPid(c.pidNew))
        return ReceiverFault::NoPidNew;
    return ReceiverFault::None;
}

QString faultMessage(ReceiverFault f)
{
    switch (f) {
    case ReceiverFault::None: return QString();
    case ReceiverFault::NoFid: return msg::EnterFid;
    // Both receiver faults share the same personal-ID message.
    case ReceiverFault::NoPidOld:
    case ReceiverFault::NoPidNew: return msg::EnterPid;
    }
    return QString();
}

void prepareReceiverWrite(ClientDataSet &ds, const ReceiverChange &c, bool edit, int recId, int ownerId)
{
    // The dataset is closed before its command text is replaced. All three IDs are stored trimmed.
    ds.Close();
    ds.setCommandText(edit ? QStringLiteral("UPDATE CHANGE_MONEY_RECIVER SET FID = :FID, PID_OLD = :PID_OLD, "
                                            "PID_NEW = :PID_NEW, OWNER = :OWNER WHERE REC_ID = :REC_ID")
                           : QStringLiteral("INSERT INTO CHANGE_MONEY_RECIVER (FID, PID_OLD, PID_NEW, OWNER) "
                                            "VALUES (:FID, :PID_OLD, :PID_NEW, :OWNER)"));
    ds.ParamByName(QStringLiteral("FID")).setAsString(c.fid.trimmed());
    ds.ParamByName(QStringLiteral("PID_OLD")).setAsString(c.pidOld.trimmed());
    ds.ParamByName(QStringLiteral("PID_NEW")).setAsString(c.pidNew.trimmed());
    ds.ParamByName(QStringLiteral("OWNER")).setAsInteger(ownerId);
    // Only the UPDATE text contains :REC_ID. An INSERT leaves the row ID to the database.
    if (edit)
        ds.ParamByName(QStringLiteral("REC_ID")).setAsInteger(recId);
}

} // namespace zvk::allowances
