// Client of the local JSON-RPC service "SXRpcServer.GUI" that every running search
// program serves: a starting search program hands its work to the instance that
// already runs (show its window, take a folder, run a search). A caller makes the
// client without a parent, calls Connect and, when that succeeded, at most one call,
// then destroys the client. The index service uses the same class to have the
// program show a message and to coordinate the replacement of an index with it.
//
// Outcomes: SetDir, Search and ShowSerlix return true only when the running
// program answered a Response whose result is true; a call without a successful
// Connect, a lost connection, no answer within the wait and an error answer are
// failures, told apart by LastStatus(), so that a caller can go on with its own
// work. The index service's calls, once sent:
// - ShowMessageBox is true whatever the answer (the message is a courtesy);
// - TryMergeIdx is the Boolean result, and false for anything else (time-out,
//   error, lost connection, other result): an index must never be replaced while
//   a program that was reached may still hold it;
// - FinishMergeIdx is the Boolean result, and true for anything else.
// Without a connection nothing is sent and all three return false.
// LastStatus() after them: Ok for a Boolean result, else as for the other calls.
//
// Waits: Connect up to kLocalConnectWaitMs, blocking the thread without serving
// events (a local connect is accepted or refused at once); SetDir, ShowSerlix and
// the index service's calls wait up to 5000 ms, Search up to 10000 ms
// (GuiAnswerWaitMs), in a nested event
// loop during which the thread's other events run (the program's own service may
// answer inside it), so callers must allow re-entrance. Thread that made it.
// Traces ("response received: ", connection failures) go to the debug channel.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <memory>
#include <optional>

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

    // The running program shows its text nLangId filled with qslArg.
    bool ShowMessageBox(int nLangId, const QStringList& qslArg);
    // The running program lets go of the index qstrIndex (a drive key) so that it
    // may be replaced; false unless it answered that it did.
    bool TryMergeIdx(const QString& qstrIndex);
    // The running program takes the index qstrIndex back.
    bool FinishMergeIdx(const QString& qstrIndex);

private:
    // Whether a request can be sent now.
    bool IsConnected() const;
    // Sends "SXRpcServer.GUI.<method>", waits up to waitMs for the answer, traces
    // it and records the status (Ok: a Response came).
    RpcCallResult CallTraced(const char* method, const QVariantList& args, int waitMs);
    // CallTraced, true only for a true result.
    bool CallAndTrace(const char* method, const QVariantList& args, int waitMs);
    // CallTraced with the short wait; nothing when no request could be sent.
    std::optional<RpcCallResult> CallIfConnected(const char* method, const QVariantList& args);
    // CallIfConnected for a Boolean answer: the result, or fallback for any other
    // outcome once the request was sent; false when nothing could be sent.
    bool CallForBool(const char* method, const QVariantList& args, bool fallback);

    // Destroyed in reverse order: the RPC socket before its device.
    std::unique_ptr<QLocalSocket> m_pLocalSocket;
    std::unique_ptr<QJsonRpcSocket> m_pRpcSocket;
    ERpcCallStatus m_eLastStatus = ERpcCallStatus::NotConnected;
};
