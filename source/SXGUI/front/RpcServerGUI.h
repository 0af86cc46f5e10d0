// The search program's local JSON-RPC service "SXRpcServer.GUI" on the socket
// "SXRpcServer.GUI" in the data root's "rpc" folder (GuiSocketPath()). A second
// start of the program hands its command line over through it (SetDir, Search,
// ShowSerlix); the index service asks it to show a message (ShowMessageBox) and
// to let go of a drive index around a merge (TryMergeIdx, FinishMergeIdx). Each
// method answers a bool.
//
// Only our own user reaches it: the "rpc" folder is 0700, the server listens with
// user-only access and refuses peers of another uid (listenUserOnly). A socket file
// left by a program that died is replaced; a live server keeps its name, and then
// this one does not serve.
//
// ShowMessageBox answers true at once and the box is shown afterwards, from the
// event loop: a modal box would otherwise hold the answer until the user closes
// it, past the caller's wait. The merge hand-shake goes to the search manager
// (CSearchMgr::TryMergeIdx / FinishMergeIdx, wired by ManagerHandshake); without
// it, nothing is held: true. Neither call waits for a search: TryMergeIdx only
// tries the index's lock and says no while a search runs; FinishMergeIdx waits for
// the lock only as long as a short database read holds it, then reopens the file.
//
// Thread: the main thread (server, connections, slots and the window's calls).
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

#include "QJsonRpcLocalServer.h"
#include "QJsonRpcService.h"

class CSearchMgr;
class IGuiRpcWindow;

class CRpcServerGUI : public QJsonRpcService {
    Q_OBJECT
    Q_CLASSINFO("serviceName", "SXRpcServer.GUI")
public:
    // The search manager's merge hand-shake for a drive index name.
    struct MergeHandshake {
        std::function<bool(const QString&)> tryMerge;
        std::function<bool(const QString&)> finishMerge;
    };

    // The program's hand-shake: manager (which outlives the service) lets go of a
    // drive's index and takes it back.
    static MergeHandshake ManagerHandshake(CSearchMgr* manager);

    // window outlives the service (in the program it is also its parent).
    CRpcServerGUI(IGuiRpcWindow* window, MergeHandshake merge, QObject* parent = nullptr);
    ~CRpcServerGUI() override;

    // Listens on the socket; false (logged) when it cannot.
    bool Start();
    // Stops listening (the socket file goes; connected clients stay): another
    // program may then serve the name. True when this one was serving; Start
    // serves again.
    bool Stop();

public Q_SLOTS:
    bool SetDir(QString qstrPath);
    bool Search(QString qstrKey, QString qstrPath, QString qstrName, QString qstrExts,
                int nSearchType);
    bool ShowSerlix();
    bool ShowMessageBox(int nLangId, QStringList qslArg);
    bool TryMergeIdx(QString qstrIndex);
    bool FinishMergeIdx(QString qstrIndex);

private:
    IGuiRpcWindow* m_window;
    MergeHandshake m_merge;
    QJsonRpcLocalServer m_server;
};
