#pragma once
// What the suspension registers (deletes, stops and pauses, change of receiver) share: the
// look-up of a typed number against the database and the "empty" forms of the masked inputs.

#include <QString>

#include <initializer_list>
#include <utility>

namespace zvk {
class ClientDataSet;
}

namespace zvk::allowances {

/// Messages the suspension registers share with the disables register (legacy-encoded).
namespace msg {
inline const QString WrongPid = QStringLiteral("ÛÄÝÃÏÌÀ ÏãÀáÉÓ ßÄÅÒÉÓ ÐÉÒÀÃ ÍÏÌÄÒÛÉ!!");
inline const QString EnterPid = QStringLiteral("ÛÄÉÚÅÀÍÄÈ ÐÉÒÀÃÉ ÍÏÌÄÒÉ!");
} // namespace msg

/// The untouched private-number input.
inline const QString kEmptyPID = QStringLiteral("00000000000");

/// True when the trimmed FID is empty or the untouched mask ("000000000000").
bool fnIsEmptyFid(const QString &fid);
/// True when the trimmed private number is empty or the untouched mask ("00000000000").
bool fnIsEmptyPid(const QString &pid);

/// Opens `sql` on the check dataset with the given text parameters (bound, never spliced) and
/// tells whether it returned a row.  The dataset stays open on its first row so that the
/// caller can read fields; the next call closes it.
bool fnCheckRows(ClientDataSet &ds, const QString &sql,
                 std::initializer_list<std::pair<QString, QString>> textParams);
/// The same with the one text parameter :FID.
bool fnCheckRows(ClientDataSet &ds, const QString &sql, const QString &fid);

} // namespace zvk::allowances
