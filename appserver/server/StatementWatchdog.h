#pragma once
// Interrupts statements that run longer than the server allows (--statement-timeout): each
// call registers its connection for the time it runs; one thread wakes at the earliest
// deadline and interrupts that connection only, so other users' calls go on.  The
// interrupted call fails, and its transaction is rolled back by the connection.

#include <QtGlobal>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace zvk::server {

class Connection;

class StatementWatchdog {
public:
    /// timeoutMs <= 0: nothing is ever interrupted.
    explicit StatementWatchdog(qint64 timeoutMs);
    ~StatementWatchdog();
    StatementWatchdog(const StatementWatchdog &) = delete;
    StatementWatchdog &operator=(const StatementWatchdog &) = delete;

    qint64 timeoutMs() const { return m_timeoutMs; }

    /// Watches one call on a connection while it lives.
    class Guard {
    public:
        Guard(StatementWatchdog &dog, Connection &conn);
        ~Guard();
        Guard(const Guard &) = delete;
        Guard &operator=(const Guard &) = delete;
        /// True when the call ran past its deadline and was interrupted.
        bool fired() const;
    private:
        StatementWatchdog &m_dog;
        quint64 m_id = 0;
    };

private:
    using Clock = std::chrono::steady_clock;
    struct Watched {
        Clock::time_point deadline;
        Connection *conn = nullptr;
        bool fired = false;
    };
    void loop();

    const qint64 m_timeoutMs;
    std::mutex m_mutex;
    std::condition_variable m_cond;
    std::map<quint64, Watched> m_watched;
    quint64 m_nextId = 1;
    Clock::time_point m_sleepUntil = Clock::time_point::min(); // when the thread wakes next
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace zvk::server
