#pragma once
// Backend for a production SQL Server reached through unixODBC (with the FreeTDS driver).
// The client's text passes through unchanged except for its named parameter markers, which
// become positional '?' markers bound in order.  Each call is one transaction.

#include "Backend.h"

#include <QString>

namespace zvk::server {

class OdbcBackend : public Backend {
public:
    /// `connectionString` as SQLDriverConnect takes it, e.g.
    /// "DRIVER=FreeTDS;SERVER=db;PORT=1433;DATABASE=ORVEK2005;UID=zvk;PWD=...;TDS_Version=7.4".
    explicit OdbcBackend(QString connectionString);
    ~OdbcBackend() override;

    /// SQL Server takes at most 2100 parameters in one request: a parameter set goes in
    /// executions of at most this many bound values (rows times markers) each.
    static constexpr int kMaxValuesPerExecute = 2000;
    /// Rows of a parameter set bound in one execution of a statement with `markers` markers.
    static int rowsPerExecute(int markers) { return markers <= 0 ? kMaxValuesPerExecute : qMax(1, kMaxValuesPerExecute / markers); }

    QString name() const override { return QStringLiteral("odbc"); }
    std::unique_ptr<Connection> connect() override;

private:
    QString m_connectionString;
    void *m_env = nullptr; // SQLHENV, shared by all connections
};

} // namespace zvk::server
