/*
 * Builds the list query of deletion requests, decides whether a declaration's district belongs to
 * the user, validates an entry and fills a dataset with its write statement. The reason list, the
 * reason index stored in REASON and the "other reason" comment rule depend on each other through
 * kOtherReasonIndex and kDeleteReasonCount. Validation comes before prepareDeleteWrite.
 */
#include "DeletesLogic.h"

#include "ClientDataSet.h"
#include "Session.h"

namespace zvk::allowances {

// Built once and returned by reference. The position of an item is the value stored in REASON, so
// the item at index 10 (labelled "11:") is the one kOtherReasonIndex refers to.
const QStringList &deleteReasonItems()
{
    static const QStringList items = {
        QStringLiteral("1: ÏãÀáÉÓ ßÄÅÒÈÀ ÛÄÌÀÃÂÄÍËÏÁÉÓ ÝÅËÉËÄÁÀ\t"),
        QStringLiteral("2: ÓÀÝáÏÅÒÄÁÄËÉ ÀÃÂÉËÉÓ ÝÅËÉËÄÁÀ\t"),
        QStringLiteral("3: ÏãÀáÉÓ ßÄÅÒÉÓ ÓÏÝÉÀËÖÒÉ ÓÔÀÔÖÓÉÓ ÛÄÝÅËÀ\t"),
        QStringLiteral("4: ÃÀÊÌÀÚÏ×ÉËÄÁÖËÉ ÓÀÜÉÅÀÒÉ\t"),
        QStringLiteral("5: ÓÀÀÒÓÄÁÏ ÛÄÌßÄÏÁÉÓ ÃÀÍÉÛÅÍÉÓ ÛÄÜÄÒÄÁÀ\t"),
        QStringLiteral("6: ÏãÀáÉÓ ÀÍ ÏãÀáÉÓ ßÄÅÒ(ÄÁ)ÉÓ ÃÖÁËÉÒÄÁÀ\t"),
        QStringLiteral("7: ÂÀÍÌÄÏÒÄÁÉÈÉ ÛÄ×ÀÓÄÁÀ ÓÀÊÏÍÔÒÏËÏ ÓÉÄÁÉÓ ÌÉáÄÃÅÉÈ\t"),
        QStringLiteral("8: ÂÀÍÌÄÏÒÄÁÉÈÉ ÛÄ×ÀÓÄÁÉÓ ÂÀÍÀÝáÀÃÉ\t"),
        QStringLiteral("9: ÂÀÍÌÄÏÒÄÁÉÈÉ ÛÄ×ÀÓÄÁÀ ÂÄÍÄÒÉÒÄÁÖËÉ ÓÉÄÁÉÓ ÌÉáÄÃÅÉÈ\t"),
        QStringLiteral("10: ÖÀÒÉ ÌÏÍÀÝÄÌÈÀ ÁÀÆÀÛÉ ÒÄÂÉÓÔÒÀÝÉÀÆÄ\t"),
        QStringLiteral("11: ÓáÅÀ ÌÉÆÄÆÉ (ÌÉÖÈÉÈÄÈ)\t"),
        QStringLiteral("12: ÓÀÃÀÆÙÅÄÅÏ ÅÀÖÜÄÒÉÓ ÂÀÝÄÌÉÓ ÛÄÜÄÒÄÁÀ"),
        QStringLiteral("13: ÌÏÍÉÔÏÒÉÍÂÉÓ ÛÄÃÄÂÀÈ ÌÏßÏÃÄÁÖËÉ ÉÍ×ÏÒÌÀÝÉÀ ÀÍ ÛÄßÚÅÄÔÉÓ ÏØÌÉ"),
    };
    return items;
}

// The district name is placed between the two fixed parts of the Unicode warning.
QString delmsg::otherDistrict(const QString &districtName)
{
    return QStringLiteral("გაფრთხილება - ოჯახის ბოლო დეკლარაცია შევსებულია სხვა რაიონში  (") + districtName
           + QStringLiteral(") დარწმუნებული ხართ, რომ გინდათ წაშლა?");
}

QString deletesListSelect(bool notDeletedOnly)
{
    QString sql = QStringLiteral(
        "select P.*, U.USER_NAME, R.REASON_TXT from dbo.FIDS_FOR_DELETE P (NOLOCK) "
        "inner join USERS U (NOLOCK) on P.OWNER = U.USER_ID "
        "inner join FIDS_FOR_DELETE_REASONS R (NOLOCK) on R.REASON_ID = P.REASON "
        "where P.REC_DATE between :DATE_FROM and :DATE_TO");
    // NEW = 2 is kDeleteNotDeleted. The condition goes after the date range, so the caller's FID
    // or region condition can still follow.
    if (notDeletedOnly)
        sql += QStringLiteral(" and P.NEW = 2");
    return sql;
}

// Any equal pair matches. Otherwise only a user of region 1..13 can match, and only with a
// department number above 99 whose topRegionOf equals the user's region. So 305 counts for region
// 3 when topRegionOf(305) is 3, while a user whose number is above 13 matches exact numbers only.
bool fnSameDistrict(int declarationRegion, int userRegion)
{
    if (declarationRegion == userRegion)
        return true;
    // A user of a whole region works for all of its departments.
    return userRegion >= 1 && userRegion <= 13 && declarationRegion > 99 && topRegionOf(declarationRegion) == userRegion;
}

DeleteFault fnValidateDelete(const DeleteEntry &e)
{
    // The reason is checked first, so an empty entry (reason -1) reports NoReason before NoFid.
    if (e.reason < 0 || e.reason >= kDeleteReasonCount)
        return DeleteFault::NoReason;
    if (fnIsEmptyFid(e.fid))
        return DeleteFault::NoFid;
    if (fnIsEmptyPid(e.pid))
        return DeleteFault::NoPid;
    // The comment rule applies only to the other reason. A comment that is shorter than
    // kMinOtherComment after trimming fails, so spaces do not count.
    if (e.reason == kOtherReasonIndex && e.comment.trimmed().size() < kMinOtherComment)
        return DeleteFault::NoComment;
    return DeleteFault::None;
}

QString faultMessage(DeleteFault f)
{
    switch (f) {
    case DeleteFault::None: return QString();
    case DeleteFault::NoReason: return delmsg::ChooseReason;
    case DeleteFault::NoFid: return msg::EnterFid;
    case DeleteFault::NoPid: return msg::EnterPid;
    case DeleteFault::NoComment: return delmsg::EnterComment;
    }
    return QString();
}

void prepareDeleteWrite(ClientDataSet &ds, const DeleteEntry &e, bool edit, int recId, int ownerId)
{
    ds.Close();
    // A new row always starts as pending (NEW = 0). The UPDATE does not touch NEW, so editing
    // keeps the request's processing state.
    ds.setCommandText(edit ? QStringLiteral("UPDATE dbo.FIDS_FOR_DELETE SET FID = :FID, FAMILY_OWNER_PID = :PID, "
                                            "OWNER = :OWNER, REASON = :REASON, COMMENT = :COMMENT WHERE REC_ID = :REC_ID")
                           : QStringLiteral("INSERT INTO dbo.FIDS_FOR_DELETE (FID, FAMILY_OWNER_PID, OWNER, REASON, "
                                            "COMMENT, NEW) VALUES (:FID, :PID, :OWNER, :REASON, :COMMENT, 0)"));
    ds.ParamByName(QStringLiteral("FID")).setAsString(e.fid.trimmed());
    ds.ParamByName(QStringLiteral("PID")).setAsString(e.pid.trimmed());
    ds.ParamByName(QStringLiteral("OWNER")).setAsInteger(ownerId);
    ds.ParamByName(QStringLiteral("REASON")).setAsInteger(e.reason);
    // Any reason other than "other" stores a NULL comment, so editing an entry away from that
    // reason clears the comment it had.
    if (e.reason == kOtherReasonIndex)
        ds.ParamByName(QStringLiteral("COMMENT")).setAsString(e.comment.trimmed());
    else
        ds.ParamByName(QStringLiteral("COMMENT")).setNull();
    if (edit)
        ds.ParamByName(QStringLiteral("REC_ID")).setAsInteger(recId);
}

} // namespace zvk::allowances
