#pragma once
// The search statements of the applications V3 register, its archive and the declarations V3
// register: the date range with its corrections and exactly one further condition, the first
// that applies of FID, member's private number, checked regions.

#include "Values.h"

#include <QDate>
#include <QString>

namespace zvk::applications {

enum class RegisterKind { Applications, ApplicationsArchive, Declarations };

struct RegisterFilter {
    QString fidText;      ///< the FID filter's trimmed edit text ("000000000000" when empty)
    QString pidText;      ///< the private-number filter's trimmed edit text ("00000000000" when empty)
    QString checkedIn;    ///< the checked regions as " (-1,3,301) "
    QDate dateFrom;
    QDate dateTo;         ///< invalid when the edit is empty
};

enum class FilterUsed { Fid, Pid, Regions };

struct RegisterQuery {
    QString sql;
    ParamList params;     ///< DATE_FROM, DATE_TO (dates) and FID or PID (text)
    FilterUsed used = FilterUsed::Regions;
};

/// The first date of the register filters' range (1 July 2006).
QDate registerEpoch();
/// From-date after today -> today.
QDate correctedDateFrom(const QDate &from, const QDate &today);
/// To-date empty or before 1 July 2006 -> tomorrow.
QDate correctedDateTo(const QDate &to, const QDate &today);

/// Which filter applies: FID, else private number, else regions.
FilterUsed filterInUse(const RegisterFilter &f);

/// The statement with its parameters.  The typed FID and private number travel as
/// parameters; the region list is the program's own numbers (checked to be so).
RegisterQuery buildRegisterQuery(RegisterKind kind, const RegisterFilter &f, const QDate &today);

/// The region list as the list window builds it, keeping only integers: " (-1,3,301) ".
QString sanitizedCheckedIn(const QString &checkedIn);

} // namespace zvk::applications
