// The empty preview pane: records the file it was asked to open.
#include "window/PreviewPane.h"

#include <QMutexLocker>

CPreviewPane::CPreviewPane(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("previewPane"));
    // The application's style sheet flattens plain frames: the pane says its own.
    setStyleSheet(QStringLiteral(
        "#previewPane { background: palette(base); border: 1px solid palette(mid); }"));
}

void CPreviewPane::OpenFile(const QString& path) {
    QMutexLocker lock(&m_mutex);
    m_qstrOpened = path;
}

QString CPreviewPane::OpenedFile() const {
    QMutexLocker lock(&m_mutex);
    return m_qstrOpened;
}
