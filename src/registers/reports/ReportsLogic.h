#pragma once
// The report dialogs without their windows: the statements each one opens, the cell
// highlighting rules and the revenue look-up's texts.  Region and department numbers come
// from the district tree (numbers the program produces) and are written into the statements
// in decimal; a typed private number is always a parameter (:PID).

#include <QColor>
#include <QString>
#include <QVariant>

#include <functional>

namespace zvk::reports {

/// Background of a highlighted cell: light red.
inline QColor lightRed() { return QColor(255, 144, 144); }

/// A field of the row being painted (null when the result has no such field).
using RowValue = std::function<QVariant(const QString &field)>;

/// The mask of the private-number filters: 11 digits, blanks read as '0'.
inline const QString kPidMask = QStringLiteral("99999999999;1;0");
/// The edit text of an untouched private-number filter.
inline const QString kEmptyPid = QStringLiteral("00000000000");

// ---- payments ----------------------------------------------------------------------------

/// Transfers that need attention, the whole country: the amount to transfer differs from
/// the monthly amount, there is a comment, something is to be withheld or was withheld.
QString changedTransesSql();
/// Whether a cell of the attention register is light red.
bool changedTransesHighlight(const QString &field, const RowValue &value);

/// Displaced persons' allowance credits of one private number, newest first.
inline const QString kDevnMoneySql =
    QStringLiteral("select * from BANK_DEVN.dbo.FULL_MAIN where PersonalNumber=:PID order by OP_DATE desc");

// ---- persons -----------------------------------------------------------------------------

/// Persons blocked by a block code in families of exactly region/department `node`.
QString stoppedPersonsSql(int node, bool withPid);
/// Every cell but FID is light red while the district has not acted (ACTION_TYPE empty).
bool stoppedPersonsHighlight(const QString &field, const RowValue &value);

/// Persons whose names, birth date or death differ from the civil registry, in families of
/// region `node`.  The names compare tolerantly: within their first (average length - 1)
/// letters, the length being the T-SQL LEN (trailing blanks ignored) and the average an
/// integer division.  Where that count would be negative (an empty name beside a name of at
/// most one letter) nothing is compared, instead of failing the whole report.
QString nonComparedPersonsSql(int node, bool withPid);
/// The cells of a differing pair (names, birth dates) and the death cells are light red.
bool nonComparedHighlight(const QString &field, const RowValue &value);

/// Persons whose last border crossing lies more than 90 days back, in region `node` and its
/// departments.
QString outOfCountrySql(int node, bool withPid);
/// The border crossings of one person, newest first.
inline const QString kBorderChecksSql =
    QStringLiteral("select * from BORDER.dbo.BORDER_CHECKS_ZVK B where B.PID=:PID order by OP_DATE desc");

/// Vehicle owners of region `node` and its departments; every owner for node 0.
QString vhlOwnersSql(int node, bool withPid);

// ---- revenue -----------------------------------------------------------------------------

/// The exclusion list of the revenue service for one private number.
inline const QString kNotShowSql = QStringLiteral("select * from REVENUE.dbo.NOT_SHOW where PIROVNEBA_PN=:PID");
/// The incomes of one person, asked in the name of a user and a workstation.
inline const QString kRevenueSql = QStringLiteral("exec REVENUE.dbo.PR_GET_REVENUE_BY_PID :USER_ID, :COMP, :PID");
/// The text shown for an excluded person: the private number, the request to contact the IT
/// department and its contact.
QString revenueExclusionMessage(const QString &pid, const QString &itContact);
/// The IT department's contact: setting IT_CONTACT of the configuration file (section
/// "General"), overridden by the environment variable ZVK_IT_CONTACT; empty when unset.
QString itContact();
/// The workstation's name as the operating system reports it, at most 15 characters.
QString workstationName();
/// At most 15 characters of a host name (a computer name's length).
QString computerNameOf(const QString &hostName);

} // namespace zvk::reports
