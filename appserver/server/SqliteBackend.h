#pragma once
// The embedded backend: the SQLite files of a data folder, with the client's T-SQL text
// translated by tsql::Engine.  Each connection opens the main database file, ATTACHes the
// other databases under their T-SQL names and runs in WAL mode, so readers never wait for
// a writer and writers wait for each other up to the busy timeout.

#include "Backend.h"

#include <QString>
#include <memory>

namespace tsql { class ProcedureRegistry; }

namespace zvk::server {

class SqliteBackend : public Backend {
public:
    struct Options {
        QString dataDir;
        int busyTimeoutMs = 30000;
    };
    /// Switches the databases to WAL mode.  Throws DatabaseError when they cannot be opened.
    SqliteBackend(Options options, std::shared_ptr<const tsql::ProcedureRegistry> procedures);
    ~SqliteBackend() override;

    QString name() const override { return QStringLiteral("sqlite"); }
    std::unique_ptr<Connection> connect() override;
    void interruptAll() override;

    struct LiveConnections;

private:
    Options m_options;
    std::shared_ptr<LiveConnections> m_live;
    std::shared_ptr<const tsql::ProcedureRegistry> m_procedures;
};

} // namespace zvk::server
