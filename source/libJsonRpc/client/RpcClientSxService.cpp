// Client of the index service's JSON-RPC service (see RpcClientSxService.h).
// Wire form: "SXRpcServer.Indexer.<Method>" with positional params: none for the
// sync and progress queries, [folder], [[files...]], [{"k","v"}] or [{"k","n","v"}].
#include "client/RpcClientSxService.h"

#include <QDebug>
#include <QJsonValue>
#include <QLocalSocket>
#include <cmath>
#include <limits>

#include "QJsonRpcServiceReply.h"
#include "QJsonRpcSocket.h"
#include "client/LocalServiceNames.h"

namespace {

// Puts the registry name before the method: "GetProgress" becomes
// "SXRpcServer.Indexer.GetProgress".
QString MethodName(const char* method) {
    return QString("%1.%2").arg(kIndexerServiceName, method);
}

// The result as an int: only a whole number in range counts (57.5 does not).
bool ResultToInt(const QJsonValue& result, int& value) {
    const double number = result.toDouble();
    if (!result.isDouble() || std::floor(number) != number ||
        number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) {
        return false;
    }
    value = static_cast<int>(number);
    return true;
}

}  // namespace

CRpcClientSxService::CRpcClientSxService(QObject* parent) : QObject(parent) {}

// Must stay in this file, where both socket types are complete, for the unique_ptr members to
// delete them.
CRpcClientSxService::~CRpcClientSxService() = default;

bool CRpcClientSxService::Connect() {
    // Held locally until it is connected: a failed attempt does not touch the members that hold
    // the previous connection.
    auto socket = std::make_unique<QLocalSocket>();
    socket->connectToServer(IndexerSocketPath(), QIODevice::ReadWrite);
    if (!socket->waitForConnected(kLocalConnectWaitMs)) {
        qDebug().noquote() << "Could not connect to the index service, error:"
                           << socket->errorString();
        m_eLastStatus = ERpcCallStatus::NotConnected;
        return false;
    }
    m_pRpcSocket.reset();  // the old endpoint goes before its device
    m_pLocalSocket = std::move(socket);
    m_pRpcSocket = std::make_unique<QJsonRpcSocket>(m_pLocalSocket.get());
    // The state is read again once the endpoint exists, so a connection that the service has
    // already dropped is reported as a failure.
    m_eLastStatus = IsConnected() ? ERpcCallStatus::Ok : ERpcCallStatus::NotConnected;
    return m_eLastStatus == ERpcCallStatus::Ok;
}

bool CRpcClientSxService::IsConnected() const {
    return m_pRpcSocket && m_pRpcSocket->isValid() &&
           m_pLocalSocket->state() == QLocalSocket::ConnectedState;
}

// With reconnect true this may block the thread for up to kLocalConnectWaitMs; with false it only
// looks at the state and returns at once.
bool CRpcClientSxService::EnsureConnected(bool reconnect) {
    if (IsConnected()) {
        return true;
    }
    return reconnect && Connect();
}

RpcCallResult CRpcClientSxService::CallBlocking(const char* method, const QVariantList& args) {
    // Waiting calls connect by themselves, so an earlier Connect is not required. There is one
    // attempt per call, and a request whose connection is lost during the wait is not sent again.
    // With the default waits a call can take 30000 ms to connect plus 30000 ms for the answer.
    if (!EnsureConnected(true)) {
        m_eLastStatus = ERpcCallStatus::NotConnected;
        return {};
    }
    RpcCallResult call =
        CallAndWait(*m_pRpcSocket, *m_pLocalSocket, MethodName(method), args, IndexerCallWaitMs());
    m_eLastStatus = call.status;
    return call;
}

bool CRpcClientSxService::CallSync(const char* method, const QVariantList& args) {
    // Replaces the status set by CallBlocking, so a Response whose result is not true ends as
    // Error.
    m_eLastStatus = RequireTrueResult(CallBlocking(method, args));
    return m_eLastStatus == ERpcCallStatus::Ok;
}

bool CRpcClientSxService::SyncIndex() {
    return CallSync("SyncIndex");
}

bool CRpcClientSxService::SyncIndexByFiles(const QStringList& files) {
    // The QVariant wrapper keeps the list together as one parameter: files "a" and "b" are sent as
    // [["a","b"]], not as two parameters.
    return CallSync("SyncIndexByFiles", {QVariant(files)});
}

bool CRpcClientSxService::SyncIndexByFolder(const QString& folder) {
    return CallSync("SyncIndexByFolder", {QVariant(folder)});
}

bool CRpcClientSxService::SyncSchedule() {
    return CallSync("SyncSchedule");
}

int CRpcClientSxService::GetProgress() {
    const RpcCallResult call = CallBlocking("GetProgress");
    int value = 0;
    // A result such as 57.5 leaves value at 0 and sets Error. Since 0 can also be a real progress
    // value, only LastStatus() tells the two apart.
    if (call.status == ERpcCallStatus::Ok && !ResultToInt(call.answer.result(), value)) {
        m_eLastStatus = ERpcCallStatus::Error;
    }
    return value;
}

qint64 CRpcClientSxService::GetDataSizeRemain() {
    const RpcCallResult call = CallBlocking("GetDataSizeRemain");
    if (call.status != ERpcCallStatus::Ok) {
        return 0;
    }
    bool ok = false;
    // Goes through QVariant to get a 64-bit value, as ResultToInt stops at the range of int. It is
    // also less strict: a numeric text such as "123" converts. A missing result leaves ok false.
    const qint64 value = call.answer.result().toVariant().toLongLong(&ok);
    if (!ok) {
        m_eLastStatus = ERpcCallStatus::Error;
        return 0;
    }
    return value;
}

QVariantMap CRpcClientSxService::GetProgressDetail() {
    const RpcCallResult call = CallBlocking("GetProgressDetail");
    if (call.status != ERpcCallStatus::Ok) {
        return {};
    }
    // An empty object passes this test and gives an empty map with status Ok, while the failures
    // give an empty map with another status.
    if (!call.answer.result().isObject()) {
        m_eLastStatus = ERpcCallStatus::Error;
        return {};
    }
    return call.answer.result().toObject().toVariantMap();
}

bool CRpcClientSxService::CallVoid(const char* method, const QVariantMap& arg) {
    // Any Response counts as success, whatever its result, unlike in CallSync, which insists on
    // true.
    return CallBlocking(method, {QVariant(arg)}).status == ERpcCallStatus::Ok;
}

bool CRpcClientSxService::AddTo(int nDoWhat, qint64 nItem) {
    // AddTo(2, 500) sends [{"k":2,"v":500}] and waits for the answer, so the thread's other events
    // run before it returns.
    return CallVoid("AddTo", {{"k", nDoWhat}, {"v", nItem}});
}

bool CRpcClientSxService::EndTo(int nDoWhat, qint64 nItem) {
    return CallVoid("EndTo", {{"k", nDoWhat}, {"v", nItem}});
}

bool CRpcClientSxService::SendWithoutWaiting(const char* method, const QVariantMap& arg) {
    // Never reconnects, so that a call cannot block on connecting. After a lost connection these
    // calls fail until Connect or one of the waiting calls has restored it.
    if (!EnsureConnected(false)) {
        m_eLastStatus = ERpcCallStatus::NotConnected;
        return false;
    }
    // The reply is dropped at once; the socket then drops the answer when it comes.
    std::unique_ptr<QJsonRpcServiceReply> reply(
        m_pRpcSocket->invokeRemoteMethod(MethodName(method), QVariant(arg)));
    // Ok means only that the request was handed to the socket; an Error answer from the service
    // does not show up in LastStatus().
    m_eLastStatus = reply ? ERpcCallStatus::Ok : ERpcCallStatus::NotConnected;
    return m_eLastStatus == ERpcCallStatus::Ok;
}

bool CRpcClientSxService::AddToParse(int nParseType, int nItem, qint64 nSize) {
    // The item goes under "n" and the size under "v": AddToParse(1, 3, 4096) sends
    // [{"k":1,"n":3,"v":4096}].
    return SendWithoutWaiting("AddToParse", {{"k", nParseType}, {"n", nItem}, {"v", nSize}});
}

bool CRpcClientSxService::EndToParse(int nParseType, int nItem, qint64 nSize) {
    // Uses the same keys as AddToParse, so only the method name tells the two messages apart.
    return SendWithoutWaiting("EndToParse", {{"k", nParseType}, {"n", nItem}, {"v", nSize}});
}
