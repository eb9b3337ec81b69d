#pragma once
// What each endpoint of the protocol does (docs/protocol.md), apart from HTTP itself:
// decoding bodies, sessions and tokens, provider dispatch, logging, and CBOR answers.
// Every method may be called from many request threads at once.

#include "Backend.h"
#include "ServerLog.h"
#include "Sessions.h"

#include <QByteArray>
#include <QString>
#include <memory>

namespace zvk::server {

struct ApiReply {
    int status = 200;
    QByteArray body; ///< CBOR
};

class ApiService {
public:
    ApiService(std::shared_ptr<ConnectionPool> pool, ServerLog &log, StatementLog *statements,
               qint64 idleTimeoutMs);

    ApiReply health() const;
    ApiReply version(const QString &peer);
    ApiReply login(const QByteArray &body, const QString &peer);
    ApiReply logout(const QString &authorization);
    /// /api/open (`open` true) or /api/execute.
    ApiReply call(bool open, const QString &authorization, const QByteArray &body, const QString &peer);

    SessionStore &sessions() { return m_sessions; }

    static ApiReply errorReply(int status, const char *code, const QString &message);

private:
    CallResult runOnPool(const QString &text, const ParamList &params);
    CallResult runSetOnPool(const QString &text, const ParamSet &set, const ParamList &shared);
    /// The user row by name (trimmed, ASCII letters upper-cased) with its digest column.
    ResultSet findUser(const QString &name);

    std::shared_ptr<ConnectionPool> m_pool;
    ServerLog &m_log;
    StatementLog *m_statements;
    SessionStore m_sessions;
};

} // namespace zvk::server
