// Client of a running search program's JSON-RPC service (see RpcClientSxGui.h).
// Wire form: "SXRpcServer.GUI.SetDir" [path]; "SXRpcServer.GUI.Search" [key, path,
// name, exts, searchType] (empty strings sent as ""); "SXRpcServer.GUI.ShowSerlix"
// without "params".
#include "client/RpcClientSxGui.h"

#include <QDebug>
#include <QLocalSocket>

#include "QJsonRpcSocket.h"
#include "client/LocalServiceNames.h"

CRpcClientSxGui::CRpcClientSxGui(QObject* parent) : QObject(parent) {}

CRpcClientSxGui::~CRpcClientSxGui() = default;

bool CRpcClientSxGui::Connect() {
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

bool CRpcClientSxGui::CallAndTrace(const char* method, const QVariantList& args, int waitMs) {
    if (!m_pRpcSocket) {
        m_eLastStatus = ERpcCallStatus::NotConnected;
        return false;
    }
    const QString name = QString("%1.%2").arg(kGuiServiceName, method);
    const RpcCallResult call = CallAndWait(*m_pRpcSocket, *m_pLocalSocket, name, args, waitMs);
    qDebug().nospace() << "response received: " << call.answer;
    m_eLastStatus = RequireTrueResult(call);
    return m_eLastStatus == ERpcCallStatus::Ok;
}

bool CRpcClientSxGui::SetDir(const QString& path) {
    return CallAndTrace("SetDir", {path}, GuiAnswerWaitMs(kGuiShortWaitMs));
}

bool CRpcClientSxGui::Search(const QString& key, const QString& path, const QString& name,
                             const QString& exts, int searchType) {
    return CallAndTrace("Search", {key, path, name, exts, searchType},
                        GuiAnswerWaitMs(kGuiSearchWaitMs));
}

bool CRpcClientSxGui::ShowSerlix() {
    return CallAndTrace("ShowSerlix", {}, GuiAnswerWaitMs(kGuiShortWaitMs));
}
