/*
 * Lends connections in arrival order. acquire() takes a ticket and waits until that ticket is
 * served and a connection is idle or another may be opened. Each Lease hands its connection back
 * through giveBack(). m_open counts idle and lent connections together and is raised before
 * connecting outside the lock, so the size limit holds while connections open.
 */
#include "Backend.h"

namespace zvk::server {

std::unique_ptr<tsql::QueryStream> Connection::openStream(const QString &text, const ParamList &params)
{
    return tsql::QueryStream::fromResult(run(text, params).rows);
}

ConnectionPool::ConnectionPool(std::shared_ptr<Backend> backend, int maxSize)
    : m_backend(std::move(backend)), m_maxSize(maxSize < 1 ? 1 : maxSize)
{
}

ConnectionPool::~ConnectionPool() = default;

ConnectionPool::Lease::~Lease()
{
    if (m_pool)
        m_pool->giveBack(std::move(m_conn));
}

ConnectionPool::Lease ConnectionPool::acquire()
{
    std::unique_lock lock(m_mutex);
    const quint64 turn = m_nextTicket++;
    // Both conditions must hold, so a later ticket never passes an earlier one even when a
    // connection is free for it.
    m_cond.wait(lock, [&] { return turn == m_serving && (!m_idle.empty() || m_open < m_maxSize); });
    ++m_serving;
    m_cond.notify_all(); // the next in line may find a connection too
    if (!m_idle.empty()) {
        std::unique_ptr<Connection> c = std::move(m_idle.back());
        m_idle.pop_back();
        return Lease(*this, std::move(c));
    }
    ++m_open; // reserve the slot, then open outside the lock
    lock.unlock();
    try {
        return Lease(*this, m_backend->connect());
    } catch (...) {
        lock.lock();
        --m_open;
        lock.unlock();
        m_cond.notify_all();
        throw;
    }
}

void ConnectionPool::prefill(int count)
{
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            // With maxSize 4 and count 10 the loop stops once 4 exist, lent ones included.
            if (m_open >= std::min(count, m_maxSize))
                return;
            ++m_open; // reserve the slot, then open outside the lock
        }
        std::unique_ptr<Connection> c;
        try {
            c = m_backend->connect();
        } catch (...) {
            {
                std::lock_guard lock(m_mutex);
                --m_open;
            }
            m_cond.notify_all();
            return;
        }
        giveBack(std::move(c));
    }
}

int ConnectionPool::openCount()
{
    std::lock_guard lock(m_mutex);
    return m_open;
}

void ConnectionPool::giveBack(std::unique_ptr<Connection> c)
{
    {
        std::lock_guard lock(m_mutex);
        // A discarded lease arrives with an empty pointer and, like a broken connection, frees its
        // slot so that acquire() may open a replacement.
        if (c && !c->isBroken())
            m_idle.push_back(std::move(c));
        else
            --m_open;
    }
    m_cond.notify_all(); // only the borrower whose turn it is goes on
}

} // namespace zvk::server
