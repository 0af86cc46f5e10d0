// Work behind a progress dialog; see the header.
#include "window/ProgressWork.h"

#include <QProgressDialog>
#include <QThread>
#include <memory>

void CProgressWork::Run(QWidget* parent, const QString& label, const std::function<void()>& work) {
    QProgressDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("fileWorkProgress"));
    dialog.setLabelText(label);
    dialog.setRange(0, 0);
    dialog.setCancelButton(nullptr);
    dialog.setMinimumDuration(0);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    std::unique_ptr<QThread> thread(QThread::create(work));
    QObject::connect(thread.get(), &QThread::finished, &dialog, &QProgressDialog::accept,
                     Qt::QueuedConnection);
    thread->start();
    dialog.exec();
    // The dialog closes only on the thread's end; the wait returns at once.
    thread->wait();
}
