#pragma once
// The register of requests to change the receiver of a family's allowance without its windows:
// the list query, the checks of the family and of both receivers, the validation of a request
// and its write statements.  Applying a request to the assignment is the server's affair.

#include "SuspensionChecks.h"

#include <QString>

namespace zvk {
class ClientDataSet;
}

namespace zvk::allowances {

/// The list query up to its date condition; the FID or region condition follows it.
QString changeReciverListSelect();
inline const QString kChangeReciverPrepareSQL = QStringLiteral("select * from dbo.CHANGE_MONEY_RECIVER where REC_ID=:REC_ID ");
inline const QString kAssignedFamilySQL = QStringLiteral("SELECT * FROM SOCIAL_PRC where FID=:FID");
inline const QString kCurrentReceiverSQL = QStringLiteral(
    "select * from SOCIAL_PRC D inner join SOCIAL_PRC_DETAILS DD on (D.REC_ID=DD.REC_ID) where (FID=:FID) and "
    "(PID=:PID) and (MAIN_PERSON = 1)");
inline const QString kOtherMemberSQL = QStringLiteral(
    "select * from SOCIAL_PRC D inner join SOCIAL_PRC_DETAILS DD on (D.REC_ID=DD.REC_ID) where (FID=:FID) and "
    "(PID=:PID) and (MAIN_PERSON = 0)");

struct ReceiverChange {
    QString fid;
    QString pidOld;
    QString pidNew;
};

enum class ReceiverFault { None, NoFid, NoPidOld, NoPidNew };

/// The first rule the request breaks, in the order the editor reports them.
ReceiverFault fnValidateReceiverChange(const ReceiverChange &c);
QString faultMessage(ReceiverFault f);

/// Sets the dataset's text and parameters: an UPDATE of row recId in edit mode (the editing
/// user becomes the owner), an INSERT otherwise.
void prepareReceiverWrite(ClientDataSet &ds, const ReceiverChange &c, bool edit, int recId, int ownerId);

} // namespace zvk::allowances
