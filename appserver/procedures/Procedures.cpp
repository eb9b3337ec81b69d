#include "Procedures.h"

#include "Engine.h"

#include <QDate>
#include <QSet>
#include <QStringList>

namespace zvk::procedures {

namespace {

using tsql::ProcContext;

// ---- small schema helpers --------------------------------------------------------------
// The procedures touch tables of other registers (families, allowance register) only when
// the database has them, so that a database created by an older schema still works.

bool hasTable(ProcContext &ctx, const QString &table)
{
    const ResultSet rs = ctx.query(QStringLiteral(
        "SELECT 1 FROM sqlite_master WHERE type IN ('table','view') AND name = ? COLLATE NOCASE"),
        {table});
    return !rs.rows.isEmpty();
}

struct ColumnInfo {
    QString name;
    QString type;
    bool notNull = false;
    bool hasDefault = false;
};

QList<ColumnInfo> tableColumns(ProcContext &ctx, const QString &table)
{
    QList<ColumnInfo> out;
    const ResultSet rs = ctx.query(QStringLiteral(
        "SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?)"), {table});
    for (const auto &row : rs.rows) {
        ColumnInfo c;
        c.name = row.value(0).toString();
        c.type = row.value(1).toString().toUpper();
        c.notNull = row.value(2).toLongLong() != 0;
        // An INTEGER PRIMARY KEY fills itself; so does a column with a default.
        c.hasDefault = !isNullValue(row.value(3))
                       || (row.value(4).toLongLong() != 0 && c.type.contains(QLatin1String("INT")));
        out.append(c);
    }
    return out;
}

bool hasColumn(const QList<ColumnInfo> &cols, const QString &name)
{
    for (const auto &c : cols)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

qint64 scalarInt(ProcContext &ctx, const QString &sql, const QList<QVariant> &args)
{
    const ResultSet rs = ctx.query(sql, args);
    if (rs.rows.isEmpty() || rs.rows.first().isEmpty())
        return 0;
    return rs.rows.first().first().toLongLong();
}

QString todayText()
{
    return dateToText(QDate::currentDate()) + QStringLiteral(" 00:00:00.000");
}

/// A FID as the staging tables may hold it (spreadsheets often deliver numbers): trimmed
/// digits.  SQL expression over the column `col`.
QString cleanFidSql(const QString &col)
{
    return QStringLiteral("trim(CAST(%1 AS TEXT))").arg(col);
}

/// Removes staging rows that cannot be a FID (not exactly twelve digits) and repeated FIDs,
/// keeping the first occurrence.  Returns the number of rows removed.
qint64 cleanFidList(ProcContext &ctx, const QString &table)
{
    const QString fid = cleanFidSql(QStringLiteral("FID"));
    qint64 removed = ctx.exec(QStringLiteral(
        "DELETE FROM %1 WHERE FID IS NULL OR length(%2) <> 12 OR %2 GLOB '*[^0-9]*'")
        .arg(table, fid));
    removed += ctx.exec(QStringLiteral(
        "DELETE FROM %1 WHERE rowid NOT IN (SELECT min(rowid) FROM %1 GROUP BY %2)")
        .arg(table, fid));
    return removed;
}

// ---- PR_CHECK_APPLICATIONS_V3 ----------------------------------------------------------
//
// Tells the application editor which kinds of application V3 a family (FID) may file now.
// The record being edited (REC_ID, -1 when adding) is left out of every count.  Meaning of
// the columns (application types: 0 first registration, 1 cancellation of the registration,
// 2 repeated assessment; archive STATE 0 = taken into a generation, i.e. acted upon):
//
//   APP_1_ARC    archived first registrations
//   APP_2        cancellations still in the current register
//   APP_2_ARC    archived cancellations
//   APP_2_X      authorised cancellations in the current register (the registration is
//                being cancelled)
//   APP_2_ARC_X  archived cancellations that were acted upon (the registration was cancelled)
//   APP_3        repeated assessments still in the current register
//   APP_3_ARC    archived repeated assessments
//   APP_3_X      authorised repeated assessments in the current register that list no
//                family member (nobody is left to assess: the registration ends)
//   APP_3_ARC_X  archived repeated assessments acted upon in which no member kept a normal
//                status (every member's PERSON_STATE is non-zero, or there is none)
//   FORM3        rows of the family in FORM_3 (a cancellation form filed for the family)
//   PREV_APP_CLOSED  1 when the current register holds no other application of the family,
//                else 0.  An application stays there, open or authorised, until the
//                server takes it into a generation and moves it to the archive; until
//                then it has not been acted upon.
//
// The editor refuses the FID when any *_X column or FORM3 is positive, refuses it while a
// previous application is open, and allows only a first registration when the family has no
// earlier application at all.  (APP_2 and APP_3 count rows of the current register, so they
// are non-zero only while PREV_APP_CLOSED is 0; they are reported for completeness.)
std::optional<ResultSet> checkApplicationsV3(ProcContext &ctx, const QList<QVariant> &args)
{
    const QString fid = args.value(0).toString().trimmed();
    const qint64 recId = isNullValue(args.value(1)) ? -1 : args.value(1).toLongLong();

    const QString cur = QStringLiteral("APPLICATIONS_V3");
    const QString arc = QStringLiteral("APPLICATIONS_V3_ARC");
    const bool hasCur = hasTable(ctx, cur);
    const bool hasArc = hasTable(ctx, arc);

    auto countCur = [&](const QString &cond) -> qint64 {
        if (!hasCur)
            return 0;
        return scalarInt(ctx, QStringLiteral("SELECT count(*) FROM APPLICATIONS_V3 A "
                                             "WHERE A.FID = ? AND A.REC_ID <> ? AND (%1)").arg(cond),
                         {fid, recId});
    };
    auto countArc = [&](const QString &cond) -> qint64 {
        if (!hasArc)
            return 0;
        return scalarInt(ctx, QStringLiteral("SELECT count(*) FROM APPLICATIONS_V3_ARC A "
                                             "WHERE A.FID = ? AND (%1)").arg(cond),
                         {fid});
    };

    const QString noCurMembers = hasTable(ctx, QStringLiteral("APPLICATIONS_V3_FAMILY_MEMBERS"))
        ? QStringLiteral("NOT EXISTS (SELECT 1 FROM APPLICATIONS_V3_FAMILY_MEMBERS F WHERE F.REC_ID = A.REC_ID)")
        : QStringLiteral("1");
    const QString noArcMemberLeft = hasTable(ctx, QStringLiteral("APPLICATIONS_V3_FAMILY_MEMBERS_ARC"))
        ? QStringLiteral("NOT EXISTS (SELECT 1 FROM APPLICATIONS_V3_FAMILY_MEMBERS_ARC F "
                         "WHERE F.REC_ID = A.REC_ID AND ifnull(F.PERSON_STATE, 0) = 0)")
        : QStringLiteral("1");

    qint64 form3 = 0;
    if (hasTable(ctx, QStringLiteral("FORM_3")) && hasColumn(tableColumns(ctx, QStringLiteral("FORM_3")), QStringLiteral("FID")))
        form3 = scalarInt(ctx, QStringLiteral("SELECT count(*) FROM FORM_3 WHERE FID = ?"), {fid});

    const QList<std::pair<QString, qint64>> values = {
        {QStringLiteral("APP_1_ARC"), countArc(QStringLiteral("A.APPLICATION_TYPE = 0"))},
        {QStringLiteral("APP_2"), countCur(QStringLiteral("A.APPLICATION_TYPE = 1"))},
        {QStringLiteral("APP_2_ARC"), countArc(QStringLiteral("A.APPLICATION_TYPE = 1"))},
        {QStringLiteral("APP_2_X"), countCur(QStringLiteral("A.APPLICATION_TYPE = 1 AND A.REC_STATE = 100"))},
        {QStringLiteral("APP_2_ARC_X"), countArc(QStringLiteral("A.APPLICATION_TYPE = 1 AND ifnull(A.STATE, 0) = 0"))},
        {QStringLiteral("APP_3"), countCur(QStringLiteral("A.APPLICATION_TYPE = 2"))},
        {QStringLiteral("APP_3_ARC"), countArc(QStringLiteral("A.APPLICATION_TYPE = 2"))},
        {QStringLiteral("APP_3_X"), countCur(QStringLiteral("A.APPLICATION_TYPE = 2 AND A.REC_STATE = 100 AND ") + noCurMembers)},
        {QStringLiteral("APP_3_ARC_X"), countArc(QStringLiteral("A.APPLICATION_TYPE = 2 AND ifnull(A.STATE, 0) = 0 AND ") + noArcMemberLeft)},
        {QStringLiteral("FORM3"), form3},
        {QStringLiteral("PREV_APP_CLOSED"), countCur(QStringLiteral("1")) == 0 ? 1 : 0},
    };

    ResultSet rs;
    QList<QVariant> row;
    for (const auto &[name, value] : values) {
        rs.columns.append(Column{name, ValueType::Int});
        row.append(QVariant::fromValue<qint64>(value));
    }
    rs.rows.append(row);
    return rs;
}

// ---- PR_FILL_BAD_FIDS ------------------------------------------------------------------
//
// CONTROL_FIDS_BAD is the list of families whose data an outside check found wrong; the
// family window shows a family that is on it.  The procedure makes the list usable: it drops
// entries that are not twelve-digit FIDs and repeated entries.  The families themselves are
// not changed.
std::optional<ResultSet> fillBadFids(ProcContext &ctx, const QList<QVariant> &)
{
    if (hasTable(ctx, QStringLiteral("CONTROL_FIDS_BAD")))
        cleanFidList(ctx, QStringLiteral("CONTROL_FIDS_BAD"));
    return std::nullopt;
}

// ---- score application -----------------------------------------------------------------
//
// QUZO_SCORE holds (FID, SCORE, CUT_DATE) rows computed outside.  Applying them sets each
// listed family's rating score in FAMILY_DATA (FAMILY_SCORE and LEGAL_FAMILY_SCORE) and the
// cut-off date (DOC_DATE).  A re-calculation first keeps the score in force in
// SCORE_BEFORE_RECALC.  Listed FIDs that have no family row go to FAMILY_DATA_TMP (the
// "score without a family" list the family window shows).  The last staged row of a FID wins.
void applyScores(ProcContext &ctx, bool recalculation)
{
    if (!hasTable(ctx, QStringLiteral("QUZO_SCORE")))
        return;
    const QString fid = cleanFidSql(QStringLiteral("q.FID"));

    if (hasTable(ctx, QStringLiteral("FAMILY_DATA"))) {
        const auto cols = tableColumns(ctx, QStringLiteral("FAMILY_DATA"));
        QStringList sets;
        if (recalculation && hasColumn(cols, QStringLiteral("SCORE_BEFORE_RECALC"))
            && hasColumn(cols, QStringLiteral("FAMILY_SCORE")))
            sets << QStringLiteral("SCORE_BEFORE_RECALC = FAMILY_SCORE");
        for (const QString &c : {QStringLiteral("FAMILY_SCORE"), QStringLiteral("LEGAL_FAMILY_SCORE")})
            if (hasColumn(cols, c))
                sets << QStringLiteral("%1 = s.SCORE").arg(c);
        if (hasColumn(cols, QStringLiteral("DOC_DATE")))
            sets << QStringLiteral("DOC_DATE = ifnull(s.CUT_DATE, DOC_DATE)");
        // The last staged row with a score of each FID that has a family (FIDs compared as
        // the FID column compares them), read in one pass and joined to the families: a
        // look-up per family would read the whole staging table again for each of them.
        if (!sets.isEmpty())
            ctx.exec(QStringLiteral("UPDATE FAMILY_DATA SET %1 FROM "
                                    "(SELECT %2 AS FID, q.SCORE AS SCORE, q.CUT_DATE AS CUT_DATE, max(q.rowid) "
                                    "FROM QUZO_SCORE q WHERE q.SCORE IS NOT NULL "
                                    "AND %2 IN (SELECT FID FROM FAMILY_DATA WHERE FID IS NOT NULL) "
                                    "GROUP BY %2 COLLATE TSQL) AS s "
                                    "WHERE FAMILY_DATA.FID = s.FID")
                         .arg(sets.join(QStringLiteral(", ")), fid));

        if (hasTable(ctx, QStringLiteral("FAMILY_DATA_TMP"))
            && hasColumn(tableColumns(ctx, QStringLiteral("FAMILY_DATA_TMP")), QStringLiteral("FID"))) {
            ctx.exec(QStringLiteral(
                "INSERT INTO FAMILY_DATA_TMP (FID) SELECT DISTINCT %1 FROM QUZO_SCORE q "
                "WHERE %1 NOT IN (SELECT FID FROM FAMILY_DATA WHERE FID IS NOT NULL) "
                "AND %1 NOT IN (SELECT FID FROM FAMILY_DATA_TMP WHERE FID IS NOT NULL)").arg(fid));
        }
    }
}

std::optional<ResultSet> calculateNormalV3(ProcContext &ctx, const QList<QVariant> &)
{
    applyScores(ctx, false);
    return std::nullopt;
}

std::optional<ResultSet> reCalculateNormal(ProcContext &ctx, const QList<QVariant> &)
{
    applyScores(ctx, true);
    return std::nullopt;
}

// ---- FILL_SOCIALS_PRN_ALT_ZEKO_201506 --------------------------------------------------
//
// Adds to the allowance register SOCIALS_PRN every family of FAMILY_DATA whose rating score
// is below kAllowanceScoreLimit and that is not yet registered, with today as the accrual
// date (ACCR_DATE) and the family's region.  Families already in the register are left as
// they are, so running it twice adds nothing the second time.  Other required columns of the
// register get a neutral value (0 or empty text).
std::optional<ResultSet> fillSocialsPrn(ProcContext &ctx, const QList<QVariant> &)
{
    if (!hasTable(ctx, QStringLiteral("SOCIALS_PRN")) || !hasTable(ctx, QStringLiteral("FAMILY_DATA")))
        return std::nullopt;
    const auto famCols = tableColumns(ctx, QStringLiteral("FAMILY_DATA"));
    if (!hasColumn(famCols, QStringLiteral("FAMILY_SCORE")))
        return std::nullopt;
    const auto prnCols = tableColumns(ctx, QStringLiteral("SOCIALS_PRN"));

    QStringList names, values;
    QList<QVariant> args;
    for (const auto &c : prnCols) {
        const QString up = c.name.toUpper();
        if (up == QLatin1String("FID")) {
            names << c.name;
            values << QStringLiteral("F.FID");
        } else if (up == QLatin1String("ACCR_DATE")) {
            names << c.name;
            values << QStringLiteral("?");
            args << todayText();
        } else if (up == QLatin1String("REGION_ID") && hasColumn(famCols, QStringLiteral("REGION_ID"))) {
            names << c.name;
            values << QStringLiteral("F.REGION_ID");
        } else if (c.notNull && !c.hasDefault) {
            names << c.name;
            const bool numeric = c.type.contains(QLatin1String("INT")) || c.type.contains(QLatin1String("REAL"))
                                 || c.type.contains(QLatin1String("NUM")) || c.type.contains(QLatin1String("FLOA"))
                                 || c.type.contains(QLatin1String("DOUB"));
            values << (numeric ? QStringLiteral("0") : QStringLiteral("''"));
        }
    }
    if (!names.contains(QStringLiteral("FID"), Qt::CaseInsensitive))
        return std::nullopt;

    args << kAllowanceScoreLimit;
    ctx.exec(QStringLiteral(
        "INSERT INTO SOCIALS_PRN (%1) SELECT %2 FROM FAMILY_DATA F "
        "WHERE F.FID IS NOT NULL AND F.FAMILY_SCORE IS NOT NULL AND F.FAMILY_SCORE < ? "
        "AND NOT EXISTS (SELECT 1 FROM SOCIALS_PRN S WHERE S.FID = F.FID) "
        "GROUP BY F.FID")
        .arg(names.join(QStringLiteral(", ")), values.join(QStringLiteral(", "))), args);
    return std::nullopt;
}

// ---- SP_EXEC_STR -----------------------------------------------------------------------
// Runs the batch text passed in its only argument inside the caller's transaction, so that a
// failing statement of the batch undoes the statements before it.
std::optional<ResultSet> execStr(ProcContext &ctx, const QList<QVariant> &args)
{
    const QString text = args.value(0).toString();
    if (text.trimmed().isEmpty())
        return std::nullopt;
    return ctx.runTsql(text);
}

} // namespace

void registerAll(tsql::ProcedureRegistry &registry)
{
    if (!registry.find(QStringLiteral("SP_EXEC_STR")))
        registry.add(QStringLiteral("SP_EXEC_STR"), execStr);
    registry.add(QStringLiteral("PR_CHECK_APPLICATIONS_V3"), checkApplicationsV3);
    registry.add(QStringLiteral("PR_FILL_BAD_FIDS"), fillBadFids);
    registry.add(QStringLiteral("PR_CALCULATE_NORMAL_V3"), calculateNormalV3);
    registry.add(QStringLiteral("PR_RE_CALCULATE_NORMAL"), reCalculateNormal);
    registry.add(QStringLiteral("FILL_SOCIALS_PRN_ALT_ZEKO_201506"), fillSocialsPrn);
    registerReports(registry);
    registerCorrections(registry);
    registerBank(registry);
    registerFieldWork(registry);
    registerRemoval(registry);
    registerFamilyInfo(registry);
}

} // namespace zvk::procedures
