// Client of the local JSON-RPC service "SXRpcServer.GUI" that every running search
// program serves: a starting search program hands its work to the instance that
// already runs (show its window, take a folder, run a search). A caller makes the
// client without a parent, calls Connect and, when that succeeded, at most one call,
// then destroys the client. The index service uses the same class.
//
// Outcomes: a call returns true only when the running program answered a Response
// whose result is true; a call without a successful Connect, a lost connection, no
// answer within the wait and an error answer are failures, told apart by
// LastStatus(), so that a caller can go on with its own work.
//
// Waits: Connect up to kLocalConnectWaitMs, blocking the thread without serving
// events (a local connect is accepted or refused at once); SetDir and ShowSerlix
// wait up to 5000 ms, Search up to 10000 ms (GuiAnswerWaitMs), in a nested event
// loop during which the thread's other events run (the program's own service may
// answer inside it), so callers must allow re-entrance. Thread that made it.
// Traces ("response received: ", connection failures) go to the debug channel.
#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <memory>

#include "client/RpcCall.h"

class QJsonRpcSocket;
class QLocalSocket;

class CRpcClientSxGui : public QObject {
    Q_OBJECT
public:
    explicit CRpcClientSxGui(QObject* parent = nullptr);
    ~CRpcClientSxGui() override;

    // Connects to the running search program's service; true when connected.
    bool Connect();
    // How the last Connect or call ended.
    ERpcCallStatus LastStatus() const { return m_eLastStatus; }

    // The running program takes path as its folder.
    bool SetDir(const QString& path);
    // The running program searches; searchType is sent unchanged (-1 included).
    bool Search(const QString& key, const QString& path, const QString& name, const QString& exts,
                int searchType);
    // The running program brings its main window to the front.
    bool ShowSerlix();

private:
    // Sends "SXRpcServer.GUI.<method>" and waits up to waitMs for a true result.
    bool CallAndTrace(const char* method, const QVariantList& args, int waitMs);

    // Destroyed in reverse order: the RPC socket before its device.
    std::unique_ptr<QLocalSocket> m_pLocalSocket;
    std::unique_ptr<QJsonRpcSocket> m_pRpcSocket;
    ERpcCallStatus m_eLastStatus = ERpcCallStatus::NotConnected;
};
