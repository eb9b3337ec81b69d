#include "SqliteBackend.h"

#include "CallGate.h"
#include "Engine.h"
#include "GroupSync.h"
#include "Schema.h"

#include <QElapsedTimer>
#include <sqlite3.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstring>
#include <set>
#include <thread>

namespace zvk::server {

// The open handles, so that shutdown can interrupt what runs on them.
struct SqliteBackend::LiveConnections {
    std::mutex mutex;
    std::set<sqlite3 *> handles;
    bool stopping = false;
    // Writers of this server take turns here, in the order they came, instead of polling
    // SQLite's busy lock, which sleeps between attempts and makes every writer of a burst
    // wait longer than it must.
    FifoMutex writers;
    // Commits reach the disk here, in groups, after the writer has given up its turn.
    GroupSync durable;
    // Lives as long as the backend or any of its connections (their WAL hooks point to it).
    std::unique_ptr<Checkpointer> checkpointer;
    ~LiveConnections();
};

namespace {

// Opens the main database with every other database attached.  The caller owns the handle.
sqlite3 *openDatabases(const QString &dataDir, int busyTimeoutMs)
{
    const QString mainName = schema::databaseNames().value(0);
    const QByteArray path = schema::databaseFile(dataDir, mainName).toUtf8();
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = QStringLiteral("cannot open %1: %2")
                                .arg(QString::fromUtf8(path), QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
        sqlite3_close(db);
        throw DatabaseError(msg);
    }
    sqlite3_busy_timeout(db, busyTimeoutMs);
    tsql::registerSqliteExtensions(db);
    try {
        schema::attachAll(db, dataDir);
    } catch (const std::exception &e) {
        sqlite3_close(db);
        throw DatabaseError(QStringLiteral("cannot attach the databases: %1").arg(QString::fromUtf8(e.what())));
    }
    return db;
}

bool isBusyMessage(const char *what)
{
    const QByteArray m(what);
    return m.contains("database is locked") || m.contains("database table is locked")
        || m.contains("SQLITE_BUSY");
}

} // namespace

// The thread that checkpoints the write-ahead logs.  Request connections report through
// SQLite's WAL hook how long a log has grown; the thread wakes every interval when something
// was written, or at once when a log has reached kCheckpointPages, and runs a PASSIVE
// checkpoint of every database (it never waits for readers or writers: what it cannot copy
// now is copied next time).
struct SqliteBackend::Checkpointer {
    Checkpointer(const QString &dataDir, int intervalMs)
        : m_db(openDatabases(dataDir, 0)), m_interval(std::chrono::milliseconds(intervalMs)),
          m_thread([this] { work(); })
    {
    }
    ~Checkpointer()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_cond.notify_all();
        m_thread.join();
        checkpoint(); // leave the logs copied back when the server stops
        sqlite3_close_v2(m_db);
    }

    // Told by each request connection's WAL hook, which replaces SQLite's own automatic
    // checkpoint.
    static int walHook(void *self, sqlite3 *, const char *, int pages)
    {
        auto *c = static_cast<Checkpointer *>(self);
        c->m_written = true;
        if (pages >= kCheckpointPages && !c->m_urgent.exchange(true))
            c->m_cond.notify_all();
        return SQLITE_OK;
    }

private:
    void work()
    {
        std::unique_lock lock(m_mutex);
        while (!m_stop) {
            m_cond.wait_for(lock, m_interval, [this] { return m_stop || m_urgent.load(); });
            if (m_stop)
                break;
            if (!m_written.exchange(false) && !m_urgent.load())
                continue;
            m_urgent = false;
            lock.unlock();
            checkpoint();
            lock.lock();
        }
    }
    void checkpoint() { sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr); }

    sqlite3 *m_db;
    const std::chrono::milliseconds m_interval;
    std::atomic<bool> m_written = true;
    std::atomic<bool> m_urgent = false;
    bool m_stop = false;
    std::mutex m_mutex;
    std::condition_variable m_cond;
    std::thread m_thread; // last: starts once the rest is ready
};

SqliteBackend::LiveConnections::~LiveConnections() = default;

namespace {

class SqliteConnection : public Connection {
public:
    SqliteConnection(sqlite3 *db, std::shared_ptr<const tsql::ProcedureRegistry> procs, int busyTimeoutMs,
                     std::shared_ptr<SqliteBackend::LiveConnections> live)
        : m_db(db), m_engine(std::make_unique<tsql::Engine>(db, std::move(procs))), m_busyTimeoutMs(busyTimeoutMs),
          m_live(std::move(live))
    {
        // Writing calls take the writers' turn (below) before they begin, so a writer needs
        // no lock on every attached database up front.
        m_engine->setWritersTakeTurns(true);
        // A commit does not wait for the disk; the call makes its commits durable (below)
        // before it answers, once it has given up the writers' turn.
        for (int i = 0; const char *name = sqlite3_db_name(m_db, i); ++i) {
            if (i != 1) // temp
                sqlite3_exec(m_db, QStringLiteral("PRAGMA \"%1\".synchronous = NORMAL").arg(QString::fromUtf8(name)).toUtf8().constData(),
                             nullptr, nullptr, nullptr);
        }
        sqlite3_wal_hook(m_db, &SqliteConnection::walHook, this);
        std::lock_guard lock(m_live->mutex);
        m_live->handles.insert(m_db);
    }
    void interrupt() override { sqlite3_interrupt(m_db); }

    ~SqliteConnection() override
    {
        {
            std::lock_guard lock(m_live->mutex);
            m_live->handles.erase(m_db);
        }
        m_engine.reset();
        sqlite3_close_v2(m_db);
    }

    CallResult run(const QString &text, const ParamList &params) override
    {
        std::unique_lock<FifoMutex> turn(m_live->writers, std::defer_lock);
        if (tsql::Engine::writesData(text))
            takeTurn(turn);
        return durably(turn, [&] { return callResult(retryWhileBusy([&] { return m_engine->run(text, params); })); });
    }

    CallResult runSet(const QString &text, const ParamSet &set, const ParamList &shared) override
    {
        std::unique_lock<FifoMutex> turn(m_live->writers, std::defer_lock);
        if (tsql::Engine::writesData(text))
            takeTurn(turn);
        return durably(turn, [&] { return callResult(retryWhileBusy([&] { return m_engine->runSet(text, set, shared); })); });
    }

    std::unique_ptr<tsql::QueryStream> openStream(const QString &text, const ParamList &params) override
    {
        // A writing batch keeps its turn until its rows have all gone out.
        std::unique_lock<FifoMutex> turn(m_live->writers, std::defer_lock);
        if (tsql::Engine::writesData(text))
            takeTurn(turn);
        std::unique_ptr<tsql::QueryStream> stream;
        try {
            stream = retryWhileBusy([&] { return m_engine->openStream(text, params); });
        } catch (...) {
            release(turn, false);
            throw;
        }
        if (!turn.owns_lock()) {
            release(turn, true);
            return stream;
        }
        return std::make_unique<TurnHeld>(std::move(stream), std::move(turn), this);
    }

private:
    // Takes the writers' turn.  A writing call steps aside at the gate first: writers run one
    // at a time anyway, and most of a write's time is waiting (for the writer before it, and
    // for its commit to reach the disk), so the processors serve the reads meanwhile.
    static void takeTurn(std::unique_lock<FifoMutex> &turn)
    {
        CallGate::stepAside();
        turn.lock();
    }

    // A stream that holds the writers' turn while it lives.  Its commits are made durable
    // when its last row has been read, before the answer's trailer says it is complete.
    class TurnHeld : public tsql::QueryStream {
    public:
        TurnHeld(std::unique_ptr<tsql::QueryStream> s, std::unique_lock<FifoMutex> turn, SqliteConnection *conn)
            : m_turn(std::move(turn)), m_stream(std::move(s)), m_conn(conn) {}
        ~TurnHeld() override
        {
            m_stream.reset();
            m_conn->release(m_turn, false);
        }
        bool hasResult() const override { return m_stream->hasResult(); }
        QList<Column> columns() const override { return m_stream->columns(); }
        bool fetch(tsql::RowSink &sink, int maxRows) override
        {
            bool more;
            try {
                more = m_stream->fetch(sink, maxRows);
            } catch (...) {
                m_conn->release(m_turn, false);
                throw;
            }
            if (!more)
                m_conn->release(m_turn, true);
            return more;
        }
        QList<Column> finalColumns() const override { return m_stream->finalColumns(); }
        qint64 rowCount() const override { return m_stream->rowCount(); }
    private:
        std::unique_lock<FifoMutex> m_turn; // released after the stream ended
        std::unique_ptr<tsql::QueryStream> m_stream;
        SqliteConnection *m_conn;
    };

    // Runs a call, gives up the writers' turn and makes what it committed durable.
    template <typename Fn> std::invoke_result_t<Fn &> durably(std::unique_lock<FifoMutex> &turn, Fn &&fn)
    {
        try {
            auto result = fn();
            release(turn, true);
            return result;
        } catch (...) {
            release(turn, false);
            throw;
        }
    }

    // Gives up the writers' turn (when held), then waits for the commits made on this
    // connection to reach the disk.  With `report`, a failed sync throws: the changes are in
    // the database but might not survive a crash, and the call must not be answered as saved.
    void release(std::unique_lock<FifoMutex> &turn, bool report)
    {
        if (turn.owns_lock())
            turn.unlock();
        if (m_committed.empty())
            return;
        QStringList logs;
        for (const std::string &name : m_committed) {
            const char *file = sqlite3_db_filename(m_db, name.c_str());
            if (file && *file)
                logs.append(QString::fromUtf8(file) + QStringLiteral("-wal"));
        }
        m_committed.clear();
        const int error = m_live->durable.sync(logs);
        if (error && report)
            throw DatabaseError(QStringLiteral("the changes could not be written to disk: %1")
                                    .arg(QString::fromLocal8Bit(std::strerror(error))));
    }

    // Notes which databases a commit wrote, and passes on to the checkpointer (or, without
    // one, checkpoints a long log itself as SQLite's automatic checkpoint would).
    static int walHook(void *self, sqlite3 *db, const char *name, int pages)
    {
        auto *conn = static_cast<SqliteConnection *>(self);
        conn->m_committed.insert(name);
        if (SqliteBackend::Checkpointer *c = conn->m_live->checkpointer.get())
            return SqliteBackend::Checkpointer::walHook(c, db, name, pages);
        if (pages >= SqliteBackend::kCheckpointPages)
            sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        return SQLITE_OK;
    }

    template <typename Fn> std::invoke_result_t<Fn &> retryWhileBusy(Fn &&fn)
    {
        // A batch that first reads and then writes may lose the race for the write lock
        // (SQLite then answers "busy" at once instead of waiting).  The engine has rolled the
        // batch back, so it is run again until the busy time-out is spent.
        QElapsedTimer clock;
        clock.start();
        int pauseMs = 2;
        for (;;) {
            try {
                return fn();
            } catch (const std::exception &e) {
                if (!isBusyMessage(e.what()) || clock.elapsed() >= m_busyTimeoutMs || stopping())
                    throw DatabaseError(QString::fromUtf8(e.what()));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
            pauseMs = std::min(pauseMs * 2, 100);
        }
    }

    static CallResult callResult(tsql::RunResult r) { return CallResult{std::move(r.rows), r.rowsAffected}; }

    bool stopping() const
    {
        std::lock_guard lock(m_live->mutex);
        return m_live->stopping;
    }

    sqlite3 *m_db;
    std::unique_ptr<tsql::Engine> m_engine;
    int m_busyTimeoutMs;
    std::shared_ptr<SqliteBackend::LiveConnections> m_live;
    std::set<std::string> m_committed; // databases committed to since the last sync
};

} // namespace

SqliteBackend::SqliteBackend(Options options, std::shared_ptr<const tsql::ProcedureRegistry> procedures)
    : m_options(std::move(options)), m_live(std::make_shared<LiveConnections>()), m_procedures(std::move(procedures))
{
    sqlite3 *db = openDatabases(m_options.dataDir, m_options.busyTimeoutMs);
    // Without a schema name the journal mode of every attached database changes too.
    char *err = nullptr;
    const int rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, &err);
    const QString msg = QString::fromUtf8(err ? err : "");
    sqlite3_free(err);
    sqlite3_close_v2(db);
    if (rc != SQLITE_OK)
        throw DatabaseError(QStringLiteral("cannot switch the databases to WAL mode: %1").arg(msg));
    if (m_options.checkpointIntervalMs > 0)
        m_live->checkpointer = std::make_unique<Checkpointer>(m_options.dataDir, m_options.checkpointIntervalMs);
}

SqliteBackend::~SqliteBackend() = default;

std::unique_ptr<Connection> SqliteBackend::connect()
{
    sqlite3 *db = openDatabases(m_options.dataDir, m_options.busyTimeoutMs);
    try {
        return std::make_unique<SqliteConnection>(db, m_procedures, m_options.busyTimeoutMs, m_live);
    } catch (const std::exception &e) {
        sqlite3_close_v2(db);
        throw DatabaseError(QString::fromUtf8(e.what()));
    }
}

void SqliteBackend::interruptAll()
{
    std::lock_guard lock(m_live->mutex);
    m_live->stopping = true;
    for (sqlite3 *db : m_live->handles)
        sqlite3_interrupt(db);
}

} // namespace zvk::server
