/*
 * Describes three field-form kinds as FieldFormSpec values, built once and handed out by
 * fieldFormSpec, and derives each kind's list, read, delete and write statements from its table
 * name. fnValidateFieldForm returns the first missing input of an entry, faultMessage turns it
 * into text, and prepareFieldFormWrite fills a data set with the insert or update and its
 * parameters. The local agent register follows the same pattern with its own list statement,
 * validation and write preparation. The write helpers only set the command text and parameters;
 * running the statement is left to the caller.
 */
#include "FieldWorkLogic.h"

#include "ClientDataSet.h"

namespace zvk::fieldwork {

// ============================================================== visits to families

namespace {

// Both region statements return DEPT_IDs from 1 to 99; the second passes DESCRIP through the
// server function fn_con2utf8 under the same column name. Only the visit form uses the second one.
const QString kRegionRawSQL =
    QStringLiteral(" select DEPT_ID, DESCRIP from DEPTS (NOLOCK) where DEPT_ID < 100 AND DEPT_ID > 0 ");
const QString kRegionUnicodeSQL = QStringLiteral(
    " select DEPT_ID, ORVEK2005.dbo.fn_con2utf8(DESCRIP) as DESCRIP  from DEPTS (NOLOCK) where DEPT_ID < 100 AND DEPT_ID > 0 ");

// The base spec: the other two kinds start from a copy of it and overwrite what differs, so any
// field not reassigned there keeps the value given here.
FieldFormSpec makeMonitoring()
{
    FieldFormSpec s;
    s.kind = FieldFormKind::Monitoring;
    s.table = QStringLiteral("MONITORINGIS_SHEDEGI");
    s.listCaption = QStringLiteral("მონიტორინგის შედეგი");
    s.listObjectName = QStringLiteral("TfrListMonitoringisShedegi");
    s.editorObjectName = QStringLiteral("TfrAddEditMonitoringisShedegi");
    // The entry's reason is an index into this list, and that index is what REASON receives.
    s.reasons = {QStringLiteral("01 "), QStringLiteral("02"), QStringLiteral("03"), QStringLiteral("04")};
    s.reasonColumns = 4;
    s.agentLabel = QStringLiteral("ÌÏÍÉÔÏÒÉ:");
    s.regionComboSQL = kRegionRawSQL;
    s.authoriseSQL = QStringLiteral("exec [PR_AUTORIZE_MONITORINGIS_SHEDEGI] :REC_ID");
    return s;
}

// Keeps the monitoring spec's region statement; its two reasons are laid out in a single column.
FieldFormSpec makeWrittenAct()
{
    FieldFormSpec s = makeMonitoring();
    s.kind = FieldFormKind::WrittenAct;
    s.table = QStringLiteral("SOCIAL_AGENT_CERILOBITI_AQTI");
    s.listCaption = QStringLiteral("წერილობითი აქტები");
    s.listObjectName = QStringLiteral("TfrListSocialAgentCerilobitiAqtri");
    s.editorObjectName = QStringLiteral("TfrAddEditSocialAgentCerilobitiAqti");
    s.reasons = {QStringLiteral("განმეორებითი გადამოწმების მიზეზი არ დასტურდება"),
                 QStringLiteral("სხვა (მიუთითეთ მიზეზი კომენტარში)")};
    s.reasonColumns = 1;
    s.checksPid = true;
    s.agentLabel = QStringLiteral("ÓÏÝÉÀËÖÒÉ ÀÂÄÍÔÉ:");
    // The procedure's name holds a blank and is written in brackets.
    s.authoriseSQL = QStringLiteral("exec [PR_AUTORIZE_CERILOBUTI AQTI] :REC_ID");
    return s;
}

// With the reason list emptied, validation skips the reason and comment checks and writes leave
// out REASON and REASON_COMMENT; the cleared authorisation statement and offersAdd false mark the
// kind as not offering authorisation or adding.
FieldFormSpec makeVisitForm()
{
    FieldFormSpec s = makeMonitoring();
    s.kind = FieldFormKind::VisitForm;
    s.table = QStringLiteral("SOCIAL_AGENT_VISIT_FORM");
    s.listCaption = QStringLiteral("სოციალური აგენტის ვიზიტის ფორმების სია");
    s.listObjectName = QStringLiteral("TfrListVisitForm");
    s.editorObjectName = QStringLiteral("TfrAddEditVisitForm");
    s.reasons.clear();
    s.reasonColumns = 0;
    s.reasonNeedingComment = -1;
    s.checksPid = true;
    s.headEditable = true;
    s.agentLabel = QStringLiteral("ÓÏÝÉÀËÖÒÉ ÀÂÄÍÔÉ:");
    s.regionComboSQL = kRegionUnicodeSQL;
    s.offersAdd = false;
    s.deleteNeedsPower = true;
    s.authoriseSQL.clear();
    s.listsAllUserColumns = true;
    return s;
}

} // namespace

// The table name is spliced into the text and only REC_ID is a bound parameter; deletes name the
// table under dbo.
QString FieldFormSpec::deleteSQL() const
{
    return QStringLiteral("DELETE from dbo.%1 where REC_ID=:REC_ID").arg(table);
}

QString FieldFormSpec::prepareSQL() const
{
    return QStringLiteral("select * from %1 where REC_ID=:REC_ID").arg(table);
}

// Example for monitoring: "select V.*, U.USER_NAME, U.USER_FULL_NAME from MONITORINGIS_SHEDEGI V
// (NOLOCK) inner join USERS U ... where V.OP_DATE between :DATE_FROM and :DATE_TO". The inner join
// leaves out rows whose OWNER has no USERS row.
QString FieldFormSpec::listSelect() const
{
    // The password digest of USERS is never selected: the user columns are named.
    const QString users = listsAllUserColumns
        ? QStringLiteral("U.USER_ID, U.USER_NAME, U.USER_FULL_NAME, U.REGION_ID, U.GROUP_ID, U.USER_LAST_LOGIN")
        : QStringLiteral("U.USER_NAME, U.USER_FULL_NAME");
    return QStringLiteral("select V.*, %1 from %2 V (NOLOCK) inner join USERS U (NOLOCK) on V.OWNER = U.USER_ID "
                          "where V.OP_DATE between :DATE_FROM and :DATE_TO")
        .arg(users, table);
}

// The three specs are function-local statics, built once on the first call, so the returned
// references stay valid for the whole program run.
const FieldFormSpec &fieldFormSpec(FieldFormKind kind)
{
    static const FieldFormSpec monitoring = makeMonitoring();
    static const FieldFormSpec act = makeWrittenAct();
    static const FieldFormSpec visit = makeVisitForm();
    switch (kind) {
    case FieldFormKind::Monitoring: return monitoring;
    case FieldFormKind::WrittenAct: return act;
    case FieldFormKind::VisitForm: return visit;
    }
    // A value outside the three kinds falls back to the monitoring spec.
    return monitoring;
}

// Lists the departments above 100 that belong to the given region; the region ID is appended as a
// number, not bound as a parameter.
QString districtComboSQL(int regionId)
{
    return QStringLiteral(" select DEPT_ID, ORVEK2005.dbo.fn_con2utf8(DESCRIP) as DESCRIP from ORVEK2005.dbo.DEPTS (NOLOCK) "
                          "where DEPT_ID > 100 and REGION_ID=")
           + QString::number(regionId);
}

// Checks run in a fixed order and the first failure wins: FID, PID, reason, comment, district,
// agent.
FieldFormFault fnValidateFieldForm(const FieldFormSpec &form, const FieldFormEntry &e)
{
    const QString fid = e.fid.trimmed();
    // After trimming, an empty FID or one of twelve zeros counts as missing; for the PID, eleven
    // zeros do.
    if (fid.isEmpty() || fid == QLatin1String("000000000000"))
        return FieldFormFault::NoFid;
    const QString pid = e.pid.trimmed();
    if (pid.isEmpty() || pid == QLatin1String("00000000000"))
        return FieldFormFault::NoPid;
    // The reason must index the list: with two reasons, a reason of 2 or -1 gives NoReason. A
    // comment is required only for the reason equal to reasonNeedingComment.
    if (!form.reasons.isEmpty()) {
        if (e.reason < 0 || e.reason >= form.reasons.size())
            return FieldFormFault::NoReason;
        if (e.reason == form.reasonNeedingComment && e.comment.trimmed().isEmpty())
            return FieldFormFault::NoComment;
    }
    // A negative district or agent ID means none was chosen; 0 passes.
    if (e.districtId < 0)
        return FieldFormFault::NoDistrict;
    if (e.agentId < 0)
        return FieldFormFault::NoAgent;
    return FieldFormFault::None;
}

// NoReason and NoComment share one message.
QString faultMessage(FieldFormFault f)
{
    switch (f) {
    case FieldFormFault::None: return QString();
    case FieldFormFault::NoFid: return msg::EnterFid;
    case FieldFormFault::NoPid: return msg::EnterPid;
    case FieldFormFault::NoReason:
    case FieldFormFault::NoComment: return msg::StateReason;
    case FieldFormFault::NoDistrict: return msg::StateDistrict;
    case FieldFormFault::NoAgent: return msg::StateAgent;
    }
    return QString();
}

// Example for monitoring in edit mode: "UPDATE MONITORINGIS_SHEDEGI SET FID=:FID,
// OP_DATE=:OP_DATE, ..., REASON_COMMENT=:REASON_COMMENT WHERE REC_ID=:REC_ID". An insert builds
// column list and value list from the same list, so they stay in the same order.
void prepareFieldFormWrite(ClientDataSet &ds, const FieldFormSpec &form, const FieldFormEntry &e, bool edit,
                           int recId, int declId, int ownerId)
{
    QStringList cols = {QStringLiteral("FID"), QStringLiteral("OP_DATE"), QStringLiteral("REGION_ID"),
                        QStringLiteral("ZIP_CODE"), QStringLiteral("ADDRESS"), QStringLiteral("SCORE"),
                        QStringLiteral("LAST_DECL_REC_ID"), QStringLiteral("FAMILY_OWNER"), QStringLiteral("SACODE"),
                        QStringLiteral("HEAD_OF_DEPARTAMENT")};
    const bool reasons = !form.reasons.isEmpty();
    if (reasons)
        cols << QStringLiteral("REASON") << QStringLiteral("REASON_COMMENT");
    QString sql;
    if (edit) {
        QStringList sets;
        for (const QString &c : cols)
            sets << QStringLiteral("%1=:%1").arg(c);
        sql = QStringLiteral("UPDATE %1 SET %2 WHERE REC_ID=:REC_ID").arg(form.table, sets.join(QStringLiteral(", ")));
    } else {
        // Only inserts write OWNER and STATE; a new row starts at STATE 0, and an update leaves
        // both as they are.
        cols << QStringLiteral("OWNER") << QStringLiteral("STATE");
        sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (:%3)")
                  .arg(form.table, cols.join(QStringLiteral(", ")), cols.join(QStringLiteral(", :")));
    }
    // The set is closed before the new statement is assigned and its parameters are filled.
    ds.Close();
    ds.setCommandText(sql);
    // Empty text is written as NULL rather than an empty string; FID, ZIP code, PID and comment
    // are trimmed first, while address and head are not.
    auto text = [&](const QString &name, const QString &v) {
        if (v.isEmpty())
            ds.ParamByName(name).setNull();
        else
            ds.ParamByName(name).setAsString(v);
    };
    text(QStringLiteral("FID"), e.fid.trimmed());
    // An invalid visit date is written as NULL.
    if (e.visitDate.isValid())
        ds.ParamByName(QStringLiteral("OP_DATE")).setAsDate(e.visitDate);
    else
        ds.ParamByName(QStringLiteral("OP_DATE")).setNull();
    ds.ParamByName(QStringLiteral("REGION_ID")).setAsInteger(e.districtId);
    text(QStringLiteral("ZIP_CODE"), e.zipCode.trimmed());
    text(QStringLiteral("ADDRESS"), e.address);
    ds.ParamByName(QStringLiteral("SCORE")).setAsInteger(qint64(e.score)); // truncated
    ds.ParamByName(QStringLiteral("LAST_DECL_REC_ID")).setAsInteger(declId);
    text(QStringLiteral("FAMILY_OWNER"), e.pid.trimmed());
    ds.ParamByName(QStringLiteral("SACODE")).setAsInteger(e.agentId);
    text(QStringLiteral("HEAD_OF_DEPARTAMENT"), e.head);
    if (reasons) {
        ds.ParamByName(QStringLiteral("REASON")).setAsInteger(e.reason);
        text(QStringLiteral("REASON_COMMENT"), e.comment.trimmed());
    }
    if (edit) {
        ds.ParamByName(QStringLiteral("REC_ID")).setAsInteger(recId);
    } else {
        ds.ParamByName(QStringLiteral("OWNER")).setAsInteger(ownerId);
        ds.ParamByName(QStringLiteral("STATE")).setAsInteger(0);
    }
}

// ============================================================== local agent register

QString socAgentsListSQL(bool byCode)
{
    // Lists only agents that have a row in both tables and an open contract, one with
    // CONTRACT_END_DATE null; byCode narrows the list to one SACODE bound as a parameter.
    QString sql = QStringLiteral(
        "select A.SACODE, A.FULL_NAME, B.FULL_NAME as FULL_NAME_ORVEK2005, A.RAION, A.STATUS, A.REC_ID, "
        "B.REC_ID as REC_ID_ORVEK2005 from SOCIAL_AGENTS_VURT A (NOLOCK) inner join SOCIAL_AGENTS B (NOLOCK) "
        "on A.SACODE = B.SACODE and B.CONTRACT_END_DATE is NULL");
    if (byCode)
        sql += QStringLiteral(" where B.SACODE = :SACODE");
    return sql;
}

// Built once on the first call and returned by reference, in the order of this initializer.
const QStringList &districtNames()
{
    static const QStringList names = {
        QStringLiteral("ÀÁÀÛÀ"), QStringLiteral("ÀÃÉÂÄÍÉ"), QStringLiteral("ÀÌÁÒÏËÀÖÒÉ"), QStringLiteral("ÀÓÐÉÍÞÀ"),
        QStringLiteral("ÀáÀËÂÏÒÉ"), QStringLiteral("ÀáÀËØÀËÀØÉ"), QStringLiteral("ÀáÀËÝÉáÄ"), QStringLiteral("ÀáÌÄÔÀ"),
        QStringLiteral("ÁÀÈÖÌÉ"), QStringLiteral("ÁÀÙÃÀÈÉ"), QStringLiteral("ÁÏËÍÉÓÉ"), QStringLiteral("ÁÏÒãÏÌÉ"),
        QStringLiteral("ÂÀÒÃÀÁÀÍÉ"), QStringLiteral("ÂËÃÀÍÉ"), QStringLiteral("ÂÏÒÉ"), QStringLiteral("ÂÖÒãÀÀÍÉ"),
        QStringLiteral("ÃÄÃÏ×ËÉÓßÚÀÒÏ"), QStringLiteral("ÃÉÃÖÁÄ"), QStringLiteral("ÃÌÀÍÉÓÉ"), QStringLiteral("ÃÖÛÄÈÉ"),
        QStringLiteral("ÅÀÊÄ"), QStringLiteral("ÅÀÍÉ"), QStringLiteral("ÆÄÓÔÀ×ÏÍÉ"), QStringLiteral("ÆÖÂÃÉÃÉ"),
        QStringLiteral("ÈÄÈÒÉßÚÀÒÏ"), QStringLiteral("ÈÄËÀÅÉ"), QStringLiteral("ÈÄÒãÏËÀ"), QStringLiteral("ÈÉÀÍÄÈÉ"),
        QStringLiteral("ÉÓÀÍÉ"), QStringLiteral("ÊÀÓÐÉ"), QStringLiteral("ÊÏÃÏÒÉ"), QStringLiteral("ËÀÂÏÃÄáÉ"),
        QStringLiteral("ËÀÍÜáÖÈÉ"), QStringLiteral("ËÄÍÔÄáÉ"), QStringLiteral("ÌÀÒÍÄÖËÉ"), QStringLiteral("ÌÀÒÔÅÉËÉ"),
        QStringLiteral("ÌÄÓÔÉÀ"), QStringLiteral("ÌÈÀßÌÉÍÃÀ"), QStringLiteral("ÌÝáÄÈÀ"), QStringLiteral("ÍÉÍÏßÌÉÍÃÀ"),
        QStringLiteral("ÏÆÖÒÂÄÈÉ"), QStringLiteral("ÏÍÉ"), QStringLiteral("ÒÖÓÈÀÅÉ"), QStringLiteral("ÓÀÂÀÒÄãÏ"),
        QStringLiteral("ÓÀÌÔÒÄÃÉÀ"), QStringLiteral("ÓÀÜáÄÒÄ"), QStringLiteral("ÓÄÍÀÊÉ"), QStringLiteral("ÓÉÙÍÀÙÉ"),
        QStringLiteral("ÔÚÉÁÖËÉ"), QStringLiteral("×ÏÈÉ"), QStringLiteral("ØÀÒÄËÉ"), QStringLiteral("ØÄÃÀ"),
        QStringLiteral("ØÏÁÖËÄÈÉ"), QStringLiteral("ØÖÈÀÉÓÉ"), QStringLiteral("ÚÀÆÁÄÂÉ"), QStringLiteral("ÚÅÀÒÄËÉ"),
        QStringLiteral("ÛÖÀáÄÅÉ"), QStringLiteral("ÜÏáÀÔÀÖÒÉ"), QStringLiteral("ÜáÏÒÏßÚÖ"), QStringLiteral("ÝÀÂÄÒÉ"),
        QStringLiteral("ßÀËÄÍãÉáÀ"), QStringLiteral("ßÀËÊÀ"), QStringLiteral("ßÚÀËÔÖÁÏ"), QStringLiteral("àÉÀÈÖÒÀ"),
        QStringLiteral("áÀÒÀÂÀÖËÉ"), QStringLiteral("áÀÛÖÒÉ"), QStringLiteral("áÄËÅÀÜÀÖÒÉ"), QStringLiteral("áÏÁÉ"),
        QStringLiteral("áÏÍÉ"), QStringLiteral("áÖËÏ"),
    };
    return names;
}

// After trimming, a blank code and "0000" both count as empty.
bool isEmptyAgentCode(const QString &code)
{
    const QString c = code.trimmed();
    return c.isEmpty() || c == QLatin1String("0000");
}

// The code is checked before the district, so an entry missing both reports NoCode.
SocAgentFault fnValidateSocAgent(const SocAgentEntry &e)
{
    if (isEmptyAgentCode(e.code))
        return SocAgentFault::NoCode;
    if (e.district.trimmed().isEmpty())
        return SocAgentFault::NoDistrict;
    return SocAgentFault::None;
}

QString faultMessage(SocAgentFault f)
{
    switch (f) {
    case SocAgentFault::None: return QString();
    case SocAgentFault::NoCode: return msg::StateAgentCode;
    case SocAgentFault::NoDistrict: return msg::StateDistrict;
    }
    return QString();
}

void prepareSocAgentWrite(ClientDataSet &ds, const SocAgentEntry &e, bool edit, int recId)
{
    ds.Close();
    // An update looks the row up by its old recId and can move it to e.newRecId; SACODE is written
    // only on insert, so editing never changes an agent's code.
    if (edit) {
        ds.setCommandText(QStringLiteral(
            "UPDATE SOCIAL_AGENTS_VURT SET REC_ID = :NEW_REC_ID, FULL_NAME = :FULL_NAME, RAION = :RAION WHERE REC_ID = :REC_ID"));
        ds.ParamByName(QStringLiteral("REC_ID")).setAsInteger(recId);
    } else {
        ds.setCommandText(QStringLiteral(
            "INSERT INTO SOCIAL_AGENTS_VURT (REC_ID, FULL_NAME, RAION, SACODE, STATUS) "
            "VALUES (:NEW_REC_ID, :FULL_NAME, :RAION, :SACODE, 1)"));
        ds.ParamByName(QStringLiteral("SACODE")).setAsString(e.code.trimmed());
    }
    // Both statements take the new record ID and the trimmed name and district; inserts also set
    // STATUS to 1.
    ds.ParamByName(QStringLiteral("NEW_REC_ID")).setAsInteger(e.newRecId);
    ds.ParamByName(QStringLiteral("FULL_NAME")).setAsString(e.name.trimmed());
    ds.ParamByName(QStringLiteral("RAION")).setAsString(e.district.trimmed());
}

} // namespace zvk::fieldwork
