// Worker thread: starting the task's thread by schedule and handling its end on the
// creator's thread. See WorkerThread.h for the modes.
#include "thread/WorkerThread.h"

#include "log/Logger.h"

#include <QMetaObject>

void CWorkerThread::Wait() {
    if (m_running) {
        m_loop.exec();
    }
    deleteLater();
}

void CWorkerThread::Launch(QThread* thread, Schedule schedule, const std::future<void>& taskEnded) {
    m_thread = thread;
    // Queued to this object's (the creator's) thread: see the header.
    connect(thread, &QThread::finished, this, [this, schedule] { OnThreadFinished(schedule); });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    switch (schedule) {
        case BlockUntilDone:
            thread->start(QThread::InheritPriority);
            taskEnded.wait();
            return;
        case WaitInLocalLoop: {
            QEventLoop localLoop;
            m_localLoop = &localLoop;
            QMetaObject::invokeMethod(
                &localLoop, [thread] { thread->start(QThread::InheritPriority); },
                Qt::QueuedConnection);
            localLoop.exec();
            m_localLoop = nullptr;
            // A self-deleting worker whose task ended inside the loop is deleted only
            // now, once its constructor is about to return.
            if (m_type == DeleteWhenDone && m_thread == nullptr) {
                deleteLater();
            }
            return;
        }
        case WaitLater:
            m_running = m_type == OwnedByCreator;
            thread->start(QThread::InheritPriority);
            return;
        default:
            thread->start(QThread::InheritPriority);
            return;
    }
}

void CWorkerThread::OnThreadFinished(Schedule schedule) {
    m_thread = nullptr;
    if (schedule == WaitLater) {
        m_running = false;
        m_loop.quit();
    }
    const bool constructorWaiting = m_localLoop != nullptr;
    if (constructorWaiting) {
        m_localLoop->quit();
    }
    if (m_type == DeleteWhenDone && !constructorWaiting) {
        deleteLater();
    }
    // Last: a receiver may delete an OwnedByCreator worker.
    emit done();
}

void CWorkerThread::LogTaskException(const char* what) {
    if (what == nullptr) {
        SX_LOG("A worker task ended with an unknown exception.");
        return;
    }
    SX_LOG(QString("A worker task ended with an exception: %1").arg(QString::fromUtf8(what)));
}
