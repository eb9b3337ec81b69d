#pragma once
// What each endpoint of the protocol does (docs/protocol.md), apart from HTTP itself:
// decoding bodies, sessions and tokens, provider dispatch, logging, and CBOR answers.
// Every method may be called from many request threads at once.

#include "Backend.h"
#include "LoginThrottle.h"
#include "ResultEncoder.h"
#include "ServerLog.h"
#include "Sessions.h"
#include "StatementWatchdog.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace zvk::server {

class StreamedAnswer;

struct ApiReply {
    int status = 200;
    QByteArray body; ///< CBOR
    /// An open answer whose rows are still to be written (status 200, body empty).
    std::shared_ptr<StreamedAnswer> stream;
};

/// The rows of an open answer, written into the connection as the database yields them.  It
/// holds the pooled connection (and the statement time-out's watch) until the last row is out
/// or the peer has gone; dropping it unfinished rolls the call back and frees the connection.
class StreamedAnswer {
public:
    enum Step { More, Done, PeerGone };
    using Write = std::function<bool(const char *data, size_t size)>;
    /// Writes the next piece (the first one soon after the first rows); Done once the trailer is out.
    Step pump(const Write &write);
    ~StreamedAnswer();

private:
    friend class ApiService;
    StreamedAnswer() = default;
    void release();

    std::optional<ConnectionPool::Lease> m_lease;
    std::optional<StatementWatchdog::Guard> m_guard;
    std::unique_ptr<tsql::QueryStream> m_stream;
    std::optional<ResultStreamWriter> m_writer;
    ServerLog *m_log = nullptr;
    QString m_what;     // "open <provider> by <user>" for the log
    qint64 m_timeoutMs = 0;
    QElapsedTimer m_clock;
    qint64 m_databaseMs = 0; // until the first row was stepped
    bool m_first = true;
};

class ApiService {
public:
    ApiService(std::shared_ptr<ConnectionPool> pool, ServerLog &log, StatementLog *statements,
               qint64 idleTimeoutMs);

    ApiReply health() const;
    ApiReply version(const QString &peer);
    ApiReply login(const QByteArray &body, const QString &peer);
    ApiReply logout(const QString &authorization);
    /// The session a call's Authorization header names (refreshing its idle time), or nothing.
    std::optional<SessionUser> session(const QString &authorization);
    /// /api/open (`open` true) or /api/execute, for the session found by session(): 401
    /// without one.
    ApiReply call(bool open, const std::optional<SessionUser> &user, const QByteArray &body, const QString &peer);

    SessionStore &sessions() { return m_sessions; }
    /// Statements running longer are interrupted and rolled back (0: never).
    void setStatementTimeout(qint64 ms);

    static ApiReply errorReply(int status, const char *code, const QString &message);

private:
    CallResult runOnPool(const QString &text, const ParamList &params);
    /// Starts an open call on a pooled connection: failures up to its first row throw.
    std::shared_ptr<StreamedAnswer> openOnPool(const QString &text, const ParamList &params);
    CallResult runSetOnPool(const QString &text, const ParamSet &set, const ParamList &shared);
    /// Writes USER_LAST_LOGIN of the user who just logged in (a failure is logged, not fatal).
    void recordLastLogin(const SessionUser &user);
    /// The rights check of a client's text: nothing when it may run, else the 403 (or 422
    /// for text that cannot be parsed) answer, logged with the statement's first line.
    std::optional<ApiReply> checkRights(const SessionUser &user, const char *verb, const QString &provider,
                                        const QString &text, const ParamList &params, const ParamSet *paramSet);
    /// The user row by name (trimmed, ASCII letters upper-cased) with its digest column.
    ResultSet findUser(const QString &name);

    std::shared_ptr<ConnectionPool> m_pool;
    ServerLog &m_log;
    StatementLog *m_statements;
    SessionStore m_sessions;
    LoginThrottle m_throttle;
    std::unique_ptr<StatementWatchdog> m_watchdog;
};

} // namespace zvk::server
