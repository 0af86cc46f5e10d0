// The HTTP server's I/O threads (see HttpIoThreads.h).
#include "http/HttpIoThreads.h"

#include <QThread>
#include <algorithm>

#include "log/Logger.h"

namespace {

// Reading, parsing and writing a short request costs far less than serving it, so
// a few threads keep up with many clients; more would only add wake-ups and
// memory while the services' one thread stays the limit.
constexpr int kMaxHttpIoThreads = 4;
// Quitting must not hang on a thread that does not end.
constexpr unsigned long kHttpIoStopWaitMs = 5000;

}  // namespace

CHttpIoThreads::CHttpIoThreads() = default;

CHttpIoThreads::~CHttpIoThreads() {
    Stop();
}

void CHttpIoThreads::Start() {
    const int count = std::max(1, std::min(kMaxHttpIoThreads, QThread::idealThreadCount()));
    for (int i = 0; i < count; ++i) {
        IoThread io;
        io.pThread = new QThread;
        io.pThread->setObjectName(QStringLiteral("http-io-%1").arg(i));
        io.pContext = new QObject;
        io.pContext->moveToThread(io.pThread);
        // The thread deletes its context (and connections) as it ends.
        QObject::connect(io.pThread, &QThread::finished, io.pContext, &QObject::deleteLater);
        io.pThread->start();
        m_threads.append(io);
    }
}

void CHttpIoThreads::Run(std::function<void(QObject* context)> work) {
    if (m_threads.isEmpty()) {
        Start();
    }
    QObject* context = m_threads[m_nNext].pContext;
    m_nNext = (m_nNext + 1) % m_threads.size();
    QMetaObject::invokeMethod(
        context, [context, work = std::move(work)] { work(context); }, Qt::QueuedConnection);
}

void CHttpIoThreads::Stop() {
    for (const IoThread& io : qAsConst(m_threads)) {
        io.pThread->quit();
    }
    for (const IoThread& io : qAsConst(m_threads)) {
        if (io.pThread->wait(kHttpIoStopWaitMs)) {
            delete io.pThread;
            continue;
        }
        // Left running rather than destroyed under its own feet.
        SX_LOG(
            QStringLiteral("An HTTP I/O thread did not end within %1 ms.").arg(kHttpIoStopWaitMs));
    }
    m_threads.clear();
}
