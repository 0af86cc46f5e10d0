// The main window's preview area while the file viewer is still to come: an empty
// pane that remembers which file the window asked it to open, so the window's
// wiring can be seen working. UI thread, except OpenFile (see IResultListHost).
#pragma once

#include <QFrame>
#include <QMutex>
#include <QString>

class CPreviewPane : public QFrame {
    Q_OBJECT

public:
    explicit CPreviewPane(QWidget* parent = nullptr);

    // Any thread: takes path as the file to show.
    void OpenFile(const QString& path);
    // The file asked for last; empty before the first.
    QString OpenedFile() const;

private:
    mutable QMutex m_mutex;
    QString m_qstrOpened;
};
