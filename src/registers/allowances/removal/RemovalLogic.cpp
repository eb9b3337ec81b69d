/*
 * Provides the data and statement builders behind the removal windows. A table of FID utilities
 * binds each button to a server procedure and its arguments in call order. A utility run goes
 * through fidUtility, fnCheckUtility and prepareUtilityCall, which binds exactly the markers that
 * utilityStatement wrote. The two removal queues each carry their own queries and minimum comment
 * length, used by the validators and the write builders. ControlImporter writes outside rows into
 * DATA_FOR_CONTROL_FIDS in sets, and when a later set fails it deletes the rows that the earlier
 * sets added.
 */
#include "RemovalLogic.h"

#include "ClientDataSet.h"
#include "RegisterFilter.h"
#include "ScoreImport.h"

#include <QSet>
#include <stdexcept>

namespace zvk::removal {

bool isEmptyFid(const QString &fid)
{
    // A FID counts as empty when fnFIDFilter returns nothing for it; any further rule is decided
    // by that filter.
    return fnFIDFilter(fid).isEmpty();
}

// ---------------------------------------------------------------- FID utilities

const QList<FidUtility> &fidUtilities()
{
    using A = UtilArg;
    // Built once on first use; each entry gives the button name, caption, procedure and argument
    // kinds, in the order the exec takes them.
    static const QList<FidUtility> list = {
        {QStringLiteral("btRestAppFromHist"), QStringLiteral("Restore Appl V1"),
         QStringLiteral("RESTORE_LAST_APPLICATION_FROM_HISTORY"), {A::Fid}},
        {QStringLiteral("btRestoreAPP_V2"), QStringLiteral("Restore Appl V2"),
         QStringLiteral("RESTORE_LAST_APPLICATION2_FROM_HISTORY"), {A::Fid}},
        {QStringLiteral("btRestoreAPP_V3"), QStringLiteral("Restore Appl V3"),
         QStringLiteral("RESTORE_LAST_APPLICATION_V3_FROM_HISTORY"), {A::Fid}},
        {QStringLiteral("btRestoreDeclaration"), QStringLiteral("Restore Decl (all vrersion)"),
         QStringLiteral("RESTORE_LAST_DECLARATIONN_FROM_HISTORY_REST_DOC_DOC"), {A::Fid, A::Comment, A::Date}},
        {QStringLiteral("btCalculateFamily"), QStringLiteral("ÀÒØÉÅÀÝÉÀ ÃÀ ×ÏÒÌÖËÉÓ ÃÀÈÅËÀ Old"),
         QStringLiteral("CALCULATE_FAMILY"), {A::Fid}},
        {QStringLiteral("btCalculateFamilyV2"), QStringLiteral("ÀÒØÉÅÀÝÉÀ ÃÀ ×ÏÒÌÖËÉÓ ÃÀÈÅËÀ V2"),
         QStringLiteral("CALCULATE_FAMILY_V2"), {A::Fid}},
        {QStringLiteral("btReCalc"), QStringLiteral("×ÏÒÌÖËÉÓ ÂÀÃÀÈÅËÀ Old"), QStringLiteral("RECALCULATE_FID"), {A::Fid}},
        {QStringLiteral("btReCalcV2"), QStringLiteral("×ÏÒÌÖËÉÓ ÂÀÃÀÈÅËÀ V2"), QStringLiteral("RECALCULATE_FID_V2"), {A::Fid}},
        {QStringLiteral("btUpdateSocialPRC"), QStringLiteral("ÌÏÍÀÝÄÌÄÁÉÓ ÜÀÓßÏÒÄÁÀ"), QStringLiteral("UPDATE_SOCIAL_PRC"),
         {A::Fid, A::One}},
        {QStringLiteral("btRemoveBlockStatus"), QStringLiteral("SOCIALS_PRN-ÉÓ ÓÔÀÔÖÓÉÓÉ ÌÏáÓÍÀ"),
         QStringLiteral("REMOVE_BLOCK_STATUS"), {A::Fid, A::Date}},
        {QStringLiteral("btForma4"), QStringLiteral("Fofma #4"), QStringLiteral("FILL_SOCIALS_PRN_FID"), {A::Fid}},
        {QStringLiteral("btDelAppl"), QStringLiteral("Del Appl"), QStringLiteral("MOVE_APPLICATION_HISTORY"), {A::Fid}},
        {QStringLiteral("btDelAppV2"), QStringLiteral("Del Appl V2"), QStringLiteral("MOVE_LAST_APPLICATION2_HISTORY"),
         {A::Fid, A::UserId, A::Comment}},
        {QStringLiteral("btDeleteF3"), QStringLiteral("Del F3"), QStringLiteral("MOVE_FORM_3_HISTORY"),
         {A::Fid, A::UserId, A::Comment}},
        {QStringLiteral("btChangeCancel3Year"), QStringLiteral("Change CANCEL_3_Year"),
         QStringLiteral("PR_CHANGE_F3_CANCEL_3_YEAR"), {A::Fid}},
        {QStringLiteral("btChangeMoneyReciever"), QStringLiteral("×ÖËÉÓ ÌÉÌÙÄÁÉÓ ÛÄÝÅËÉÓ ÓÊÒÉÐÔÉ"),
         QStringLiteral("RUN_CHANGE_MONEY_RECIVER"), {}},
    };
    return list;
}

const FidUtility &fidUtility(const QString &button)
{
    // This is a linear search, and the first entry whose button name matches wins.
    for (const FidUtility &u : fidUtilities())
        if (u.button == button)
            return u;
    // An unknown name throws rather than returning a default, so every wired button must appear in
    // the table.
    throw std::invalid_argument("unknown utility button");
}

const QStringList &utilsForAllButtons()
{
    // This list holds a subset of the button names in the utility table.
    static const QStringList list = {QStringLiteral("btUpdateSocialPRC"), QStringLiteral("btRemoveBlockStatus"),
                                     QStringLiteral("btChangeMoneyReciever")};
    return list;
}

namespace {
QString markerOf(UtilArg a)
{
    switch (a) {
    case UtilArg::Fid: return QStringLiteral(":FID");
    case UtilArg::Comment: return QStringLiteral(":COMMENT");
    case UtilArg::Date: return QStringLiteral(":OP_DATE");
    case UtilArg::UserId: return QStringLiteral(":USER_ID");
    // One is written into the statement as the literal 1 instead of a parameter, so nothing is
    // bound for it.
    case UtilArg::One: return QStringLiteral("1");
    }
    // Reached only for a value outside the enum.
    return QString();
}
} // namespace

QString utilityStatement(const FidUtility &u)
{
    QStringList args;
    for (UtilArg a : u.args)
        args << markerOf(a);
    // For example, btRemoveBlockStatus gives "exec REMOVE_BLOCK_STATUS :FID, :OP_DATE",
    // btUpdateSocialPRC gives "exec UPDATE_SOCIAL_PRC :FID, 1", and btChangeMoneyReciever gives
    // just "exec RUN_CHANGE_MONEY_RECIVER".
    QString sql = QStringLiteral("exec ") + u.procedure;
    if (!args.isEmpty())
        sql += u' ' + args.join(QStringLiteral(", "));
    return sql;
}

UtilityFault fnCheckUtility(const FidUtility &u, const UtilityInput &in)
{
    // The comment is checked before the FID, so when both are missing NoComment is the fault
    // reported.
    if (u.needsComment() && in.comment.trimmed().isEmpty())
        return UtilityFault::NoComment;
    if (u.needsFid() && isEmptyFid(in.fid))
        return UtilityFault::NoFid;
    return UtilityFault::None;
}

QString faultMessage(UtilityFault f)
{
    switch (f) {
    case UtilityFault::None: return QString();
    case UtilityFault::NoFid: return msg::EnterFid;
    case UtilityFault::NoComment: return msg::StateComment;
    }
    return QString();
}

void prepareUtilityCall(ClientDataSet &ds, const FidUtility &u, const UtilityInput &in)
{
    ds.Close();
    ds.setCommandText(utilityStatement(u));
    // Only the utility's own arguments are bound, which matches the markers in the command text;
    // the FID is trimmed, while the comment is sent as typed.
    for (UtilArg a : u.args) {
        switch (a) {
        case UtilArg::Fid: ds.ParamByName(QStringLiteral("FID")).setAsString(in.fid.trimmed()); break;
        case UtilArg::Comment: ds.ParamByName(QStringLiteral("COMMENT")).setAsString(in.comment); break;
        case UtilArg::Date: ds.ParamByName(QStringLiteral("OP_DATE")).setAsDate(in.date); break;
        case UtilArg::UserId: ds.ParamByName(QStringLiteral("USER_ID")).setAsInteger(in.userId); break;
        case UtilArg::One: break;
        }
    }
}

// ---------------------------------------------------------------- removal queues

const QueueDef &applicationsQueue()
{
    // The applications queue takes its source from APPLICATIONS2_ARC. Its pending query counts
    // entries still NEW = 0 other than :REC_ID, and a comment must have at least 6 characters.
    static const QueueDef q{QStringLiteral("FIDS_FOR_DELETE_APP2"),
                            QStringLiteral("SELECT * FROM APPLICATIONS2_ARC where FID=:FID"),
                            QStringLiteral("SELECT * FROM FIDS_FOR_DELETE_APP2 where FID=:FID and NEW = 0 and REC_ID <> :REC_ID"),
                            QStringLiteral("select * from dbo.FIDS_FOR_DELETE_APP2 where REC_ID=:REC_ID"),
                            QStringLiteral("OP_DATE"),
                            6};
    return q;
}

const QueueDef &fidsQueue()
{
    // The all-FIDs queue checks the family against vw_ALL_FIDS and needs a comment of at least 5
    // characters.
    static const QueueDef q{QStringLiteral("FIDS_FOR_DELETE_ALL"),
                            QStringLiteral("SELECT * FROM dbo.vw_ALL_FIDS where FID=:FID"),
                            QStringLiteral("SELECT * FROM FIDS_FOR_DELETE_ALL where FID=:FID and NEW = 0 and REC_ID <> :REC_ID"),
                            QStringLiteral("select * from dbo.FIDS_FOR_DELETE_ALL where REC_ID=:REC_ID "),
                            QStringLiteral("COMMENT"),
                            5};
    return q;
}

QString queueListSelect(const QueueDef &q)
{
    // The table name is spliced in from the queue definition, while the date range is bound.
    // Because of the inner join, an entry whose OWNER has no USERS row is left out.
    return QStringLiteral("SELECT P.*, U.USER_NAME FROM dbo.%1 P (NOLOCK) "
                          "INNER JOIN USERS U (NOLOCK) ON P.OWNER = U.USER_ID "
                          "WHERE P.REC_DATE BETWEEN :DATE_FROM AND :DATE_TO")
        .arg(q.table);
}

const QStringList &app2Reasons()
{
    // A reason is stored as its index in this list, so index 0 is the item prefixed "1:" and the
    // valid range is 0 to 6.
    static const QStringList list = {
        QStringLiteral("1: ÏãÀáÉÓ ßÄÅÒÈÀ ÛÄÌÀÃÂÄÍËÏÁÉÓ ÝÅËÉËÄÁÀ\t"),
        QStringLiteral("2: ÓÀÝáÏÅÒÄÁÄËÉ ÀÃÂÉËÉÓ ÝÅËÉËÄÁÀ\t"),
        QStringLiteral("3: ÏãÀáÉÓ ßÄÅÒÉÓ ÓÏÝÉÀËÖÒÉ ÓÔÀÔÖÓÉÓ ÛÄÝÅËÀ\t"),
        QStringLiteral("4: ÃÀÊÌÀÚÏ×ÉËÄÁÖËÉ ÓÀÜÉÅÀÒÉ\t"),
        QStringLiteral("5: ÓÀÀÒÓÄÁÏ ÛÄÌßÄÏÁÉÓ ÃÀÍÉÛÅÍÉÓ ÛÄÜÄÒÄÁÀ\t"),
        QStringLiteral("6: ÁÏËÏ ÛÄ×ÀÓÄÁÉÃÀÍ ÂÀÓÖËÉÀ 1 ßÄËÆÄ ÌÄÔÉ"),
        QStringLiteral("7: ÓáÅÀ ÌÉÆÄÆÉ (ÌÉÖÈÉÈÄÈ)\t"),
    };
    return list;
}

QueueFault fnValidateApp2(const App2Entry &e)
{
    // An index outside the list, such as -1 when nothing is chosen, gives NoReason. The checks run
    // in order: reason, then FID, then comment.
    if (e.reason < 0 || e.reason >= app2Reasons().size())
        return QueueFault::NoReason;
    if (isEmptyFid(e.fid))
        return QueueFault::NoFid;
    // The minimum length applies only to the other reason and counts trimmed characters: "  abc  "
    // gives 3, which is below 6, so ShortComment.
    if (e.reason == kOtherReason && e.comment.trimmed().size() < applicationsQueue().minComment)
        return QueueFault::ShortComment;
    return QueueFault::None;
}

QueueFault fnValidateFidsEntry(const QString &fid, const QString &comment)
{
    if (isEmptyFid(fid))
        return QueueFault::NoFid;
    // Every entry in this queue needs a comment; a trimmed "note" has 4 characters and is refused
    // against the minimum of 5.
    if (comment.trimmed().size() < fidsQueue().minComment)
        return QueueFault::ShortComment;
    return QueueFault::None;
}

QString faultMessage(QueueFault f)
{
    switch (f) {
    case QueueFault::None: return QString();
    case QueueFault::NoReason: return msg::ChooseReason;
    case QueueFault::NoFid: return msg::EnterFid;
    case QueueFault::ShortComment: return msg::EnterComment;
    }
    return QString();
}

void prepareApp2Write(ClientDataSet &ds, const App2Entry &e, int recId, int ownerId)
{
    ds.Close();
    // A negative recId inserts a new entry with NEW set to 0; otherwise the update rewrites the
    // entry and leaves NEW as it is.
    if (recId < 0)
        ds.setCommandText(QStringLiteral("INSERT INTO FIDS_FOR_DELETE_APP2 (FID, OWNER, REASON, COMMENT, NEW) "
                                         "VALUES (:FID, :OWNER, :REASON, :COMMENT, 0)"));
    else
        ds.setCommandText(QStringLiteral("UPDATE FIDS_FOR_DELETE_APP2 SET FID = :FID, OWNER = :OWNER, REASON = :REASON, "
                                         "COMMENT = :COMMENT WHERE REC_ID = :REC_ID"));
    ds.ParamByName(QStringLiteral("FID")).setAsString(e.fid.trimmed());
    ds.ParamByName(QStringLiteral("OWNER")).setAsInteger(ownerId);
    ds.ParamByName(QStringLiteral("REASON")).setAsInteger(e.reason);
    const QString comment = e.comment.trimmed();
    // A comment is stored only with the other reason; for any other reason the column is set to
    // NULL, even when text was typed.
    if (e.reason == kOtherReason && !comment.isEmpty())
        ds.ParamByName(QStringLiteral("COMMENT")).setAsString(comment);
    else
        ds.ParamByName(QStringLiteral("COMMENT")).setNull();
    // REC_ID is bound only for the update, because the insert text has no such parameter.
    if (recId >= 0)
        ds.ParamByName(QStringLiteral("REC_ID")).setAsInteger(recId);
}

void prepareFidsEntryWrite(ClientDataSet &ds, int recId, const QString &fid, const QString &comment, int regionId,
                           int ownerId)
{
    ds.Close();
    // One statement serves both adding and editing, and recId is passed through unchanged.
    ds.setCommandText(kAddFidsForDeleteAllSQL);
    ds.ParamByName(QStringLiteral("rec_id")).setAsInteger(recId);
    ds.ParamByName(QStringLiteral("fid")).setAsString(fid.trimmed());
    ds.ParamByName(QStringLiteral("COMMENT")).setAsString(comment.trimmed());
    ds.ParamByName(QStringLiteral("region_id")).setAsInteger(regionId);
    ds.ParamByName(QStringLiteral("owner")).setAsInteger(ownerId);
}

// ---------------------------------------------------------------- control data

const QString &controlInsertSQL()
{
    // The parameters spell the spaced column names with underscores. unmatchedControlColumns
    // compares the source columns against this parameter list.
    static const QString sql = QStringLiteral(
        "INSERT INTO [DATA_FOR_CONTROL_FIDS]([reg#],[regioni],[rai#],[raioni],[misamarTi],[ZIP],[FID],[soc#agenti],"
        "[ojaxis uflebamosili],[vizitis TariRi],[wevr#],[kiTxvis #],[punqtis #],[mniSvneloba],"
        "[informaciis siswore dasturdeba 1],[REC_ID_FROM_DEC_ARC_V2], [COMMENT])VALUES(:[reg#],:[regioni],:[rai#],"
        ":[raioni],:[misamarTi],:[ZIP],:[FID],:[soc#agenti],:[ojaxis_uflebamosili],:[vizitis_TariRi],:[wevr#],"
        ":[kiTxvis_#],:[punqtis_#],:[mniSvneloba],:[informaciis_siswore_dasturdeba_1],:[REC_ID_FROM_DEC_ARC_V2],"
        ":[COMMENT])");
    return sql;
}

QString controlListSelect(bool onlyOpen)
{
    QString sql = QStringLiteral("SELECT * FROM DATA_FOR_CONTROL_FIDS P (NOLOCK) WHERE P.ADD_DATE BETWEEN :DATE_FROM AND :DATE_TO");
    // With onlyOpen set, only rows that have neither a STATE nor a confirmation are listed.
    if (onlyOpen)
        sql += QStringLiteral(" AND P.STATE IS NULL AND P.[informaciis siswore dasturdeba 1] IS NULL");
    return sql;
}

const QStringList &controlGridFields()
{
    static const QStringList list = {
        QStringLiteral("reg#"), QStringLiteral("regioni"), QStringLiteral("rai#"), QStringLiteral("raioni"),
        QStringLiteral("misamarTi"), QStringLiteral("ZIP"), QStringLiteral("FID"), QStringLiteral("soc#agenti"),
        QStringLiteral("ojaxis uflebamosili"), QStringLiteral("vizitis TariRi"), QStringLiteral("wevr#"),
        QStringLiteral("kiTxvis #"), QStringLiteral("punqtis #"), QStringLiteral("mniSvneloba"), kConfirmColumn,
        QStringLiteral("dadasturebis TariRi"), QStringLiteral("ADD_DATE"), QStringLiteral("STATE"),
        QStringLiteral("COMMENT")};
    return list;
}

QStringList unmatchedControlColumns(const outside::OutsideTable &t)
{
    // Each source column is kept in the result under its own name when no insert parameter equals
    // its mapped parameter name, compared without regard to case.
    const QStringList params = ClientDataSet::parseParamNames(controlInsertSQL());
    QStringList out;
    for (const Column &c : t.columns) {
        const QString wanted = applications::parameterNameForColumn(c.name);
        bool found = false;
        for (const QString &p : params)
            found = found || p.compare(wanted, Qt::CaseInsensitive) == 0;
        if (!found)
            out << c.name;
    }
    return out;
}

ControlImporter::ControlImporter(Runner run, SetRunner runSet, ScalarReader scalar, int rowsPerSet)
    : m_run(std::move(run)), m_runSet(std::move(runSet)), m_scalar(std::move(scalar)), m_rowsPerSet(qMax(1, rowsPerSet))
{
}

int ControlImporter::run(const outside::OutsideTable &t)
{
    const QStringList unmatched = unmatchedControlColumns(t);
    // A single unmatched column refuses the whole import before anything is written.
    if (!unmatched.isEmpty())
        throw std::runtime_error(QStringLiteral("The source column \"%1\" has no place in DATA_FOR_CONTROL_FIDS; "
                                                "nothing was imported.")
                                     .arg(unmatched.join(QStringLiteral("\", \"")))
                                     .toStdString());
    // An empty table returns 0 without any server call.
    if (t.rowCount() == 0)
        return 0;

    // Rows an import adds get numbers above the highest one now; a failed import takes back
    // what its earlier sets inserted (no review can have touched them: STATE and OWNER are not
    // among the imported columns).  Another import may be adding rows at the same time, so
    // only rows of the families this import sent are taken back.
    const qint64 before = m_scalar(QStringLiteral("SELECT ISNULL(MAX(REC_ID), 0) FROM DATA_FOR_CONTROL_FIDS"), {})
                              .toLongLong();
    int sets = 0;
    ParamSet sent;
    // This is the undo set: one row for each distinct FID that was sent, each paired with the
    // REC_ID recorded in before.
    sent.names = {QStringLiteral("LAST_REC_ID"), QStringLiteral("FID")};
    sent.types = {ValueType::Int, ValueType::Text};
    QSet<QString> sentFids;
    applications::ScoreImporter importer(
        [&](const QString &text, const ParamList &params) {
            // Blank statements are skipped rather than sent to the server.
            if (!text.trimmed().isEmpty())
                m_run(text, params);
        },
        [&](const QString &text, const ParamSet &rows) {
            // Rows are recorded only after the set has run; a set that throws is neither counted
            // nor recorded.
            m_runSet(text, rows);
            ++sets;
            qsizetype fid = -1;
            for (qsizetype i = 0; i < rows.names.size(); ++i)
                if (QString(rows.names[i]).remove(u'[').remove(u']').compare(u"FID", Qt::CaseInsensitive) == 0)
                    fid = i;
            for (const auto &row : rows.rows) {
                const QVariant v = fid >= 0 ? row.value(fid) : QVariant();
                // A null FID is recorded once, under an empty key, and bound as NULL.
                const QString key = isNullValue(v) ? QString() : v.toString();
                if (!sentFids.contains(key)) {
                    sentFids.insert(key);
                    sent.rows.append({before, isNullValue(v) ? QVariant() : QVariant(key)});
                }
            }
        },
        m_rowsPerSet);
    importer.progress = progress;
    applications::ScoreStep step;
    step.name = QStringLiteral("btAdd");
    step.insertSql = controlInsertSQL();
    try {
        return importer.run(step, &t);
    } catch (const std::exception &e) {
        // When the failure came before any set had run there is nothing to take back, so the
        // original exception passes through unchanged.
        if (sets == 0)
            throw;
        QString message = QString::fromUtf8(e.what());
        try {
            // Only rows above before that are still unreviewed and carry a FID this import sent
            // are deleted. The OR clause covers NULL FIDs, which FID = :FID alone never matches.
            m_runSet(QStringLiteral("DELETE FROM DATA_FOR_CONTROL_FIDS WHERE REC_ID > :LAST_REC_ID "
                                    "AND STATE IS NULL AND OWNER IS NULL AND (FID = :FID OR (FID IS NULL AND :FID IS NULL))"),
                     sent);
        } catch (const std::exception &undo) {
            // When the undo itself fails, its error is added to the message; the caller then
            // receives a single runtime_error carrying both texts.
            message += QStringLiteral("\nThe rows imported before the failure could not be removed: %1")
                           .arg(QString::fromUtf8(undo.what()));
        }
        throw std::runtime_error(message.toStdString());
    }
}

} // namespace zvk::removal
