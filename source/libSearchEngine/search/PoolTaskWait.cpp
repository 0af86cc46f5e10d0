// Waiting for a pool task in a nested event loop; see PoolTaskWait.h.
#include "search/PoolTaskWait.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QMutexLocker>
#include <QRunnable>
#include <QThreadPool>

bool CPoolTaskWait::StartAndWait(QRunnable* task) {
    task->setAutoDelete(true);
    QThreadPool::globalInstance()->start(task, 0);
    return Wait();
}

bool CPoolTaskWait::Wait() {
    QEventLoop loop;
    {
        // Check and registration share one lock, so Finish cannot slip between them; the scope
        // ends before exec, because Finish needs the mutex to post its quit.
        QMutexLocker locker(&m_mutex);
        if (m_finished) {
            return true;
        }
        m_loop = &loop;
    }
    loop.exec();
    QMutexLocker locker(&m_mutex);
    m_loop = nullptr;
    return m_finished;
}

void CPoolTaskWait::Finish() {
    QMutexLocker locker(&m_mutex);
    // Nothing resets the flag, so one object serves one task: a later Wait returns true at once.
    m_finished = true;
    if (m_loop != nullptr) {
        QMetaObject::invokeMethod(m_loop, "quit", Qt::QueuedConnection);
    }
}
