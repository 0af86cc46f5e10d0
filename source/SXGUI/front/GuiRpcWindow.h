// What the search program's local JSON-RPC service asks of the main window: the
// window's search in a folder, a search with all its options, bringing the window
// up, and a message box of user-interface text nLangId filled with qslArg (the
// window emits the global relay's msgShowMsgBox). The main window implements it;
// tests record the calls. Main thread.
#pragma once

#include <QString>
#include <QStringList>

class IGuiRpcWindow {
public:
    virtual ~IGuiRpcWindow() = default;

    virtual bool SearchInFolder(const QString& qstrPath) = 0;
    virtual bool SearchWithOptions(const QString& qstrKey, const QString& qstrPath,
                                   const QString& qstrName, const QString& qstrExts,
                                   int nSearchType) = 0;
    virtual bool ShowWindow() = 0;
    // May show a modal box and return only once it is closed.
    virtual void ShowMessageBox(int nLangId, const QStringList& qslArg) = 0;
};
