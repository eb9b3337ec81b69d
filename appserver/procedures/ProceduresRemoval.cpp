// Procedures of the FID utilities, the accrual date change and the FIDs removal queue.
//
// Every per-family procedure takes the FID (twelve digits) first and raises an error when the
// family has nothing it could work on, so the user sees why nothing changed.  Each successful
// run leaves a row in FID_UTILS_LOG (family, procedure, comment, user, date argument): the
// journal of what the utilities did.
//
//   RESTORE_LAST_APPLICATION_FROM_HISTORY @FID     the family's last application V1 moved to
//                                                  FAMILY_APPLICATIONS_HISTORY comes back to
//                                                  FAMILY_APPLICATIONS
//   RESTORE_LAST_APPLICATION2_FROM_HISTORY @FID    same for APPLICATIONS2_HISTORY -> APPLICATIONS2_ARC
//   RESTORE_LAST_APPLICATION_V3_FROM_HISTORY @FID  same for APPLICATIONS_V3_HISTORY -> APPLICATIONS_V3_ARC
//   RESTORE_LAST_DECLARATIONN_FROM_HISTORY_REST_DOC_DOC @FID, @COMMENT, @DATE
//                                                  the newest declaration of any version in the
//                                                  history tables goes back to its archive
//                                                  table; comment and date are journalled
//   CALCULATE_FAMILY @FID / CALCULATE_FAMILY_V2 @FID
//                                                  archive the family's FAMILY_DATA row in
//                                                  FAMILY_DATA_HISTORY (next FID_VERSION), then
//                                                  apply the score formula (below)
//   RECALCULATE_FID @FID / RECALCULATE_FID_V2 @FID the score formula without archiving
//       Score formula: the score in force is kept in SCORE_BEFORE_RECALC, FAMILY_SCORE becomes
//       the legally fixed score (LEGAL_FAMILY_SCORE) and MEMBERS_COUNT is recounted from
//       FAMILY_DATA_PERSONS: every member (old formula) or the members still in the family,
//       ACTION_TYPE 0 (V2).
//   UPDATE_SOCIAL_PRC @FID, @MODE                  refreshes the family's assignment SOCIAL_PRC
//                                                  from its members and FAMILY_DATA (person
//                                                  count, address, region); MODE 1 first keeps
//                                                  the previous row in SOCIAL_PRC_HISTORY
//   REMOVE_BLOCK_STATUS @FID, @DATE                lifts the block of the allowance register row
//                                                  (SOCIALS_PRN.REC_STATE 0) and the members'
//                                                  block codes (CHANGE_DATE = DATE)
//   FILL_SOCIALS_PRN_FID @FID                      puts the family into the allowance register
//                                                  (accrual from the next month's first day);
//                                                  a registered family's row is kept in
//                                                  SOCIALS_PRN_HISTORY and its print times moved on
//   MOVE_APPLICATION_HISTORY @FID                  the family's applications V1 go to history
//   MOVE_LAST_APPLICATION2_HISTORY @FID, @USER_ID, @COMMENT
//                                                  the last archived application V2 goes to
//                                                  APPLICATIONS2_HISTORY; pending entries of the
//                                                  family in the applications removal queue are
//                                                  processed (NEW 1, OP_DATE now)
//   MOVE_FORM_3_HISTORY @FID, @USER_ID, @COMMENT   the family's cancellation forms (FORM_3) go to
//                                                  FORM_3_HISTORY
//   PR_CHANGE_F3_CANCEL_3_YEAR @FID                a cancellation bars a new registration for
//                                                  three years from its date: the family's
//                                                  FORM_3 dates move three years back, which
//                                                  ends the bar
//   RUN_CHANGE_MONEY_RECIVER                       applies the open requests of
//                                                  CHANGE_MONEY_RECIVER (STATE 0): the new
//                                                  receiver becomes the assignment's main person
//                                                  (STATE 1); a request whose new receiver is not
//                                                  a member of the assignment is refused (STATE 2)
//   CHANGE_ACCR_DATE @FID, @NEW_ACCR_DATE, @COMMENT
//                                                  the family's accrual start date (the first day
//                                                  of a month) and comment in SOCIALS_PRN, and
//                                                  the accrual date of its assignment
//   PR_ADD_FIDS_FOR_DELETE_ALL @REC_ID, @FID, @COMMENT, @REGION_ID, @OWNER
//                                                  records a pending entry (NEW 0) of the FIDs
//                                                  removal queue (REC_ID -1), or changes a
//                                                  pending one; the family must be known
//                                                  (vw_ALL_FIDS) and have no other pending entry
//   PR_DELETE_FIDS_FOR_DELETE_ALL @REC_ID          withdraws a pending entry of the FIDs queue;
//                                                  a processed entry cannot be withdrawn

#include "Procedures.h"

#include "Engine.h"

#include <QDate>
#include <QRegularExpression>
#include <QStringList>

#include <stdexcept>

namespace zvk::procedures {

namespace {

using tsql::ProcContext;
using tsql::Procedure;

[[noreturn]] void fail(const QString &message)
{
    throw tsql::Error(message.toStdString());
}

QString fidArg(const QList<QVariant> &args, int i)
{
    const QString fid = isNullValue(args.value(i)) ? QString() : args.value(i).toString().trimmed();
    static const QRegularExpression twelveDigits(QStringLiteral("^\\d{12}$"));
    if (!twelveDigits.match(fid).hasMatch())
        fail(QStringLiteral("Invalid FID \"%1\": twelve digits are expected").arg(fid));
    return fid;
}

QVariant textArg(const QList<QVariant> &args, int i)
{
    return isNullValue(args.value(i)) ? QVariant() : QVariant(args.value(i).toString());
}

/// A date argument (stored form "yyyy-MM-dd HH:mm:ss.zzz" or "yyyy-MM-dd"); invalid when absent.
QDate dateArg(const QList<QVariant> &args, int i)
{
    if (isNullValue(args.value(i)))
        return QDate();
    return QDate::fromString(args.value(i).toString().left(10), Qt::ISODate);
}

QString nowText()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

QString dayText(const QDate &d)
{
    return dateToText(d) + QStringLiteral(" 00:00:00.000");
}

qint64 scalar(ProcContext &ctx, const QString &sql, const QList<QVariant> &args = {})
{
    const ResultSet rs = ctx.query(sql, args);
    return rs.rows.isEmpty() || rs.rows.first().isEmpty() ? 0 : rs.rows.first().first().toLongLong();
}

QStringList columnNames(ProcContext &ctx, const QString &table)
{
    QStringList out;
    for (const auto &row : ctx.query(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table}).rows)
        out << row.value(0).toString();
    return out;
}

/// Copies the rows of `from` chosen by `where` (over the alias S) into `to`: the columns both
/// tables have, plus fixed values for columns of `to` (they win over copied ones).  Columns in
/// `skip` are not copied.  Returns the number of rows copied.
qint64 copyRows(ProcContext &ctx, const QString &from, const QString &to, const QString &where,
                const QList<QVariant> &whereArgs, const QList<QPair<QString, QVariant>> &fixed = {},
                const QStringList &skip = {})
{
    const QStringList target = columnNames(ctx, to);
    const QStringList source = columnNames(ctx, from);
    QStringList names, values;
    QList<QVariant> args;
    for (const auto &[col, value] : fixed) {
        if (!target.contains(col, Qt::CaseInsensitive))
            continue;
        names << col;
        values << QStringLiteral("?");
        args << value;
    }
    for (const QString &c : target) {
        if (names.contains(c, Qt::CaseInsensitive) || skip.contains(c, Qt::CaseInsensitive)
            || !source.contains(c, Qt::CaseInsensitive))
            continue;
        names << c;
        values << QStringLiteral("S.[%1]").arg(c);
    }
    QStringList quoted;
    for (const QString &n : names)
        quoted << QStringLiteral("[%1]").arg(n);
    return ctx.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4 S WHERE %5")
                        .arg(to, quoted.join(u','), values.join(u','), from, where),
                    args + whereArgs);
}

void journal(ProcContext &ctx, const QString &fid, const QString &procedure, const QVariant &comment = QVariant(),
             const QVariant &userId = QVariant(), const QVariant &date = QVariant())
{
    ctx.exec(QStringLiteral("INSERT INTO FID_UTILS_LOG (FID, PROC_NAME, COMMENT, USER_ID, DOC_DATE) VALUES (?, ?, ?, ?, ?)"),
             {fid.isEmpty() ? QVariant() : QVariant(fid), procedure, comment, userId, date});
}

// ---- restore from history -------------------------------------------------------------

/// Moves the newest history row of the family (by its order of entry) back to the target
/// table; the record keeps its REC_ID unless the target uses it already.
void restoreLatest(ProcContext &ctx, const QString &fid, const QString &history, const QString &target,
                   const QString &what)
{
    const ResultSet rs = ctx.query(
        QStringLiteral("SELECT rowid, REC_ID FROM %1 WHERE FID = ? ORDER BY rowid DESC LIMIT 1").arg(history), {fid});
    if (rs.rows.isEmpty())
        fail(QStringLiteral("FID %1: no %2 in the history").arg(fid, what));
    const qint64 rowid = rs.rows.first().value(0).toLongLong();
    const QVariant recId = rs.rows.first().value(1);
    const bool taken = !isNullValue(recId)
                       && scalar(ctx, QStringLiteral("SELECT count(*) FROM %1 WHERE REC_ID = ?").arg(target), {recId}) > 0;
    copyRows(ctx, history, target, QStringLiteral("S.rowid = ?"), {rowid}, {},
             taken ? QStringList{QStringLiteral("REC_ID")} : QStringList());
    ctx.exec(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(history), {rowid});
}

/// A restore utility of one kind of application: history table, target table, what it is.
Procedure restoreApplication(const QString &name, const QString &history, const QString &target, const QString &what)
{
    return [=](ProcContext &ctx, const QList<QVariant> &args) -> std::optional<ResultSet> {
        const QString fid = fidArg(args, 0);
        restoreLatest(ctx, fid, history, target, what);
        journal(ctx, fid, name);
        return std::nullopt;
    };
}

std::optional<ResultSet> restoreDeclaration(ProcContext &ctx, const QList<QVariant> &args)
{
    const QString fid = fidArg(args, 0);
    // The newest declaration of any version: the one moved to history last.
    static const QList<QPair<QString, QString>> versions = {
        {QStringLiteral("DECLARATIONS_V3_HISTORY"), QStringLiteral("DECLARATIONS_V3_ARC")},
        {QStringLiteral("DECLARATIONS_V2_HISTORY"), QStringLiteral("DECLARATIONS_V2_ARC")},
        {QStringLiteral("DECLARATIONS_HISTORY"), QStringLiteral("DECLARATIONS_ARC")},
    };
    QString bestHistory, bestTarget, bestTime;
    for (const auto &[history, target] : versions) {
        const ResultSet rs = ctx.query(
            QStringLiteral("SELECT max(ifnull(OP_DATE, '')) FROM %1 WHERE FID = ?").arg(history), {fid});
        if (rs.rows.isEmpty() || isNullValue(rs.rows.first().value(0)))
            continue;
        const QString t = rs.rows.first().value(0).toString();
        if (bestHistory.isEmpty() || t > bestTime) {
            bestHistory = history;
            bestTarget = target;
            bestTime = t;
        }
    }
    if (bestHistory.isEmpty())
        fail(QStringLiteral("FID %1: no declaration in the history").arg(fid));
    restoreLatest(ctx, fid, bestHistory, bestTarget, QStringLiteral("declaration"));
    const QDate date = dateArg(args, 2);
    journal(ctx, fid, QStringLiteral("RESTORE_LAST_DECLARATIONN_FROM_HISTORY_REST_DOC_DOC"), textArg(args, 1), QVariant(),
            date.isValid() ? QVariant(dayText(date)) : QVariant());
    return std::nullopt;
}

// ---- score formula --------------------------------------------------------------------

void requireFamilyData(ProcContext &ctx, const QString &fid)
{
    if (scalar(ctx, QStringLiteral("SELECT count(*) FROM FAMILY_DATA WHERE FID = ?"), {fid}) == 0)
        fail(QStringLiteral("FID %1: the family has no family data").arg(fid));
}

void archiveFamilyData(ProcContext &ctx, const QString &fid)
{
    const qint64 version = scalar(ctx, QStringLiteral("SELECT ifnull(FID_VERSION, 1) FROM FAMILY_DATA WHERE FID = ?"), {fid});
    copyRows(ctx, QStringLiteral("FAMILY_DATA"), QStringLiteral("FAMILY_DATA_HISTORY"), QStringLiteral("S.FID = ?"), {fid},
             {{QStringLiteral("OP_DATE"), nowText()}});
    ctx.exec(QStringLiteral("UPDATE FAMILY_DATA SET FID_VERSION = ? WHERE FID = ?"), {version + 1, fid});
}

void applyFormula(ProcContext &ctx, const QString &fid, bool v2)
{
    const QString members = v2 ? QStringLiteral("SELECT count(*) FROM FAMILY_DATA_PERSONS P WHERE P.FID = FAMILY_DATA.FID "
                                                "AND ifnull(P.ACTION_TYPE, 0) = 0")
                               : QStringLiteral("SELECT count(*) FROM FAMILY_DATA_PERSONS P WHERE P.FID = FAMILY_DATA.FID");
    ctx.exec(QStringLiteral("UPDATE FAMILY_DATA SET SCORE_BEFORE_RECALC = FAMILY_SCORE, "
                            "FAMILY_SCORE = ifnull(LEGAL_FAMILY_SCORE, FAMILY_SCORE), MEMBERS_COUNT = (%1) WHERE FID = ?")
                 .arg(members),
             {fid});
}

std::optional<ResultSet> calculate(ProcContext &ctx, const QList<QVariant> &args, bool archive, bool v2,
                                   const QString &name)
{
    const QString fid = fidArg(args, 0);
    requireFamilyData(ctx, fid);
    if (archive)
        archiveFamilyData(ctx, fid);
    applyFormula(ctx, fid, v2);
    journal(ctx, fid, name);
    return std::nullopt;
}

// ---- allowance register ---------------------------------------------------------------

std::optional<ResultSet> updateSocialPrc(ProcContext &ctx, const QList<QVariant> &args)
{
    const QString fid = fidArg(args, 0);
    const ResultSet rs = ctx.query(QStringLiteral("SELECT REC_ID FROM SOCIAL_PRC WHERE FID = ? ORDER BY REC_ID DESC LIMIT 1"), {fid});
    if (rs.rows.isEmpty())
        fail(QStringLiteral("FID %1: the family has no assignment").arg(fid));
    const qint64 recId = rs.rows.first().value(0).toLongLong();
    if (args.value(1).toLongLong() == 1) {
        const qint64 version = scalar(ctx, QStringLiteral("SELECT count(*) FROM SOCIAL_PRC_HISTORY WHERE FID = ?"), {fid}) + 1;
        copyRows(ctx, QStringLiteral("SOCIAL_PRC"), QStringLiteral("SOCIAL_PRC_HISTORY"), QStringLiteral("S.REC_ID = ?"),
                 {recId}, {{QStringLiteral("FID_VERSION"), version}, {QStringLiteral("OP_DATE"), nowText()}});
    }
    ctx.exec(QStringLiteral(
                 "UPDATE SOCIAL_PRC SET REAL_PERSON_COUNT = (SELECT count(*) FROM SOCIAL_PRC_DETAILS D WHERE D.REC_ID = SOCIAL_PRC.REC_ID), "
                 "FULL_ADDRESS = ifnull((SELECT F.FULL_ADDRESS FROM FAMILY_DATA F WHERE F.FID = SOCIAL_PRC.FID), FULL_ADDRESS), "
                 "REGION_ID = ifnull((SELECT F.REGION_ID FROM FAMILY_DATA F WHERE F.FID = SOCIAL_PRC.FID), REGION_ID) "
                 "WHERE REC_ID = ?"),
             {recId});
    journal(ctx, fid, QStringLiteral("UPDATE_SOCIAL_PRC"));
    return std::nullopt;
}

void requireRegistered(ProcContext &ctx, const QString &fid)
{
    if (scalar(ctx, QStringLiteral("SELECT count(*) FROM SOCIALS_PRN WHERE FID = ?"), {fid}) == 0)
        fail(QStringLiteral("FID %1: the family is not in the allowance register").arg(fid));
}

std::optional<ResultSet> removeBlockStatus(ProcContext &ctx, const QList<QVariant> &args)
{
    const QString fid = fidArg(args, 0);
    requireRegistered(ctx, fid);
    const QDate date = dateArg(args, 1);
    const QVariant when = date.isValid() ? QVariant(dayText(date)) : QVariant(nowText());
    ctx.exec(QStringLiteral("UPDATE SOCIALS_PRN SET REC_STATE = 0 WHERE FID = ?"), {fid});
    ctx.exec(QStringLiteral("UPDATE SOCIAL_PRC_DETAILS SET CODE = NULL, CHANGE_DATE = ? WHERE CODE IS NOT NULL "
                            "AND REC_ID IN (SELECT REC_ID FROM SOCIAL_PRC WHERE FID = ?)"),
             {when, fid});
    journal(ctx, fid, QStringLiteral("REMOVE_BLOCK_STATUS"), QVariant(), QVariant(), when);
    return std::nullopt;
}

std::optional<ResultSet> fillSocialsPrnFid(ProcContext &ctx, const QList<QVariant> &args)
{
    const QString fid = fidArg(args, 0);
    requireFamilyData(ctx, fid);
    const QString now = nowText();
    if (scalar(ctx, QStringLiteral("SELECT count(*) FROM SOCIALS_PRN WHERE FID = ?"), {fid}) > 0) {
        const qint64 version = scalar(ctx, QStringLiteral("SELECT count(*) FROM SOCIALS_PRN_HISTORY WHERE FID = ?"), {fid}) + 1;
        copyRows(ctx, QStringLiteral("SOCIALS_PRN"), QStringLiteral("SOCIALS_PRN_HISTORY"), QStringLiteral("S.FID = ?"), {fid},
                 {{QStringLiteral("FID_VERSION"), version}, {QStringLiteral("OP_DATE"), now}});
        ctx.exec(QStringLiteral("UPDATE SOCIALS_PRN SET PRN_LST_TIME = PRN_TIME, PRN_TIME = ? WHERE FID = ?"), {now, fid});
    } else {
        const QDate today = QDate::currentDate();
        const QDate accr = QDate(today.year(), today.month(), 1).addMonths(1);
        ctx.exec(QStringLiteral("INSERT INTO SOCIALS_PRN (FID, REGION_ID, ACCR_DATE, PRN_TIME, REC_STATE) "
                                "SELECT FID, REGION_ID, ?, ?, 0 FROM FAMILY_DATA WHERE FID = ?"),
                 {dayText(accr), now, fid});
    }
    journal(ctx, fid, QStringLiteral("FILL_SOCIALS_PRN_FID"));
    return std::nullopt;
}

// ---- moves to history -----------------------------------------------------------------

std::optional<ResultSet> moveApplicationHistory(ProcContext &ctx, const QList<QVariant> &args)
{
    const QString fid = fidArg(args, 0);
    if (copyRows(ctx, QStringLiteral("FAMILY_APPLICATIONS"), QStringLiteral("FAMILY_APPLICATIONS_HISTORY"),
                 QStringLiteral("S.FID = ?"), {fid}) == 0)
        fail(QStringLiteral("FID %1: no application V1").arg(fid));
    ctx.exec(QStringLiteral("DELETE FROM FAMILY_APPLICATIONS WHERE FID = ?"), {fid});
    journal(ctx, fid, QStringLiteral("MOVE_APPLICATION_HISTORY"));
    return std::nullopt;
}

std::optional<ResultSet> moveLastApplication2(ProcContext &ctx, const QList<QVariant> &args)
{
    const QString fid = fidArg(args, 0);
    const QVariant user = args.value(1);
    const QVariant comment = textArg(args, 2);
    const ResultSet rs = ctx.query(QStringLiteral("SELECT REC_ID FROM APPLICATIONS2_ARC WHERE FID = ? ORDER BY REC_ID DESC LIMIT 1"), {fid});
    if (rs.rows.isEmpty())
        fail(QStringLiteral("FID %1: no archived application V2").arg(fid));
    const qint64 recId = rs.rows.first().value(0).toLongLong();
    const QString now = nowText();
    copyRows(ctx, QStringLiteral("APPLICATIONS2_ARC"), QStringLiteral("APPLICATIONS2_HISTORY"), QStringLiteral("S.REC_ID = ?"),
             {recId}, {{QStringLiteral("USER_ID"), user}, {QStringLiteral("COMMENT"), comment}, {QStringLiteral("OP_DATE"), now}});
    ctx.exec(QStringLiteral("DELETE FROM APPLICATIONS2_ARC WHERE REC_ID = ?"), {recId});
    // The removal the applications queue asked for is done.
    ctx.exec(QStringLiteral("UPDATE FIDS_FOR_DELETE_APP2 SET NEW = 1, OP_DATE = ? WHERE FID = ? AND NEW = 0"), {now, fid});
    journal(ctx, fid, QStringLiteral("MOVE_LAST_APPLICATION2_HISTORY"), comment, user);
    return std::nullopt;
}

std::optional<ResultSet> moveForm3History(ProcContext &ctx, const QList<QVariant> &args)
{
    const QString fid = fidArg(args, 0);
    const QVariant user = args.value(1);
    const QVariant comment = textArg(args, 2);
    if (copyRows(ctx, QStringLiteral("FORM_3"), QStringLiteral("FORM_3_HISTORY"), QStringLiteral("S.FID = ?"), {fid},
                 {{QStringLiteral("USER_ID"), user}, {QStringLiteral("COMMENT"), comment}, {QStringLiteral("OP_DATE"), nowText()}})
        == 0)
        fail(QStringLiteral("FID %1: no cancellation form (FORM_3)").arg(fid));
    ctx.exec(QStringLiteral("DELETE FROM FORM_3 WHERE FID = ?"), {fid});
    journal(ctx, fid, QStringLiteral("MOVE_FORM_3_HISTORY"), comment, user);
    return std::nullopt;
}

std::optional<ResultSet> changeF3Cancel3Year(ProcContext &ctx, const QList<QVariant> &args)
{
    const QString fid = fidArg(args, 0);
    if (ctx.exec(QStringLiteral("UPDATE FORM_3 SET DT = strftime('%Y-%m-%d %H:%M:%f', DT, '-3 years') "
                                "WHERE FID = ? AND DT IS NOT NULL"),
                 {fid})
        == 0)
        fail(QStringLiteral("FID %1: no dated cancellation form (FORM_3)").arg(fid));
    journal(ctx, fid, QStringLiteral("PR_CHANGE_F3_CANCEL_3_YEAR"));
    return std::nullopt;
}

// ---- receivers and accrual date -------------------------------------------------------

std::optional<ResultSet> runChangeMoneyReceiver(ProcContext &ctx, const QList<QVariant> &)
{
    const ResultSet open = ctx.query(QStringLiteral("SELECT REC_ID, FID, PID_NEW FROM CHANGE_MONEY_RECIVER WHERE STATE = 0 ORDER BY REC_ID"));
    for (const auto &row : open.rows) {
        const QVariant request = row.value(0);
        const QString fid = row.value(1).toString();
        const QVariant pid = row.value(2);
        const ResultSet prc = ctx.query(QStringLiteral("SELECT REC_ID FROM SOCIAL_PRC WHERE FID = ? ORDER BY REC_ID DESC LIMIT 1"), {fid});
        const bool member = !prc.rows.isEmpty()
                            && scalar(ctx, QStringLiteral("SELECT count(*) FROM SOCIAL_PRC_DETAILS WHERE REC_ID = ? AND PID = ?"),
                                      {prc.rows.first().value(0), pid}) > 0;
        if (member)
            ctx.exec(QStringLiteral("UPDATE SOCIAL_PRC_DETAILS SET MAIN_PERSON = CASE WHEN PID = ? THEN 1 ELSE 0 END WHERE REC_ID = ?"),
                     {pid, prc.rows.first().value(0)});
        ctx.exec(QStringLiteral("UPDATE CHANGE_MONEY_RECIVER SET STATE = ? WHERE REC_ID = ?"), {member ? 1 : 2, request});
    }
    journal(ctx, QString(), QStringLiteral("RUN_CHANGE_MONEY_RECIVER"));
    return std::nullopt;
}

std::optional<ResultSet> changeAccrDate(ProcContext &ctx, const QList<QVariant> &args)
{
    const QString fid = fidArg(args, 0);
    requireRegistered(ctx, fid);
    const QDate date = dateArg(args, 1);
    if (!date.isValid() || date.day() != 1)
        fail(QStringLiteral("The accrual date must be the first day of a month"));
    const QVariant comment = textArg(args, 2);
    ctx.exec(QStringLiteral("UPDATE SOCIALS_PRN SET ACCR_DATE = ?, COMMENT = ? WHERE FID = ?"), {dayText(date), comment, fid});
    ctx.exec(QStringLiteral("UPDATE SOCIAL_PRC SET ACCR_DATE = ? WHERE FID = ?"), {dayText(date), fid});
    journal(ctx, fid, QStringLiteral("CHANGE_ACCR_DATE"), comment, QVariant(), dayText(date));
    return std::nullopt;
}

// ---- FIDs removal queue ---------------------------------------------------------------

std::optional<ResultSet> addFidsForDeleteAll(ProcContext &ctx, const QList<QVariant> &args)
{
    const qint64 recId = isNullValue(args.value(0)) ? -1 : args.value(0).toLongLong();
    const QString fid = fidArg(args, 1);
    const QVariant comment = textArg(args, 2);
    if (scalar(ctx, QStringLiteral("SELECT count(*) FROM vw_ALL_FIDS WHERE FID = ?"), {fid}) == 0)
        fail(QStringLiteral("FID %1: the family is not known").arg(fid));
    if (scalar(ctx, QStringLiteral("SELECT count(*) FROM FIDS_FOR_DELETE_ALL WHERE FID = ? AND NEW = 0 AND REC_ID <> ?"),
               {fid, recId})
        > 0)
        fail(QStringLiteral("FID %1: a pending entry exists already").arg(fid));
    if (recId < 0) {
        ctx.exec(QStringLiteral("INSERT INTO FIDS_FOR_DELETE_ALL (FID, REGION_ID, OWNER, COMMENT, NEW) VALUES (?, ?, ?, ?, 0)"),
                 {fid, args.value(3), args.value(4), comment});
    } else if (ctx.exec(QStringLiteral("UPDATE FIDS_FOR_DELETE_ALL SET FID = ?, REGION_ID = ?, OWNER = ?, COMMENT = ? "
                                       "WHERE REC_ID = ? AND NEW = 0"),
                        {fid, args.value(3), args.value(4), comment, recId})
               == 0) {
        fail(QStringLiteral("Entry %1 is not pending").arg(recId));
    }
    return std::nullopt;
}

std::optional<ResultSet> deleteFidsForDeleteAll(ProcContext &ctx, const QList<QVariant> &args)
{
    const qint64 recId = args.value(0).toLongLong();
    if (ctx.exec(QStringLiteral("DELETE FROM FIDS_FOR_DELETE_ALL WHERE REC_ID = ? AND NEW = 0"), {recId}) == 0)
        fail(QStringLiteral("Entry %1 is not pending: it was processed or withdrawn").arg(recId));
    return std::nullopt;
}

} // namespace

void registerRemoval(tsql::ProcedureRegistry &registry)
{
    const struct {
        const char *name, *history, *target, *what;
    } restores[] = {
        {"RESTORE_LAST_APPLICATION_FROM_HISTORY", "FAMILY_APPLICATIONS_HISTORY", "FAMILY_APPLICATIONS", "application V1"},
        {"RESTORE_LAST_APPLICATION2_FROM_HISTORY", "APPLICATIONS2_HISTORY", "APPLICATIONS2_ARC", "application V2"},
        {"RESTORE_LAST_APPLICATION_V3_FROM_HISTORY", "APPLICATIONS_V3_HISTORY", "APPLICATIONS_V3_ARC", "application V3"},
    };
    for (const auto &r : restores) {
        const QString name = QString::fromLatin1(r.name);
        registry.add(name, restoreApplication(name, QString::fromLatin1(r.history), QString::fromLatin1(r.target),
                                              QString::fromLatin1(r.what)));
    }
    registry.add(QStringLiteral("RESTORE_LAST_DECLARATIONN_FROM_HISTORY_REST_DOC_DOC"), restoreDeclaration);
    registry.add(QStringLiteral("CALCULATE_FAMILY"), [](ProcContext &c, const QList<QVariant> &a) {
        return calculate(c, a, true, false, QStringLiteral("CALCULATE_FAMILY"));
    });
    registry.add(QStringLiteral("CALCULATE_FAMILY_V2"), [](ProcContext &c, const QList<QVariant> &a) {
        return calculate(c, a, true, true, QStringLiteral("CALCULATE_FAMILY_V2"));
    });
    registry.add(QStringLiteral("RECALCULATE_FID"), [](ProcContext &c, const QList<QVariant> &a) {
        return calculate(c, a, false, false, QStringLiteral("RECALCULATE_FID"));
    });
    registry.add(QStringLiteral("RECALCULATE_FID_V2"), [](ProcContext &c, const QList<QVariant> &a) {
        return calculate(c, a, false, true, QStringLiteral("RECALCULATE_FID_V2"));
    });
    registry.add(QStringLiteral("UPDATE_SOCIAL_PRC"), updateSocialPrc);
    registry.add(QStringLiteral("REMOVE_BLOCK_STATUS"), removeBlockStatus);
    registry.add(QStringLiteral("FILL_SOCIALS_PRN_FID"), fillSocialsPrnFid);
    registry.add(QStringLiteral("MOVE_APPLICATION_HISTORY"), moveApplicationHistory);
    registry.add(QStringLiteral("MOVE_LAST_APPLICATION2_HISTORY"), moveLastApplication2);
    registry.add(QStringLiteral("MOVE_FORM_3_HISTORY"), moveForm3History);
    registry.add(QStringLiteral("PR_CHANGE_F3_CANCEL_3_YEAR"), changeF3Cancel3Year);
    registry.add(QStringLiteral("RUN_CHANGE_MONEY_RECIVER"), runChangeMoneyReceiver);
    registry.add(QStringLiteral("CHANGE_ACCR_DATE"), changeAccrDate);
    registry.add(QStringLiteral("PR_ADD_FIDS_FOR_DELETE_ALL"), addFidsForDeleteAll);
    registry.add(QStringLiteral("PR_DELETE_FIDS_FOR_DELETE_ALL"), deleteFidsForDeleteAll);
}

} // namespace zvk::procedures
