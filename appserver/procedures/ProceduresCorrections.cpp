// Procedures of the corrections registers: authorising a request applies it to the family's
// declaration and marks it authorised (STATE 100).
#include "Procedures.h"

#include "Engine.h"
#include "GeoText.h"

namespace zvk::procedures {

namespace {

using tsql::ProcContext;

/// The request row as named values; throws when there is none.
QVariantMap requestRow(ProcContext &ctx, const QString &table, const QVariant &recId)
{
    const ResultSet rs = ctx.query(QStringLiteral("SELECT * FROM %1 WHERE REC_ID = ?").arg(table), {recId});
    if (rs.rows.isEmpty())
        throw tsql::Error(QStringLiteral("%1: no request %2").arg(table, recId.toString()).toStdString());
    QVariantMap row;
    for (int c = 0; c < rs.columns.size(); ++c)
        row.insert(rs.columns.at(c).name.toUpper(), rs.rows.first().value(c));
    return row;
}

/// Names from the civil registry arrive in Unicode; the declarations keep legacy text.
QVariant legacy(const QVariant &v)
{
    return isNullValue(v) ? QVariant() : QVariant(fnUnicodeToGeo(v.toString()));
}

bool tableExists(ProcContext &ctx, const QString &table)
{
    return !ctx.query(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"),
                      {table}).rows.isEmpty();
}

// ---- PR_AUTORIZE_CORRECT_PERSON @REC_ID -------------------------------------------------
//
// Applies a personal data correction of CORRECT_PERSON_LOG: the member ITEM_NO of the family
// FID gets the new private number, names (stored in the legacy encoding), sex and birth date
// in the declarations view (vw_DEC_V1_AND_V2_PERSONS) and in the family data
// (FAMILY_DATA_PERSONS); then the request is marked authorised.  Authorising a request again
// applies the same values again.
std::optional<ResultSet> authoriseCorrectPerson(ProcContext &ctx, const QList<QVariant> &args)
{
    const QVariantMap r = requestRow(ctx, QStringLiteral("CORRECT_PERSON_LOG"), args.value(0));
    const QVariant first = legacy(r.value(QStringLiteral("NEW_FIRST_NAME")));
    const QVariant last = legacy(r.value(QStringLiteral("NEW_LAST_NAME")));
    const QVariant pid = r.value(QStringLiteral("NEW_PID"));
    const QVariant sex = r.value(QStringLiteral("NEW_SEX"));
    const QVariant birth = r.value(QStringLiteral("NEW_BIRTH_DATE"));
    const QVariant fid = r.value(QStringLiteral("FID"));
    const QVariant item = r.value(QStringLiteral("ITEM_NO"));

    ctx.exec(QStringLiteral("UPDATE vw_DEC_V1_AND_V2_PERSONS SET PID = ?, FIRST_NAME = ?, LAST_NAME = ?, SEX = ?, "
                            "BIRTH_DATE = ? WHERE FID = ? AND ITEM_NO = ?"),
             {pid, first, last, sex, birth, fid, item});
    if (tableExists(ctx, QStringLiteral("FAMILY_DATA_PERSONS")))
        ctx.exec(QStringLiteral("UPDATE FAMILY_DATA_PERSONS SET PASS_ID = ?, FIRST_NAME = ?, LAST_NAME = ?, SEX = ?, "
                                "BIRTH_DATE = ? WHERE FID = ? AND ITEM_NO = ?"),
                 {pid, first, last, sex, birth, fid, item});
    ctx.exec(QStringLiteral("UPDATE CORRECT_PERSON_LOG SET STATE = 100 WHERE REC_ID = ?"), {args.value(0)});
    return std::nullopt;
}

// ---- PR_AUTORIZE_CHANGE_ADDRESS @REC_ID -------------------------------------------------
//
// Applies an address correction of CORRECT_ADDRESS_LOG to the family's row of the
// declarations view (vw_DEC_V1_AND_V2): village, street, house, building and flat, and the
// authorised representative (private number, card number, names; all legacy-encoded as the
// request holds them).  The family data's representative (FAMILY_DATA.FO_FULL_NAME,
// FO_PASS_NO) follows.  The request is marked authorised; authorising it again applies the
// same values again.
std::optional<ResultSet> authoriseChangeAddress(ProcContext &ctx, const QList<QVariant> &args)
{
    const QVariantMap r = requestRow(ctx, QStringLiteral("CORRECT_ADDRESS_LOG"), args.value(0));
    auto v = [&r](const char *c) { return r.value(QString::fromLatin1(c)); };
    ctx.exec(QStringLiteral("UPDATE vw_DEC_V1_AND_V2 SET VILLAGE = ?, ADDRESS = ?, ADDRESS_NO = ?, HOME_1 = ?, "
                            "HOME_2 = ?, FO_PASS_ID = ?, FO_PASS_NO = ?, FO_FIRST_NAME = ?, FO_LAST_NAME = ? "
                            "WHERE FID = ?"),
             {v("NEW_VILLAGE"), v("NEW_ADDRESS"), v("NEW_ADDRESS_NO"), v("NEW_HOME_1"), v("NEW_HOME_2"),
              v("NEW_FO_PASS_ID"), v("NEW_FO_PASS_NO"), v("NEW_FO_FIRST_NAME"), v("NEW_FO_LAST_NAME"), v("FID")});
    if (tableExists(ctx, QStringLiteral("FAMILY_DATA"))) {
        const QString fullName = (v("NEW_FO_FIRST_NAME").toString() + u' ' + v("NEW_FO_LAST_NAME").toString()).trimmed();
        ctx.exec(QStringLiteral("UPDATE FAMILY_DATA SET FO_FULL_NAME = ?, FO_PASS_NO = ? WHERE FID = ?"),
                 {fullName.isEmpty() ? QVariant() : QVariant(fullName), v("NEW_FO_PASS_NO"), v("FID")});
    }
    ctx.exec(QStringLiteral("UPDATE CORRECT_ADDRESS_LOG SET STATE = 100 WHERE REC_ID = ?"), {args.value(0)});
    return std::nullopt;
}

} // namespace

void registerCorrections(tsql::ProcedureRegistry &registry)
{
    registry.add(QStringLiteral("PR_AUTORIZE_CORRECT_PERSON"), authoriseCorrectPerson);
    registry.add(QStringLiteral("PR_AUTORIZE_CHANGE_ADDRESS"), authoriseChangeAddress);
}

} // namespace zvk::procedures
