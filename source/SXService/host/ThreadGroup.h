// Threads started one per task and kept until they end, so that their owner can
// wait for every one of them before it stops what they use. The index manager
// runs each full sync and each deferred file-stat sync on one of these.
//
// Threads: Start and Join from any thread (the owner's), the tasks on their own
// threads with their starter's priority. Ended threads are deleted when the next
// one starts or on Join. An exception that leaves a task is logged.
#pragma once

#include <QMutex>
#include <QThread>
#include <functional>
#include <memory>
#include <vector>

class CThreadGroup {
public:
    CThreadGroup() = default;
    ~CThreadGroup();
    CThreadGroup(const CThreadGroup&) = delete;
    CThreadGroup& operator=(const CThreadGroup&) = delete;

    void Start(std::function<void()> task);
    // Waits until every thread has ended, calling nudge every 50 ms meanwhile (to
    // cancel what a task may be waiting for).
    void Join(const std::function<void()>& nudge = {});
    // How many threads have not ended yet.
    int RunningCount();

private:
    QMutex m_mutex;
    std::vector<std::shared_ptr<QThread>> m_threads;  // under m_mutex
};
