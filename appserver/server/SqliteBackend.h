#pragma once
// The embedded backend: the SQLite files of a data folder, with the client's T-SQL text
// translated by tsql::Engine.  Each connection opens the main database file, ATTACHes the
// other databases under their T-SQL names and runs in WAL mode, so readers never wait for
// a writer and writers wait for each other up to the busy timeout.
//
// Copying the write-ahead logs back into the database files (checkpoints) is done by a
// thread of the backend, not by the call whose commit happens to fill a log: a checkpoint
// writes and syncs many pages, and the user whose save triggered it would wait for all of it.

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
        /// How often the background thread checkpoints logs that have grown; a log that
        /// reaches kCheckpointPages is checkpointed at once.  0: each committing call
        /// checkpoints itself (SQLite's default).  Every ten seconds: a checkpoint copies
        /// pages and syncs the database file, and done every second it lengthened the slowest
        /// calls of a steady load (the log stays short all the same: see kCheckpointPages).
        int checkpointIntervalMs = 10000;
    };
    static constexpr int kCheckpointPages = 1000;
    /// Switches the databases to WAL mode.  Throws DatabaseError when they cannot be opened.
    SqliteBackend(Options options, std::shared_ptr<const tsql::ProcedureRegistry> procedures);
    ~SqliteBackend() override;

    QString name() const override { return QStringLiteral("sqlite"); }
    std::unique_ptr<Connection> connect() override;
    void interruptAll() override;

    struct LiveConnections;
    struct Checkpointer;

private:
    Options m_options;
    std::shared_ptr<LiveConnections> m_live;
    std::shared_ptr<const tsql::ProcedureRegistry> m_procedures;
};

} // namespace zvk::server
