// The event on which the producers and the consumer of one work queue wait: room
// in the queue, or work (or a stop) for the consumer. It waits on the queue's own
// mutex, which the caller holds while it checks its condition, so a signal given
// between the check and the wait is never lost. Any thread.
#pragma once

#include <condition_variable>
#include <mutex>

class CSyncEvent {
public:
    CSyncEvent() = default;
    virtual ~CSyncEvent() = default;
    CSyncEvent(const CSyncEvent&) = delete;
    CSyncEvent& operator=(const CSyncEvent&) = delete;

    // Waits, releasing the held queue lock meanwhile, for a signal; -1 waits
    // without a time-out. True when woken, false on time-out. The caller re-checks
    // its condition.
    bool Wait(std::unique_lock<std::mutex>& queueLock, int milliseconds);
    // Wakes every waiter; they re-check under the queue's mutex.
    void Signal();

private:
    std::condition_variable m_condition;
};
