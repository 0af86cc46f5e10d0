// The start-up's install check; see the header.
#include "window/ServiceInstallCheck.h"

#include <QMetaObject>
#include <QThread>

#include "front/LoaderSettings.h"
#include "log/Logger.h"
#include "service/QtServiceController.h"
#include "service/ServiceName.h"
#include "system/SystemUtil.h"

namespace {

// The install run ends quickly; a hung one is ended.
constexpr int kInstallWaitMs = 30000;
// Longer than the install's own bound.
constexpr unsigned long kJoinWaitMs = kInstallWaitMs + 5000;

bool EnsureInstalled() {
    QtServiceController controller(IndexServiceName());
    if (controller.isInstalled()) {
        return true;
    }
    RunCommand(IndexServiceProgram(), {QStringLiteral("-i")}, kInstallWaitMs);
    return controller.isInstalled();
}

}  // namespace

CServiceInstallCheck::CServiceInstallCheck(QObject* parent) : QObject(parent) {}

CServiceInstallCheck::~CServiceInstallCheck() {
    if (m_thread && !m_thread->wait(kJoinWaitMs)) {
        // Destroying a running QThread aborts the process: leave it to the exit.
        SX_LOG(QStringLiteral("The index service's installation did not end."));
        (void)m_thread.release();
    }
}

void CServiceInstallCheck::Start() {
    if (m_thread) {
        return;
    }
    // The destructor joins the thread first, so this lives while it runs; a
    // posted answer dies with this.
    m_thread.reset(QThread::create([this] {
        const bool installed = EnsureInstalled();
        QMetaObject::invokeMethod(
            this, [this, installed] { emit finished(installed); }, Qt::QueuedConnection);
    }));
    m_thread->setObjectName(QStringLiteral("ServiceInstallCheck"));
    m_thread->start();
}
