#pragma once
// Slows down and then stops password guessing.  Failed logins are counted per user name and
// per peer address (failures older than kForgetMs are forgotten; a successful login clears
// the name's and the address's count):
//   - the first kFreeFailures failures cost nothing;
//   - after that, the next attempt is accepted only 1 s after the last failure, then 2 s,
//     4 s, ... up to 60 s; an earlier attempt is answered "too many attempts" unchecked;
//   - at kLockFailures failures the name (or address) is refused for kLockMs.
// An address gets kAddressFactor times the allowance of a name (offices share addresses).

#include <QHash>
#include <QString>
#include <functional>
#include <mutex>

namespace zvk::server {

class LoginThrottle {
public:
    static constexpr int kFreeFailures = 3;
    static constexpr int kLockFailures = 10;
    static constexpr int kAddressFactor = 3;
    static constexpr qint64 kMaxDelayMs = 60 * 1000;
    static constexpr qint64 kLockMs = 15 * 60 * 1000;
    static constexpr qint64 kForgetMs = 15 * 60 * 1000;

    using Clock = std::function<qint64()>; ///< milliseconds; monotonic
    explicit LoginThrottle(Clock clock = {});

    /// 0 when an attempt for this name from this address may be checked now; otherwise the
    /// milliseconds to wait.
    qint64 waitBeforeAttempt(const QString &name, const QString &address);
    /// Records a failed attempt; answers true when it made the name or the address locked.
    bool failed(const QString &name, const QString &address);
    void succeeded(const QString &name, const QString &address);

private:
    struct Entry {
        int failures = 0;
        qint64 last = 0;
    };
    qint64 waitFor(const Entry *e, int factor, qint64 now) const;
    Entry *find(QHash<QString, Entry> &table, const QString &key, qint64 now);

    Clock m_clock;
    QHash<QString, Entry> m_names;
    QHash<QString, Entry> m_addresses;
    std::mutex m_mutex;
};

/// The address part of "host:port" / "[v6]:port".
QString peerAddress(const QString &peer);

} // namespace zvk::server
