// A side pane's load step on a worker; see the header.
#include "preview/PaneTask.h"

#include <QPointer>
#include <QWidget>

#include "filetypes/Theme.h"
#include "preview/WaitingSpinnerWidget.h"
#include "thread/WorkerThread.h"

bool RunPaneTask(QWidget* pane, std::function<void()> task, const QString& text, bool disablePane) {
    const QPointer<QWidget> alive(pane);
    // On the heap: a pane deleted during the wait takes its child spinner with it.
    QPointer<CWaitingSpinnerWidget> spinner = new CWaitingSpinnerWidget(pane, true, disablePane);
    spinner->ApplyDefaultStyle(CTheme::Instance()->GetTheme() == ThemeDark);
    if (!text.isEmpty()) {
        spinner->SetText(text);
    }
    spinner->start();
    new CWorkerThread(CWorkerThread::DeleteWhenDone, CWorkerThread::WaitInLocalLoop,
                      std::move(task));
    if (!alive) {
        return false;
    }
    spinner->stop();
    spinner->deleteLater();
    return true;
}
