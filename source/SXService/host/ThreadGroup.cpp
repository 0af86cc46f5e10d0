// Threads kept until they end; see ThreadGroup.h.
#include "host/ThreadGroup.h"

#include <algorithm>
#include <exception>

#include "log/Logger.h"

namespace {
constexpr unsigned long kNudgeIntervalMs = 50;
}

CThreadGroup::~CThreadGroup() {
    Join();
}

void CThreadGroup::Start(std::function<void()> task) {
    // The task moves into the thread's own closure, so the caller need not keep it alive. The
    // catch is here because an exception leaving a thread's function would end the whole process.
    std::shared_ptr<QThread> thread(QThread::create([task = std::move(task)] {
        try {
            task();
        } catch (const std::exception& error) {
            WriteLog(LOG_ALL, "ThreadGroup", __LINE__,
                     QStringLiteral("A task failed: %1").arg(QString::fromLocal8Bit(error.what())));
        }
    }));
    QMutexLocker lock(&m_mutex);
    m_threads.erase(
        std::remove_if(m_threads.begin(), m_threads.end(),
                       [](const std::shared_ptr<QThread>& t) { return t->isFinished(); }),
        m_threads.end());
    // Started under the lock and before it is listed, so Join never finds a thread that has not
    // started: wait() returns at once for such a thread and Join would spin.
    thread->start(QThread::InheritPriority);
    m_threads.push_back(thread);
}

void CThreadGroup::Join(const std::function<void()>& nudge) {
    for (;;) {
        std::shared_ptr<QThread> running;  // kept alive while a new start prunes the list
        {
            QMutexLocker lock(&m_mutex);
            for (const auto& thread : m_threads) {
                if (!thread->isFinished()) {
                    running = thread;
                    break;
                }
            }
            // The list is searched again after each wait, so threads started during Join are
            // waited for too.
            if (running == nullptr) {
                m_threads.clear();
                return;
            }
        }
        // Waits outside the lock, so Start and RunningCount stay usable, also from the tasks and
        // from nudge.
        while (!running->wait(kNudgeIntervalMs)) {
            if (nudge) {
                nudge();
            }
        }
    }
}

int CThreadGroup::RunningCount() {
    QMutexLocker lock(&m_mutex);
    return static_cast<int>(
        std::count_if(m_threads.begin(), m_threads.end(),
                      [](const std::shared_ptr<QThread>& t) { return !t->isFinished(); }));
}
