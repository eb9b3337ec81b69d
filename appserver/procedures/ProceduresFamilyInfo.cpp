// Server functions of the family information window.
//
//   dbo.fn_get_accr_date_alt2(FID, ADT, REGION_ID, FAMILY_SCORE) -> date
//       The date from which a family's subsistence allowance really accrues: the first day of
//       the month after the application date ADT, when the family's score lies below the
//       allowance limit (kAllowanceScoreLimit).  NULL when ADT or the score is missing, or the
//       score does not entitle the family.  FID and REGION_ID are part of the function's
//       signature in the production database and do not change the date here.

#include "Procedures.h"

#include "Engine.h"

#include <QDate>

namespace zvk::procedures {

namespace {

/// A stored date-time text ("yyyy-MM-dd HH:mm:ss.zzz") or a bare date; invalid otherwise.
QDate dateOf(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return {};
    return QDate::fromString(v.toString().left(10), QStringLiteral("yyyy-MM-dd"));
}

QVariant accrualDateAlt2(tsql::ProcContext &, const QList<QVariant> &args)
{
    const QDate adt = dateOf(args.value(1));
    const QVariant score = args.value(3);
    if (!adt.isValid() || !score.isValid() || score.isNull())
        return {};
    bool ok = false;
    const double value = score.toDouble(&ok);
    if (!ok || value >= kAllowanceScoreLimit)
        return {};
    const QDate firstOfMonth(adt.year(), adt.month(), 1);
    return firstOfMonth.addMonths(1);
}

} // namespace

void registerFamilyInfo(tsql::ProcedureRegistry &registry)
{
    registry.addFunction(QStringLiteral("fn_get_accr_date_alt2"), 4, accrualDateAlt2);
}

} // namespace zvk::procedures
