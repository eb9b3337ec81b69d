#pragma once
// The server's rights check of a client's command text.  The text is parsed with the T-SQL
// front end and its footprint computed: the tables and views it reads (FROM lists, joins,
// subqueries, UNION branches, derived tables), the tables it inserts into, updates or deletes
// from, and the procedures and the database's own scalar functions (dbo.fn_x) it executes -
// through every statement of a batch and through the batch texts handed to SP_EXEC_STR (a
// literal, a parameter or a variable built in the batch).
// The text may run only when every operation lies inside the session's permissions (the
// footprint catalogue, src/core/Footprints.h).  Beyond the catalogue, whatever the user:
//   - a secret column (the password digest USERS.PSWHASH) may not be named anywhere, and a
//     `*` over USERS only stands in the select list of a statement whose rows go straight to
//     the client (the server then leaves the digest column out of the result);
//   - USERS is never written by a client;
//   - DDL (CREATE, ALTER, DROP, TRUNCATE, GRANT...) is refused;
//   - with the sender known, a column that records who wrote a row (OWNER, USER_ID,
//     STOP_USER_ID, RESTORE_USER_ID) and a procedure argument that names the acting user take
//     only the sender's own user ID (or NULL): a client cannot write rows in another user's
//     name.  The value must be fixed before the text runs (a literal, a parameter, a variable
//     built in the batch, or a column of a parameter set whose every row has it), and an insert
//     must name its columns.
// The same check runs before the embedded engine and before the ODBC pass-through.

#include "Footprints.h"
#include "Values.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace zvk::server {

/// Protocol error code of a refused call (HTTP 403).
inline constexpr const char *kForbidden = "FORBIDDEN";
/// Protocol error code of a login refused for a while after repeated failures (HTTP 429).
inline constexpr const char *kTooManyAttempts = "TOO_MANY_ATTEMPTS";

struct Refusal {
    QString operation; ///< read, insert, update, delete, exec, ddl
    QString object;    ///< the table, column or procedure
    QString message;   ///< for the client: "<operation> <object>: not allowed ..."
    QStringList missing; ///< every operation of the text outside the permissions ("read X")
};

/// Columns no client statement may read (upper case).
const QStringList &secretColumns();

/// The footprint of a text, for diagnostics and tests: "read USERS", "exec SP_X", ...
/// Throws tsql::Error when the text cannot be parsed.
QStringList footprintOf(const QString &text, const ParamList &params = {});

/// Who sends a text: the session's user, and the parameter set of the call, if any (its
/// per-row values are not among the params).
struct Sender {
    qint64 userId = 0;
    const ParamSet *paramSet = nullptr;
};

/// Columns that record the user who wrote a row (upper case).
const QStringList &actingUserColumns();

/// Checks the text against the permissions.  Nothing when it may run; the first operation
/// outside them otherwise.  With a sender, the acting-user columns and arguments are checked
/// too.  Throws tsql::Error when the text cannot be parsed (it must then not run either).
std::optional<Refusal> authorize(const QString &text, const ParamList &params,
                                 const rights::Permissions &permissions,
                                 const std::optional<Sender> &sender = std::nullopt);

/// Drops the secret columns (by name) from a result set.
void dropSecretColumns(ResultSet &rows);
/// Whether a result column of that name is one dropSecretColumns() takes out.
bool isSecretColumn(const QString &name);

} // namespace zvk::server
