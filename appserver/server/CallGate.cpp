/*
 * FifoMutex queues each waiter on its own condition variable, so unlock wakes only the front one.
 * CallGate admits a call while fewer than m_slots holders still count. A holder stops counting
 * once it is older than m_long, or once stepAside() has marked its start as the minimum time
 * point. A thread-local pair records the gate and serial the current thread entered with.
 * stepAside() uses this pair to find its holder without a Slot, and release() clears it.
 */
#include "CallGate.h"

namespace zvk::server {

namespace {
// The slot the call running on this thread entered with (its gate and serial number).
thread_local CallGate *tlsGate = nullptr;
thread_local quint64 tlsSerial = 0;
} // namespace

void FifoMutex::lock()
{
    std::unique_lock lock(m_mutex);
    // The mutex is taken at once only when nobody is queued, so a newcomer cannot slip ahead of a
    // woken waiter that has not run yet.
    if (!m_held && m_queue.empty()) {
        m_held = true;
        return;
    }
    std::condition_variable mine;
    m_queue.push_back(&mine);
    mine.wait(lock, [&] { return !m_held && m_queue.front() == &mine; });
    m_queue.pop_front();
    m_held = true;
}

void FifoMutex::unlock()
{
    std::lock_guard lock(m_mutex);
    m_held = false;
    if (!m_queue.empty())
        m_queue.front()->notify_one();
}

int FifoMutex::waiting()
{
    std::lock_guard lock(m_mutex);
    return int(m_queue.size());
}

CallGate::CallGate(int slots, qint64 longCallMs)
    : m_slots(slots < 1 ? 1 : slots), m_long(std::chrono::milliseconds(longCallMs < 1 ? 1 : longCallMs))
{
}

CallGate::Slot &CallGate::Slot::operator=(Slot &&other) noexcept
{
    if (this != &other) {
        release();
        m_gate = other.m_gate;
        m_entry = other.m_entry;
        other.m_gate = nullptr;
    }
    return *this;
}

void CallGate::Slot::release()
{
    if (!m_gate)
        return;
    CallGate *gate = m_gate;
    m_gate = nullptr;
    std::lock_guard lock(gate->m_mutex);
    // The record is cleared only when it names this very slot, so a later stepAside() on this
    // thread does nothing.
    if (tlsGate == gate && tlsSerial == m_entry->serial)
        tlsGate = nullptr;
    gate->m_holders.erase(m_entry);
    gate->wakeFirstLocked();
}

void CallGate::wakeFirstLocked()
{
    if (!m_queue.empty())
        m_queue.front()->notify_one();
}

int CallGate::countingLocked(Clock::time_point now, Clock::time_point *nextChange) const
{
    int n = 0;
    Clock::time_point next = Clock::time_point::max();
    for (const Slot::Holder &h : m_holders) {
        if (h.started == Clock::time_point::min())
            continue; // stepped aside
        const Clock::time_point turnsLong = h.started + m_long;
        // With m_long at 1000 ms, a holder that started 1200 ms ago no longer counts, while one
        // that started 300 ms ago counts and sets nextChange to 700 ms from now.
        if (turnsLong > now) {
            ++n;
            next = std::min(next, turnsLong);
        }
    }
    if (nextChange)
        *nextChange = next;
    return n;
}

CallGate::Slot CallGate::enter()
{
    std::unique_lock lock(m_mutex);
    // A newcomer queues whenever others already wait, even with a slot free, which keeps arrival
    // order.
    if (!m_queue.empty() || countingLocked(Clock::now(), nullptr) >= m_slots) {
        std::condition_variable mine;
        m_queue.push_back(&mine);
        for (;;) {
            Clock::time_point nextChange;
            const bool first = m_queue.front() == &mine;
            if (first && countingLocked(Clock::now(), &nextChange) < m_slots)
                break;
            // No one wakes a waiter when a holder turns long, so the first waiter sleeps until
            // that moment and the rest look again every m_long.
            if (first && nextChange != Clock::time_point::max())
                mine.wait_until(lock, nextChange); // a holder may turn long meanwhile
            else
                mine.wait_for(lock, m_long); // not first yet: a look now and then finds out
        }
        m_queue.pop_front();
        // The next in line goes on at once only when a slot is still free; otherwise the
        // next slot given back wakes it (waking it now would only put it back to sleep).
        if (!m_queue.empty() && countingLocked(Clock::now(), nullptr) + 1 < m_slots)
            wakeFirstLocked();
    }
    const auto entry = m_holders.insert(m_holders.end(), Slot::Holder{Clock::now(), ++m_serial});
    tlsGate = this;
    tlsSerial = entry->serial;
    return Slot(this, entry);
}

void CallGate::stepAside()
{
    CallGate *gate = tlsGate;
    if (!gate)
        return;
    tlsGate = nullptr;
    std::lock_guard lock(gate->m_mutex);
    for (Slot::Holder &h : gate->m_holders) {
        if (h.serial == tlsSerial) {
            // The holder is marked rather than erased, so release() can still erase it through the
            // Slot's iterator.
            h.started = Clock::time_point::min();
            gate->wakeFirstLocked();
            return;
        }
    }
}

int CallGate::busy()
{
    std::lock_guard lock(m_mutex);
    return countingLocked(Clock::now(), nullptr);
}

int CallGate::waiting()
{
    std::lock_guard lock(m_mutex);
    return int(m_queue.size());
}

} // namespace zvk::server
