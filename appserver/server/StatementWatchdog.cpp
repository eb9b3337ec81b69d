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
        auto next = Clock::time_point::max();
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
        if (next == Clock::time_point::max())
            m_cond.wait(lock);
        else
            m_cond.wait_until(lock, next);
    }
}

StatementWatchdog::Guard::Guard(StatementWatchdog &dog, Connection &conn) : m_dog(dog)
{
    if (m_dog.m_timeoutMs <= 0)
        return;
    {
        std::lock_guard lock(m_dog.m_mutex);
        m_id = m_dog.m_nextId++;
        m_dog.m_watched[m_id] = Watched{Clock::now() + std::chrono::milliseconds(m_dog.m_timeoutMs), &conn, false};
    }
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
