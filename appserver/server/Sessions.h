#pragma once
// Login sessions of the application server, kept in memory.  A session is found by its
// bearer token (32 random bytes from the system generator, sent as 64 hex digits) and ends
// after a configurable idle time or at logout.  Only a hash of each token is kept.

#include "Footprints.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace zvk::server {

struct SessionUser {
    qint64 userId = 0;
    QString userName;
    rights::UserRights rights; ///< from the user row at login
    /// What the session's statements may touch (computed once at login).
    std::shared_ptr<const rights::Permissions> permissions;
};

class SessionStore {
public:
    using Clock = std::function<qint64()>; ///< milliseconds; monotonic

    explicit SessionStore(qint64 idleTimeoutMs, Clock clock = {});

    /// Starts a session and returns its token.
    QString create(const SessionUser &user);
    /// The session's user, refreshing its idle time; nothing for an unknown or expired token.
    std::optional<SessionUser> touch(const QString &token);
    void remove(const QString &token);
    int count() const;

private:
    static QByteArray key(const QString &token);
    void purgeExpiredLocked(qint64 now);

    struct Entry {
        SessionUser user;
        qint64 lastUsed = 0;
    };
    qint64 m_idleTimeoutMs;
    Clock m_clock;
    qint64 m_lastPurge = 0;
    QHash<QByteArray, Entry> m_sessions;
    mutable std::mutex m_mutex;
};

} // namespace zvk::server
