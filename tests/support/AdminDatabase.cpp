/*
 * Opens a connection on a test server's data directory through the server's own procedure registry
 * and SQLite backend, then runs each text on it, ignoring the provider argument.
 */
#include "AdminDatabase.h"

#include "Backend.h"
#include "Engine.h"
#include "ServerProcedures.h"
#include "SqliteBackend.h"

namespace zvk::test {

AdminDatabase::AdminDatabase(const QString &dataDir)
{
    auto procedures = std::make_shared<tsql::ProcedureRegistry>();
    server::registerProcedures(*procedures);
    server::SqliteBackend backend(server::SqliteBackend::Options{dataDir, 30000}, procedures);
    m_conn = backend.connect();
}

AdminDatabase::~AdminDatabase() = default;

ResultSet AdminDatabase::open(const QString &, const QString &text, const ParamList &params)
{
    // A statement that returns no row set yields an empty ResultSet.
    return m_conn->run(text, params).rows.value_or(ResultSet());
}

qint64 AdminDatabase::execute(const QString &, const QString &text, const ParamList &params)
{
    return m_conn->run(text, params).rowsAffected;
}

} // namespace zvk::test
