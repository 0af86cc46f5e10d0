// What the result list asks of the main window: opening and showing files, the
// file clipboard, and the window's own actions for the context menu. The window
// implements it; tests record the calls. UI thread (OpenFile also on the opening
// thread the list starts).
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QAction;

class IResultListHost {
public:
    virtual ~IResultListHost() = default;
    // Opens a file with its default program.
    virtual void OpenFile(const QString& path) = 0;
    // Shows an existing file in the file manager.
    virtual void ShowInFileManager(const QString& path) = 0;
    // Puts files on the clipboard to be copied (cut false) or moved (cut true).
    virtual void PutFilesOnClipboard(const QStringList& paths, bool cut) = 0;
    // The window's action that shows the file's location (may be null).
    virtual QAction* LocationAction() = 0;
    // The window's copy, cut, copy-to, move-to and delete actions, in this order.
    virtual QList<QAction*> FileActions() = 0;
};
