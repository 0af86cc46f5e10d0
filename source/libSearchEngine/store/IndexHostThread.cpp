// The index manager's thread stand-in (see IndexHostThread.h).
#include "store/IndexHostThread.h"

#include <QMetaObject>
#include <QSemaphore>
#include <memory>

#include "log/Logger.h"

namespace {

// Bound of the wait for the loop to end when the host is destroyed.
constexpr int kStopWaitMs = 30000;

}  // namespace

CIndexHostThread::CIndexHostThread() : m_context(new QObject) {
    setObjectName("IndexHost");
    m_context->moveToThread(this);
    start();
}

CIndexHostThread::~CIndexHostThread() {
    quit();
    if (!wait(kStopWaitMs)) {
        SX_LOG("Index host thread did not stop in time.");
        return;  // m_context is left to the running thread rather than freed under it
    }
    delete m_context;
}

bool CIndexHostThread::Invoke(const std::function<void()>& fn, int timeoutMs) {
    if (QThread::currentThread() == this) {
        fn();
        return true;
    }
    auto done = std::make_shared<QSemaphore>();
    QMetaObject::invokeMethod(
        m_context,
        [fn, done]() {
            fn();
            done->release();
        },
        Qt::QueuedConnection);
    return done->tryAcquire(1, timeoutMs);
}
