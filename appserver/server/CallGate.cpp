#include "CallGate.h"

namespace zvk::server {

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
    {
        std::lock_guard lock(gate->m_mutex);
        gate->m_holders.erase(m_entry);
    }
    gate->m_cond.notify_all();
}

int CallGate::countingLocked(Clock::time_point now, Clock::time_point *nextChange) const
{
    int n = 0;
    Clock::time_point next = Clock::time_point::max();
    for (const Clock::time_point started : m_holders) {
        const Clock::time_point turnsLong = started + m_long;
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
    const quint64 turn = m_nextTicket++;
    for (;;) {
        const Clock::time_point now = Clock::now();
        Clock::time_point nextChange;
        if (turn == m_serving && countingLocked(now, &nextChange) < m_slots)
            break;
        if (turn == m_serving && nextChange != Clock::time_point::max())
            m_cond.wait_until(lock, nextChange); // a holder may turn long meanwhile
        else
            m_cond.wait(lock);
    }
    ++m_serving;
    const auto entry = m_holders.insert(m_holders.end(), Clock::now());
    lock.unlock();
    m_cond.notify_all(); // the next in line may find a slot too
    return Slot(this, entry);
}

int CallGate::busy()
{
    std::lock_guard lock(m_mutex);
    return countingLocked(Clock::now(), nullptr);
}

int CallGate::waiting()
{
    std::lock_guard lock(m_mutex);
    return int(m_nextTicket - m_serving);
}

} // namespace zvk::server
