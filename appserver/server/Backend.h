#pragma once
// The database side of the application server: a backend hands out connections, and a
// connection runs one provider call (a statement or a batch with named parameters) as one
// transaction.  The embedded SQLite backend and the ODBC backend implement it.

#include "Engine.h"
#include "Values.h"

#include <QString>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace zvk::server {

/// A statement failed; what() is the database's or the translator's message.
class DatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    explicit DatabaseError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

struct CallResult {
    std::optional<ResultSet> rows; ///< the last result set the call produced, if any
    qint64 rowsAffected = 0;       ///< rows changed by the call (-1 when the database cannot tell)
};

/// One database connection.  Used by one thread at a time.
class Connection {
public:
    virtual ~Connection() = default;
    /// Runs the text (one statement or a batch) with its named parameters as one
    /// transaction: it succeeds whole or leaves nothing behind.  Throws DatabaseError.
    virtual CallResult run(const QString &text, const ParamList &params) = 0;
    /// Runs the text once per row of the set (prepared once, the values of each row bound by
    /// the set's names, `shared` for other markers), all rows as one transaction.  A failing
    /// row fails the call with "row N: <message>" and leaves nothing of the set behind.
    virtual CallResult runSet(const QString &text, const ParamSet &set, const ParamList &shared) = 0;
    /// Runs the text like run() and hands its result set out a few rows at a time.  Where the
    /// backend can, the rows of a final query stream as the database yields them, with the
    /// call's transaction open until the stream ends (committed after the last row, rolled back
    /// when the stream is dropped before).  Failures before the first row throw DatabaseError
    /// here.  The stream is dropped before the connection runs anything else or goes back to
    /// the pool.  The default runs the call whole first.
    virtual std::unique_ptr<tsql::QueryStream> openStream(const QString &text, const ParamList &params);
    /// True once the link to the database is lost; the pool then drops the connection.
    virtual bool isBroken() const { return false; }
    /// Makes the statement running on this connection fail soon (any thread may call it; the
    /// call's transaction is then rolled back).
    virtual void interrupt() {}
};

class Backend {
public:
    virtual ~Backend() = default;
    virtual QString name() const = 0;
    /// Opens a new connection.  Throws DatabaseError.
    virtual std::unique_ptr<Connection> connect() = 0;
    /// Makes the statements running now fail soon (at shutdown); any thread may call it.
    virtual void interruptAll() {}
};

/// Connections shared by the request threads.  A thread borrows one for one call; connections
/// are opened when first needed and kept, up to `maxSize`; a borrower waits while all are lent,
/// and waiting borrowers are served in the order they came.
class ConnectionPool {
public:
    ConnectionPool(std::shared_ptr<Backend> backend, int maxSize);
    ~ConnectionPool();

    class Lease {
    public:
        Lease(ConnectionPool &pool, std::unique_ptr<Connection> c) : m_pool(&pool), m_conn(std::move(c)) {}
        // The moved-from lease no longer gives anything back: it would count its (empty)
        // connection as closed, and the pool would open a replacement for a connection still lent.
        Lease(Lease &&other) noexcept : m_pool(std::exchange(other.m_pool, nullptr)), m_conn(std::move(other.m_conn)) {}
        Lease(const Lease &) = delete;
        Lease &operator=(const Lease &) = delete;
        Lease &operator=(Lease &&) = delete;
        ~Lease();
        Connection *operator->() const { return m_conn.get(); }
        Connection &operator*() const { return *m_conn; }
        /// Drops the connection instead of returning it (after a broken link).
        void discard() { m_conn.reset(); }
    private:
        ConnectionPool *m_pool;
        std::unique_ptr<Connection> m_conn;
    };

    /// Borrows a connection.  Throws DatabaseError when a new one cannot be opened.
    Lease acquire();
    /// Opens connections until `count` exist (at most the pool's size) and keeps them idle,
    /// without holding up the borrowers meanwhile.  Stops quietly at the first that fails.
    void prefill(int count);
    Backend &backend() const { return *m_backend; }
    /// Connections in existence, idle and lent (for tests).
    int openCount();

private:
    void giveBack(std::unique_ptr<Connection> c);

    std::shared_ptr<Backend> m_backend;
    const int m_maxSize;
    int m_open = 0; // connections in existence (idle + lent)
    std::vector<std::unique_ptr<Connection>> m_idle;
    quint64 m_nextTicket = 0; // the turn the next borrower gets
    quint64 m_serving = 0;    // the turn served next
    std::mutex m_mutex;
    std::condition_variable m_cond;
};

} // namespace zvk::server
