#pragma once
// Direct access to a test server's embedded databases, for arranging data behind the windows'
// backs and for checking what a call left behind.  It runs T-SQL through the same engine and
// procedures as the server, but outside the server's rights check: tests use it where a real
// deployment would use the database administrator's own tools.

#include "Values.h"

#include <QString>
#include <memory>

namespace zvk::server { class Connection; }

namespace zvk::test {

class AdminDatabase {
public:
    explicit AdminDatabase(const QString &dataDir);
    ~AdminDatabase();

    /// The rows of the text (the provider is ignored: it mirrors ServerClient's calls).
    ResultSet open(const QString &provider, const QString &text, const ParamList &params = {});
    /// Runs the text as one transaction; the number of rows it changed.
    qint64 execute(const QString &provider, const QString &text, const ParamList &params = {});

private:
    std::unique_ptr<server::Connection> m_conn;
};

} // namespace zvk::test
