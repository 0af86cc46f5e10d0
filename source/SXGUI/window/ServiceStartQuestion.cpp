// Asking whether to start the index service; see the header.
#include "window/ServiceStartQuestion.h"

#include <QMessageBox>
#include <QPushButton>

#include "front/LoaderSettings.h"
#include "log/Logger.h"
#include "service/QtServiceController.h"
#include "service/ServiceName.h"
#include "system/SystemUtil.h"
#include "window/ListTexts.h"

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
    return InstallAndStart();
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
