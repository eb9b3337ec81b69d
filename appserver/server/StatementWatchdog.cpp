#include "StatementWatchdog.h"

#include "Backend.h"

namespace zvk::server {

StatementWatchdog::StatementWatchdog(qint64 timeoutMs) : m_timeoutMs(timeoutMs)
{
    if (m_timeoutMs > 0)
        m_thread = std::thread([this] { loop(); });
}

StatementWatchdog::~StatementWatchdog()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_cond.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void StatementWatchdog::loop()
{
    std::unique_lock lock(m_mutex);
    while (!m_stop) {
        // With nothing to watch, wake again one timeout from now: a call registered meanwhile
        // has a later deadline, so registering never needs to wake this thread (every call
        // would otherwise cost two thread switches).
        auto next = Clock::now() + std::chrono::milliseconds(m_timeoutMs);
        for (auto &[id, w] : m_watched) {
            if (w.fired)
                continue;
            if (w.deadline <= Clock::now()) {
                w.fired = true;
                w.conn->interrupt(); // safe from another thread; the guard holds the connection
            } else if (w.deadline < next) {
                next = w.deadline;
            }
        }
        m_sleepUntil = next;
        m_cond.wait_until(lock, next);
    }
}

StatementWatchdog::Guard::Guard(StatementWatchdog &dog, Connection &conn) : m_dog(dog)
{
    if (m_dog.m_timeoutMs <= 0)
        return;
    bool earlier = false;
    {
        std::lock_guard lock(m_dog.m_mutex);
        m_id = m_dog.m_nextId++;
        const auto deadline = Clock::now() + std::chrono::milliseconds(m_dog.m_timeoutMs);
        m_dog.m_watched[m_id] = Watched{deadline, &conn, false};
        earlier = deadline < m_dog.m_sleepUntil;
    }
    if (earlier)
        m_dog.m_cond.notify_all();
}

StatementWatchdog::Guard::~Guard()
{
    if (m_id == 0)
        return;
    std::lock_guard lock(m_dog.m_mutex);
    m_dog.m_watched.erase(m_id);
}

bool StatementWatchdog::Guard::fired() const
{
    if (m_id == 0)
        return false;
    std::lock_guard lock(m_dog.m_mutex);
    const auto it = m_dog.m_watched.find(m_id);
    return it != m_dog.m_watched.end() && it->second.fired;
}

} // namespace zvk::server
