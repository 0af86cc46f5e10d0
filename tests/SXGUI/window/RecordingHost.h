// The window's side of the result list in tests: records what the list asks for.
// OpenFile may come from the list's opening thread, so it records under a lock.
#pragma once

#include <QAction>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

#include "window/ResultListHost.h"

namespace sxtest {

class RecordingHost : public IResultListHost {
public:
    void OpenFile(const QString& path) override {
        QMutexLocker lock(&m_mutex);
        m_opened << path;
    }
    void ShowInFileManager(const QString& path) override { m_shown << path; }
    void PutFilesOnClipboard(const QStringList& paths, bool cut) override {
        m_clipboard = paths;
        m_cut = cut;
    }
    QAction* LocationAction() override { return &m_location; }
    QList<QAction*> FileActions() override { return {&m_copy, &m_cut1}; }

    QStringList Opened() {
        QMutexLocker lock(&m_mutex);
        return m_opened;
    }

    QStringList m_shown;
    QStringList m_clipboard;
    bool m_cut = false;
    QAction m_location{QStringLiteral("location")};
    QAction m_copy{QStringLiteral("copy files")};
    QAction m_cut1{QStringLiteral("cut files")};

private:
    QMutex m_mutex;
    QStringList m_opened;
};

}  // namespace sxtest
