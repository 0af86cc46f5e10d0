// Restart and manual sync of the index service (see IndexControl.h).
#include "desktop/IndexControl.h"

#include <QDeadlineTimer>
#include <QThread>
#include <functional>

#include "client/RpcClientSxService.h"
#include "log/ClientText.h"
#include "log/Logger.h"
#include "service/CommandWait.h"
#include "service/QtServiceController.h"
#include "service/ServiceName.h"
#include "thread/WorkerThread.h"

namespace {

// How often a restart looks whether the service has ended or come up; it waits on
// a worker thread that serves no events.
constexpr int kServicePollMs = 50;

void Log(int line, const QString& message) {
    WriteLog(LOG_ALL, "UtilGui", line, message);
}

// The three log lines of one kind of sync request.
struct SyncLines {
    QString delivered;
    QString failed;
    QString starting;
};

SyncLines LinesFor(const QString& what) {
    const QString base = QStringLiteral("RPC Send manual sync %1 to index service ").arg(what);
    return {base + QStringLiteral("success."), base + QStringLiteral("failed."),
            base + QStringLiteral("failed, try to start service.")};
}

// Sends one request through a fresh client; when the service did not take it,
// starts a service that is not running if startService asks for it.
bool SyncOrStart(const std::function<bool(CRpcClientSxService&)>& send, const SyncLines& lines,
                 bool startService) {
    CRpcClientSxService client;
    QtServiceController controller(IndexServiceName());
    if (client.Connect() && send(client)) {
        Log(__LINE__, lines.delivered);
        return true;
    }
    // A running service whose RPC socket did not take the request is left alone.
    if (!startService || controller.isRunning()) {
        Log(__LINE__, lines.failed);
        return false;
    }
    Log(__LINE__, lines.starting);
    return controller.start();
}

// Polls until the service's command socket answers (up) or no longer does.
bool WaitForRunning(const QtServiceController& controller, bool up) {
    const QDeadlineTimer deadline(ServiceStopWaitMs());
    while (controller.isRunning() != up) {
        if (deadline.hasExpired()) {
            return false;
        }
        QThread::msleep(kServicePollMs);
    }
    return true;
}

// The old service answers "terminate" before it ends; it has closed its indexes
// when its command socket no longer answers.
bool StopService(QtServiceController& controller) {
    controller.stop();
    if (!WaitForRunning(controller, false)) {
        Log(__LINE__,
            QStringLiteral("The index service did not end within %1 ms.").arg(ServiceStopWaitMs()));
        return false;
    }
    return true;
}

// Worker thread. A start while the old service still answers would be refused.
bool RestartService() {
    QtServiceController controller(IndexServiceName());
    return StopService(controller) && controller.start() && WaitForRunning(controller, true);
}

}  // namespace

namespace UtilGui {

bool IndexStopSrv() {
    QtServiceController controller(IndexServiceName());
    const bool stopped = StopService(controller);
    Log(__LINE__, stopped ? QStringLiteral("Stop index service success.")
                          : QStringLiteral("Stop index service failed."));
    return stopped;
}

bool IndexRestartSrv() {
    bool restarted = false;
    // Deletes itself; its constructor returns once the task's thread has finished.
    new CWorkerThread(CWorkerThread::DeleteWhenDone, CWorkerThread::WaitInLocalLoop,
                      [&restarted] { restarted = RestartService(); });
    Log(__LINE__, restarted ? QStringLiteral("Rrestart to index service success.")
                            : QStringLiteral("Rrestart to index service failed."));
    return restarted;
}

bool IndexSyncAll(bool startService) {
    return SyncOrStart([](CRpcClientSxService& client) { return client.SyncIndex(); },
                       LinesFor(QStringLiteral("all index")), startService);
}

bool IndexSyncFiles(const QStringList& files, bool startService) {
    return SyncOrStart(
        [&files](CRpcClientSxService& client) { return client.SyncIndexByFiles(files); },
        LinesFor(QStringLiteral("index files")), startService);
}

bool IndexSyncSchedule(bool startService) {
    const QString base = QStringLiteral("RPC Send new schedule to index service ");
    return SyncOrStart([](CRpcClientSxService& client) { return client.SyncSchedule(); },
                       {base + QStringLiteral("success."), base + QStringLiteral("failed."),
                        base + QStringLiteral("failed, try to start service.")},
                       startService);
}

bool IndexSyncPath(const QString& path, bool startService) {
    return SyncOrStart(
        [&path](CRpcClientSxService& client) { return client.SyncIndexByFolder(path); },
        LinesFor(QStringLiteral("index path [%1]").arg(ClientTextForLog(path))), startService);
}

}  // namespace UtilGui
