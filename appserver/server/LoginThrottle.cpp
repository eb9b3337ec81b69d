/*
 * Keeps two tables of failed-login counts, one keyed by user name and one by peer address, both
 * guarded by one mutex. waitBeforeAttempt reads both tables and answers the longer of the two
 * waits, failed adds one to both, and succeeded drops both entries. Stale entries are not swept;
 * find erases one only when it is looked up again. The clock can be passed in, and by default it
 * is the steady clock in milliseconds, which never runs backwards.
 */
#include "LoginThrottle.h"

#include <chrono>

namespace zvk::server {

LoginThrottle::LoginThrottle(Clock clock) : m_clock(std::move(clock))
{
    // An empty std::function would throw std::bad_function_call when called, so a missing clock is
    // replaced by the steady clock.
    if (!m_clock)
        m_clock = [] {
            return qint64(std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now().time_since_epoch()).count());
        };
}

LoginThrottle::Entry *LoginThrottle::find(QHash<QString, Entry> &table, const QString &key, qint64 now)
{
    auto it = table.find(key);
    if (it == table.end())
        return nullptr;
    // An entry idle longer than the larger of the forget and lock windows is erased, so a lock
    // always runs its full kLockMs before it is forgotten.
    if (now - it->last > qMax(kForgetMs, kLockMs)) {
        table.erase(it);
        return nullptr;
    }
    return &*it;
}

qint64 LoginThrottle::waitFor(const Entry *e, int factor, qint64 now) const
{
    // Thresholds scale with factor: a name (factor 1) waits from 3 failures and locks at 10, while
    // an address (factor 3) waits from 9 and locks at 30.
    if (!e || e->failures < kFreeFailures * factor)
        return 0;
    qint64 delay;
    if (e->failures >= kLockFailures * factor) {
        delay = kLockMs;
    } else {
        // Example for a name: 3 failures give extra 0 and 1000 ms, 4 give 2000 ms, and 9 give
        // 64000 ms, capped to 60000. The answer counts from the last failure, so the wait shrinks
        // as time passes.
        const int extra = qMin(e->failures - kFreeFailures * factor, 16);
        delay = qMin<qint64>(qint64(1000) << extra, kMaxDelayMs);
    }
    return qMax<qint64>(0, e->last + delay - now);
}

qint64 LoginThrottle::waitBeforeAttempt(const QString &name, const QString &address)
{
    std::lock_guard lock(m_mutex);
    const qint64 now = m_clock();
    return qMax(waitFor(find(m_names, name, now), 1, now), waitFor(find(m_addresses, address, now), kAddressFactor, now));
}

bool LoginThrottle::failed(const QString &name, const QString &address)
{
    std::lock_guard lock(m_mutex);
    const qint64 now = m_clock();
    bool locked = false;
    // A missing or just-expired entry is created fresh. Only the failure that reaches the lock
    // count exactly reports true; later failures return false.
    auto bump = [&](QHash<QString, Entry> &table, const QString &key, int factor) {
        Entry *e = find(table, key, now);
        if (!e)
            e = &table[key];
        ++e->failures;
        e->last = now;
        locked = locked || e->failures == kLockFailures * factor;
    };
    bump(m_names, name, 1);
    bump(m_addresses, address, kAddressFactor);
    return locked;
}

void LoginThrottle::succeeded(const QString &name, const QString &address)
{
    std::lock_guard lock(m_mutex);
    m_names.remove(name);
    m_addresses.remove(address);
}

QString peerAddress(const QString &peer)
{
    if (peer.startsWith(u'[')) {
        const int end = peer.indexOf(u']');
        return end > 0 ? peer.mid(1, end - 1) : peer;
    }
    const int colon = peer.lastIndexOf(u':');
    return colon > 0 && peer.indexOf(u':') == colon ? peer.left(colon) : peer;
}

} // namespace zvk::server
