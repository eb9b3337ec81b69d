/*
 * Plain helpers that turn register filter input into query values; each takes today as an
 * argument, so the results depend only on their inputs.
 */
#include "RegisterFilter.h"

namespace zvk {

RegisterDates fnRegisterDates(const QDate &from, const QDate &to, const QDate &today)
{
    RegisterDates d{from, to};
    if (d.from.isValid() && d.from > today)
        d.from = today;
    if (!d.to.isValid() || d.to < kRegisterFirstDate)
        d.to = today.addDays(1);
    return d;
}

QDate fnRegisterLastPickerDate(const QDate &today)
{
    return qMax(kRegisterDesignLastDate, today.addDays(1));
}

QString fnCheckedIN(const QList<int> &ids)
{
    // The leading -1 keeps the list non-empty: ids {3, 7} give " (-1,3,7) ", no ids give " (-1) ".
    QString s = QStringLiteral(" (-1");
    for (int id : ids)
        s += u',' + QString::number(id);
    return s + QStringLiteral(") ");
}

QString fnFIDFilter(const QString &editText)
{
    const QString t = editText.trimmed();
    return t == kEmptyFID ? QString() : t;
}

} // namespace zvk
