// Asking whether to start the index service; see the header.
#include "window/ServiceStartQuestion.h"

#include <QEventLoop>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <atomic>
#include <memory>

#include "filetypes/ListTexts.h"
#include "front/LoaderSettings.h"
#include "log/Logger.h"
#include "service/QtServiceController.h"
#include "service/ServiceName.h"
#include "system/SystemUtil.h"

namespace {

// The install run ends quickly; a hung one must not hold the window for long.
constexpr int kInstallWaitMs = 30000;

}  // namespace

bool CServiceStartQuestion::Ask() {
    QMessageBox box(QMessageBox::Warning, ListText(1100), ListText(1165),
                    QMessageBox::Yes | QMessageBox::No, nullptr,
                    Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    box.button(QMessageBox::Yes)->setText(ListText(1069));
    box.button(QMessageBox::No)->setText(ListText(1070));
    box.setDefaultButton(QMessageBox::Yes);
    if (box.exec() != QMessageBox::Yes) {
        SX_LOG(QStringLiteral("Index service stopped."));
        return false;
    }
    // The controller may wait for a service that does not answer: off this thread,
    // which keeps serving its events meanwhile.
    std::atomic<bool> started{false};
    std::unique_ptr<QThread> worker(QThread::create([&started] { started = InstallAndStart(); }));
    QEventLoop wait;
    QObject::connect(worker.get(), &QThread::finished, &wait, &QEventLoop::quit);
    worker->start();
    wait.exec();
    worker->wait();
    return started;
}

bool CServiceStartQuestion::InstallAndStart() {
    QtServiceController controller(IndexServiceName());
    if (!controller.isInstalled()) {
        RunCommand(IndexServiceProgram(), {QStringLiteral("-i")}, kInstallWaitMs);
        SX_LOG(QStringLiteral("Try to install index service."));
    }
    const bool started = controller.start();
    SX_LOG(QStringLiteral("Try to start index service."));
    return started;
}
