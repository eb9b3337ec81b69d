/*
 * Keeps login sessions in a hash keyed by the SHA-256 of each token, under one mutex. create
 * stores the user with the current clock time and returns the token. touch drops an entry idle
 * past the timeout and otherwise refreshes its time. Idle entries are also swept during create, at
 * most once a minute unless 10000 or more sessions are held.
 */
#include "Sessions.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <chrono>

namespace zvk::server {

SessionStore::SessionStore(qint64 idleTimeoutMs, Clock clock)
    : m_idleTimeoutMs(idleTimeoutMs), m_clock(std::move(clock))
{
    // Without a supplied clock the steady clock is used, which wall-clock changes do not move.
    if (!m_clock) {
        m_clock = [] {
            return qint64(std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now().time_since_epoch())
                              .count());
        };
    }
}

QByteArray SessionStore::key(const QString &token)
{
    return QCryptographicHash::hash(token.toLatin1(), QCryptographicHash::Sha256);
}

QString SessionStore::create(const SessionUser &user)
{
    quint32 words[8];
    // Eight 32-bit words give 32 bytes, hex-encoded below into 64 characters.
    QRandomGenerator::system()->fillRange(words);
    const QString token = QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex());
    std::lock_guard lock(m_mutex);
    const qint64 now = m_clock();
    purgeExpiredLocked(now);
    m_sessions.insert(key(token), Entry{user, now});
    return token;
}

std::optional<SessionUser> SessionStore::touch(const QString &token)
{
    if (token.isEmpty())
        return std::nullopt;
    const QByteArray k = key(token);
    std::lock_guard lock(m_mutex);
    const qint64 now = m_clock();
    auto it = m_sessions.find(k);
    if (it == m_sessions.end())
        return std::nullopt;
    // Strictly greater: with a 600000 ms timeout, a token used exactly 600000 ms later still
    // works.
    if (now - it->lastUsed > m_idleTimeoutMs) {
        m_sessions.erase(it);
        return std::nullopt;
    }
    it->lastUsed = now;
    return it->user;
}

void SessionStore::remove(const QString &token)
{
    std::lock_guard lock(m_mutex);
    m_sessions.remove(key(token));
}

int SessionStore::count() const
{
    std::lock_guard lock(m_mutex);
    return int(m_sessions.size());
}

void SessionStore::purgeExpiredLocked(qint64 now)
{
    // Sessions left without a logout would pile up; sweep them now and then.
    if (now - m_lastPurge < 60000 && m_sessions.size() < 10000)
        return;
    m_lastPurge = now;
    for (auto it = m_sessions.begin(); it != m_sessions.end();) {
        if (now - it->lastUsed > m_idleTimeoutMs)
            it = m_sessions.erase(it);
        else
            ++it;
    }
}

} // namespace zvk::server
