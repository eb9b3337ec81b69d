/*
 * Builds the list query of the disables register, validates an entry and builds the INSERT or
 * UPDATE for it. The five stored reason flags of DisableEntry map to the columns MIZEZI_5 to
 * MIZEZI_9 in order. Validation comes before prepareDisableWrite.
 */
#include "DisablesLogic.h"

#include "ClientDataSet.h"

namespace zvk::allowances {

QString disablesListSelect()
{
    // The inner joins leave out rows with no matching user or form link. The left join keeps rows
    // with no SOCIALS_PRN match, and their ACCR_DATE is null.
    return QStringLiteral(
        "SELECT P.*, U.USER_NAME, L.DESCRIPTION AS FORM_NAME, SP.ACCR_DATE "
        "FROM dbo.SOCIALS_PRN_WITHOUT_PRC P (NOLOCK) "
        "INNER JOIN USERS U ON P.OWNER = U.USER_ID "
        "INNER JOIN dbo.SOCIALS_PRN_WITHOUT_PRC_LINKS L ON P.FORM = L.REC_ID "
        "LEFT OUTER JOIN dbo.SOCIALS_PRN SP ON P.FID = SP.FID "
        "WHERE P.REC_DATE BETWEEN :DATE_FROM AND :DATE_TO");
}

DisableFault fnValidateDisable(const DisableEntry &e)
{
    // Checks run in the fixed order form, FID, reasons, date. The first one that fails is the only
    // one reported.
    if (e.form < 0)
        return DisableFault::NoForm;
    const QString fid = e.fid.trimmed();
    // The FID is trimmed first and then rejected when it is empty or equals the fixed literal
    // compared here.
    if (fid.isEmpty() || fid == QLatin1String("000000000000"))
        return DisableFault::NoFid;
    // Only the form with ID kFormNeedingReason needs at least one of the stored reason flags.
    // Other forms pass with none set.
    if (e.form == kFormNeedingReason && std::none_of(e.reasons.begin(), e.reasons.end(), [](bool b) { return b; }))
        return DisableFault::NoReason;
    if (!e.opDate.isValid())
        return DisableFault::NoDate;
    return DisableFault::None;
}

QString faultMessage(DisableFault f)
{
    switch (f) {
    case DisableFault::None: return QString();
    case DisableFault::NoForm: return msg::ChooseForm;
    case DisableFault::NoFid: return msg::EnterFid;
    case DisableFault::NoReason: return msg::ChooseReason;
    case DisableFault::NoDate: return msg::EnterDate;
    }
    return QString();
}

void prepareDisableWrite(ClientDataSet &ds, const DisableEntry &e, bool edit, int recId, int ownerId)
{
    // The order of the entries in cols matches the order of e.reasons, so reasons[0] is written to
    // MIZEZI_5.
    static const QString cols[] = {QStringLiteral("MIZEZI_5"), QStringLiteral("MIZEZI_6"), QStringLiteral("MIZEZI_7"),
                                   QStringLiteral("MIZEZI_8"), QStringLiteral("MIZEZI_9")};
    QString sql;
    if (edit) {
        sql = QStringLiteral("UPDATE dbo.SOCIALS_PRN_WITHOUT_PRC SET FID = :FID, OWNER = :OWNER, FORM = :FORM");
        for (const QString &c : cols)
            sql += QStringLiteral(", %1 = :%1").arg(c);
        sql += QStringLiteral(", COMMENT = :COMMENT, OP_DATE = :OP_DATE WHERE REC_ID = :REC_ID");
    } else {
        sql = QStringLiteral("INSERT INTO dbo.SOCIALS_PRN_WITHOUT_PRC (FID, OWNER, FORM");
        for (const QString &c : cols)
            sql += QStringLiteral(", ") + c;
        sql += QStringLiteral(", COMMENT, OP_DATE) VALUES (:FID, :OWNER, :FORM");
        for (const QString &c : cols)
            sql += QStringLiteral(", :") + c;
        sql += QStringLiteral(", :COMMENT, :OP_DATE)");
    }
    ds.Close();
    ds.setCommandText(sql);
    ds.ParamByName(QStringLiteral("FID")).setAsString(e.fid.trimmed());
    ds.ParamByName(QStringLiteral("OWNER")).setAsInteger(ownerId);
    ds.ParamByName(QStringLiteral("FORM")).setAsInteger(e.form);
    // A set flag is stored as 1 and a cleared flag as NULL, never as 0.
    for (int i = 0; i < kStoredReasons; ++i) {
        DataParam &p = ds.ParamByName(cols[i]);
        if (e.reasons[size_t(i)])
            p.setAsInteger(1);
        else
            p.setNull();
    }
    const QString comment = e.comment.trimmed();
    // A comment that is blank after trimming is stored as NULL.
    if (comment.isEmpty())
        ds.ParamByName(QStringLiteral("COMMENT")).setNull();
    else
        ds.ParamByName(QStringLiteral("COMMENT")).setAsString(comment);
    ds.ParamByName(QStringLiteral("OP_DATE")).setAsDate(e.opDate);
    if (edit)
        ds.ParamByName(QStringLiteral("REC_ID")).setAsInteger(recId);
}

} // namespace zvk::allowances
