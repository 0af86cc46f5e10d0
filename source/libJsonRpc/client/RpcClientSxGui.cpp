// Client of a running search program's JSON-RPC service (see RpcClientSxGui.h).
// Wire form: "SXRpcServer.GUI.SetDir" [path]; "SXRpcServer.GUI.Search" [key, path,
// name, exts, searchType] (empty strings sent as ""); "SXRpcServer.GUI.ShowSerlix"
// without "params"; "SXRpcServer.GUI.ShowMessageBox" [nLangId, [args...]];
// "SXRpcServer.GUI.TryMergeIdx" and "SXRpcServer.GUI.FinishMergeIdx" [index].
#include "client/RpcClientSxGui.h"

#include <QAbstractEventDispatcher>
#include <QDebug>
#include <QEventLoop>
#include <QJsonValue>
#include <QLocalSocket>

#include "QJsonRpcSocket.h"
#include "client/LocalServiceNames.h"

CRpcClientSxGui::CRpcClientSxGui(QObject* parent) : QObject(parent) {}

// Defined here because the unique_ptr members need the complete socket types to delete them, and
// the header only declares those types.
CRpcClientSxGui::~CRpcClientSxGui() = default;

bool CRpcClientSxGui::Connect() {
    // A thread Qt did not start (the indexer's status thread) gets its event
    // dispatcher only with its first event loop; the socket's notifiers must find
    // one when they are made, or nothing it writes ever leaves.
    if (!QAbstractEventDispatcher::instance()) {
        // Constructing the loop is enough to create the dispatcher; it belongs to the thread and
        // stays after this local object is gone.
        QEventLoop makesTheDispatcher;
    }
    // The new socket stays local until it is connected, so a failed attempt changes only the
    // status and leaves an earlier connection in place.
    auto socket = std::make_unique<QLocalSocket>();
    socket->connectToServer(GuiSocketPath(), QIODevice::ReadWrite);
    if (!socket->waitForConnected(kLocalConnectWaitMs)) {
        qDebug().noquote().nospace()
            << "Could not connect to Serlix, error: " << socket->errorString();
        m_eLastStatus = ERpcCallStatus::NotConnected;
        return false;
    }
    m_pRpcSocket.reset();  // the old endpoint goes before its device
    m_pLocalSocket = std::move(socket);
    m_pRpcSocket = std::make_unique<QJsonRpcSocket>(m_pLocalSocket.get());
    m_eLastStatus = ERpcCallStatus::Ok;
    return true;
}

RpcCallResult CRpcClientSxGui::CallTraced(const char* method, const QVariantList& args,
                                          int waitMs) {
    // Covers only a client that has never connected; a connection lost since then is noticed by
    // CallAndWait.
    if (!m_pRpcSocket) {
        m_eLastStatus = ERpcCallStatus::NotConnected;
        return {};
    }
    const QString name = QString("%1.%2").arg(kGuiServiceName, method);
    const RpcCallResult call = CallAndWait(*m_pRpcSocket, *m_pLocalSocket, name, args, waitMs);
    qDebug().nospace() << "response received: " << call.answer;
    // Ok means only that a Response came. CallAndTrace and CallForBool look at its result and may
    // turn this into Error.
    m_eLastStatus = call.status;
    return call;
}

bool CRpcClientSxGui::CallAndTrace(const char* method, const QVariantList& args, int waitMs) {
    // Overwrites the status CallTraced has just recorded: a Response with the result false changes
    // Ok to Error, while Timeout and NotConnected pass through unchanged.
    m_eLastStatus = RequireTrueResult(CallTraced(method, args, waitMs));
    return m_eLastStatus == ERpcCallStatus::Ok;
}

bool CRpcClientSxGui::IsConnected() const {
    // The null test must come first, as neither socket exists before the first successful Connect.
    return m_pRpcSocket && m_pRpcSocket->isValid() &&
           m_pLocalSocket->state() == QLocalSocket::ConnectedState;
}

std::optional<RpcCallResult> CRpcClientSxGui::CallIfConnected(const char* method,
                                                              const QVariantList& args) {
    if (!IsConnected()) {
        m_eLastStatus = ERpcCallStatus::NotConnected;
        // An empty optional means the request was not tried. A returned NotConnected status alone
        // could not tell this from a connection lost during the wait, and CallForBool treats the
        // two differently.
        return std::nullopt;
    }
    return CallTraced(method, args, GuiAnswerWaitMs(kGuiShortWaitMs));
}

bool CRpcClientSxGui::CallForBool(const char* method, const QVariantList& args, bool fallback) {
    const std::optional<RpcCallResult> call = CallIfConnected(method, args);
    if (!call) {
        // The fallback does not apply here: FinishMergeIdx passes true and still returns false
        // without a connection.
        return false;
    }
    const QJsonValue result = call->answer.result();
    // A Boolean false is a proper answer, so it is returned with the status left at Ok.
    if (call->status == ERpcCallStatus::Ok && result.isBool()) {
        return result.toBool();
    }
    // A Response without a Boolean, such as a text, becomes Error; Timeout, NotConnected and Error
    // already name their cause and are kept.
    if (call->status == ERpcCallStatus::Ok) {
        m_eLastStatus = ERpcCallStatus::Error;
    }
    return fallback;
}

bool CRpcClientSxGui::SetDir(const QString& path) {
    return CallAndTrace("SetDir", {path}, GuiAnswerWaitMs(kGuiShortWaitMs));
}

bool CRpcClientSxGui::Search(const QString& key, const QString& path, const QString& name,
                             const QString& exts, int searchType) {
    // The parameters are positional, so empty strings must keep their place for searchType to stay
    // the fifth.
    return CallAndTrace("Search", {key, path, name, exts, searchType},
                        GuiAnswerWaitMs(kGuiSearchWaitMs));
}

bool CRpcClientSxGui::ShowSerlix() {
    return CallAndTrace("ShowSerlix", {}, GuiAnswerWaitMs(kGuiShortWaitMs));
}

bool CRpcClientSxGui::ShowMessageBox(int nLangId, const QStringList& qslArg) {
    // qslArg goes in as one nested element, so there are two parameters even when it is empty. A
    // time-out still gives true; only LastStatus() shows it.
    return CallIfConnected("ShowMessageBox", {nLangId, qslArg}).has_value();
}

bool CRpcClientSxGui::TryMergeIdx(const QString& qstrIndex) {
    // With no answer in time this returns false and LastStatus() is Timeout; FinishMergeIdx in the
    // same case returns true with the same status.
    return CallForBool("TryMergeIdx", {qstrIndex}, false);
}

bool CRpcClientSxGui::FinishMergeIdx(const QString& qstrIndex) {
    return CallForBool("FinishMergeIdx", {qstrIndex}, true);
}
