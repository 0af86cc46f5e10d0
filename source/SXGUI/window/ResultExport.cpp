// The export's dialog and worker; see the header.
#include "window/ResultExport.h"

#include <QProgressDialog>
#include <atomic>

#include "filetypes/ListTexts.h"
#include "thread/WorkerThread.h"
#include "window/ExportWriter.h"

bool CResultExport::Run(QWidget* parent, IResultLookup& lookup, const QList<CSearchHit>& hits,
                        const QString& path, const QString& pattern) {
    QProgressDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("exportProgress"));
    dialog.setWindowTitle(ListText(1077));
    dialog.setLabelText(ListText(1330).arg(path));
    dialog.setCancelButtonText(ListText(1360));
    // No steps: a busy indicator.
    dialog.setRange(0, 0);
    dialog.setModal(true);
    dialog.setMinimumDuration(0);
    std::atomic<bool> cancel{false};
    QObject::connect(
        &dialog, &QProgressDialog::canceled, &dialog, [&cancel] { cancel.store(true); },
        Qt::DirectConnection);
    dialog.show();
    bool written = false;
    // Deletes itself; the constructor returns once the task has ended, so the
    // task's references stay valid.
    new CWorkerThread(CWorkerThread::DeleteWhenDone, CWorkerThread::WaitInLocalLoop,
                      [&lookup, &cancel, &written, &hits, &path, &pattern] {
                          CExportWriter writer(lookup, cancel);
                          written = writer.Write(path, pattern, hits);
                      });
    // Closing the dialog reports a cancel of its own: the writer's answer stands
    // (it stops at a cancel before its last step).
    dialog.close();
    return written;
}
