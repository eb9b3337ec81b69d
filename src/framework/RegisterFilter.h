#pragma once
// The filter rules every register list follows, as plain functions.

#include <QDate>
#include <QList>
#include <QString>

namespace zvk {

/// First date a register knows (1 July 2006).
inline const QDate kRegisterFirstDate{2006, 7, 1};
/// Upper end the date pickers were designed with (1 July 2020).
inline const QDate kRegisterDesignLastDate{2020, 7, 1};
/// The untouched FID filter.
inline const QString kEmptyFID = QStringLiteral("000000000000");

struct RegisterDates {
    QDate from;
    QDate to;
};

/// The search dates of a register: a from-date after today becomes today; a to-date that is
/// empty (invalid) or before 1 July 2006 becomes tomorrow.
RegisterDates fnRegisterDates(const QDate &from, const QDate &to, const QDate &today);

/// The latest date the register date pickers accept: 1 July 2020, or tomorrow when that is
/// later (so that today's records can always be searched).
QDate fnRegisterLastPickerDate(const QDate &today);

/// " (-1,<id>,<id>...) ": the checked region / department IDs as an SQL list.  -1 matches no
/// region, so an empty selection still gives valid SQL that selects nothing.
QString fnCheckedIN(const QList<int> &ids);

/// The FID filter's trimmed text, or empty when it is empty or "000000000000".
QString fnFIDFilter(const QString &editText);

} // namespace zvk
