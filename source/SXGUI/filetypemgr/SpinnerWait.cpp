// Waiting for a worker behind a spinner (see SpinnerWait.h).
#include "filetypemgr/SpinnerWait.h"

#include "filetypes/ListTexts.h"
#include "filetypes/Theme.h"
#include "preview/WaitingSpinnerWidget.h"
#include "thread/WorkerThread.h"

void WaitBehindSpinner(QWidget* over, int textId, const std::function<void()>& task) {
    auto* spinner = new CWaitingSpinnerWidget(over, true, true);
    spinner->SetText(ListText(textId));
    spinner->ApplyDefaultStyle(CTheme::Instance()->GetTheme() == 2);
    spinner->start();
    // Deletes itself; returns once the task's thread has ended.
    new CWorkerThread(CWorkerThread::DeleteWhenDone, CWorkerThread::WaitInLocalLoop, task);
    spinner->stop();
    spinner->deleteLater();
}
