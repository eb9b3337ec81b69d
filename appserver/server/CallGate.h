#pragma once
// Admission of client calls: at most `slots` calls are worked on at once (decoding the request,
// the rights check, the database, encoding the answer); the others wait their turn in the
// order they came.  On a machine with few processors, twenty calls at once only make each of
// them slower and the slowest very slow; taking turns keeps a burst's latency even.
//
// A call that has held its slot for longer than `longCallMs` (a score calculation, a big
// import, a runaway statement) stops counting against the slots, so a few long calls never
// hold up the short ones queued behind them; the database connections are sized with room
// for such calls.  So does a call that has to wait for something other than the processors
// (the embedded database's writers' turn): see stepAside().

#include <QtGlobal>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>

namespace zvk::server {

/// A mutex that hands itself on in the order the lockers came (std::mutex may let a thread
/// that just gave it back take it again and again while others wait).  Only the next in line
/// is woken.
class FifoMutex {
public:
    void lock();
    void unlock();
    /// Lockers waiting (for tests).
    int waiting();

private:
    std::mutex m_mutex;
    bool m_held = false;
    std::deque<std::condition_variable *> m_queue;
};

class CallGate {
public:
    using Clock = std::chrono::steady_clock;

    explicit CallGate(int slots, qint64 longCallMs = 1000);

    class Slot {
    public:
        Slot() = default;
        Slot(Slot &&other) noexcept : m_gate(other.m_gate), m_entry(other.m_entry) { other.m_gate = nullptr; }
        Slot &operator=(Slot &&other) noexcept;
        Slot(const Slot &) = delete;
        Slot &operator=(const Slot &) = delete;
        ~Slot() { release(); }
        /// Gives the slot back before the end of the scope (nothing when already given back).
        void release();
    private:
        friend class CallGate;
        struct Holder { Clock::time_point started; quint64 serial; };
        Slot(CallGate *gate, std::list<Holder>::iterator entry) : m_gate(gate), m_entry(entry) {}
        CallGate *m_gate = nullptr;
        std::list<Holder>::iterator m_entry;
    };

    /// Waits for this caller's turn and a free slot.
    Slot enter();

    /// Said by a call, on the thread that entered the gate, before it waits for something
    /// other than the processors (another writer): its slot stops counting, so the next call
    /// runs meanwhile.  Nothing happens on a thread whose call holds no counting slot.
    static void stepAside();

    int slotCount() const { return m_slots; }
    /// Calls holding a slot that still count against the slots (for tests and the log).
    int busy();
    /// Calls waiting for their turn.
    int waiting();

private:
    // Slots held by calls that started less than longCallMs ago; the earliest moment one of
    // the others turns long (Clock::time_point::max() when none will).
    int countingLocked(Clock::time_point now, Clock::time_point *nextChange) const;

    // Wakes the first waiter (only it can go next: waking them all would make every waiter
    // of a burst switch in and out for each call that ends).
    void wakeFirstLocked();

    const int m_slots;
    const Clock::duration m_long;
    std::mutex m_mutex;
    std::list<Slot::Holder> m_holders;            // the calls holding a slot
    quint64 m_serial = 0;                          // numbers the holders
    std::deque<std::condition_variable *> m_queue; // the waiting calls, first come first
};

} // namespace zvk::server
