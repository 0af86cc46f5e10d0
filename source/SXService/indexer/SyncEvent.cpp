// Waits and signals of a work queue's event (see SyncEvent.h). Any thread.
#include "indexer/SyncEvent.h"

#include <chrono>

bool CSyncEvent::Wait(std::unique_lock<std::mutex>& queueLock, int milliseconds) {
    if (milliseconds < 0) {
        m_condition.wait(queueLock);
        return true;
    }
    return m_condition.wait_for(queueLock, std::chrono::milliseconds(milliseconds)) ==
           std::cv_status::no_timeout;
}

void CSyncEvent::Signal() {
    m_condition.notify_all();
}
