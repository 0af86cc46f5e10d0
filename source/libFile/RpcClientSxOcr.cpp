// Client of the OCR helper (see RpcClientSxOcr.h).
// Wire form: request "SXRpcServer.OCR.GetTextFromFile" with params [path]; the
// answer's result is an object {"1": text, "2": text, ...} keyed by page number.
#include "RpcClientSxOcr.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonObject>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>
#include <QTimerEvent>
#include <mutex>

#include "ExtractionConfig.h"
#include "ExtractorProcesses.h"
#include "service/PeerUid.h"
#include "OcrHelperProcess.h"
#include "QJsonRpcServiceReply.h"
#include "QJsonRpcSocket.h"
#include "core/AppPath.h"
#include "log/Logger.h"
#include "settings/CrossProcessLock.h"
#include "system/SystemUtil.h"

namespace {

// Orders the helper's start across every program of this user.
constexpr char kOcrStartLockKey[] = "SXOcrHelperStart";
// While a freshly started helper comes up, how often the socket is tried.
constexpr int kStartPollMs = 50;

std::mutex g_connectMutex;
std::mutex g_callMutex;

bool TryConnect(QLocalSocket& socket, const QString& path, int waitMs) {
    socket.abort();
    socket.connectToServer(path, QIODevice::ReadWrite);
    if (!socket.waitForConnected(waitMs)) {
        return false;
    }
    // Only a helper of our own user may read our files for us.
    if (!IsPeerOwnUid(socket.socketDescriptor())) {
        socket.abort();
        return false;
    }
    return true;
}

bool IsPdfPath(const QString& path) {
    const int point = path.lastIndexOf(QLatin1Char('.'));
    QString suffix = (point < 0 ? path : path.mid(point)).toLower();
    if (suffix.startsWith(QLatin1Char('.'))) {
        suffix.remove(0, 1);
    }
    return suffix == QLatin1String("pdf");
}

}  // namespace

CRpcClientSxOcr::CRpcClientSxOcr(QObject* parent) : QObject(parent) {
    // Making an event loop gives a thread that Qt did not start the event dispatcher
    // that the socket's notifiers and the check timer need.
    const QEventLoop dispatcherForThisThread;
    m_checkTimer.start(OcrCheckIntervalMs(), this);
}

CRpcClientSxOcr::~CRpcClientSxOcr() {
    m_checkTimer.stop();
    m_pSocket.reset();
}

bool CRpcClientSxOcr::Connect(const QString& serverName, bool startServer) {
    auto socket = std::make_unique<QLocalSocket>();
    const QString path = GetRpcPath(serverName);
    {
        std::lock_guard<std::mutex> lock(g_connectMutex);
        ConnectOrStart(*socket, path, startServer);
    }
    if (socket->state() != QLocalSocket::ConnectedState) {
        SX_LOG(QStringLiteral("Could not connect to %1, error: %2")
                   .arg(serverName, socket->errorString()));
        return false;
    }
    m_qstrServerName = serverName;
    m_nHelperPid = LocalPeerPid(socket->socketDescriptor());
    m_pSocket.reset();  // the old endpoint goes before its device
    m_pLocalSocket = std::move(socket);
    m_pSocket = std::make_unique<QJsonRpcSocket>(m_pLocalSocket.get());
    return true;
}

void CRpcClientSxOcr::ConnectOrStart(QLocalSocket& socket, const QString& path, bool startServer) {
    if (TryConnect(socket, path, OcrConnectWaitMs()) || !startServer) {
        return;
    }
    const CCrossProcessLock lock(QLatin1String(kOcrStartLockKey),
                                 OcrConnectWaitMs() + OcrStartWaitMs());
    // Another program may have started the helper while this one waited for the lock.
    if (TryConnect(socket, path, OcrConnectWaitMs())) {
        return;
    }
    StartHelper(socket, path);
}

void CRpcClientSxOcr::StartHelper(QLocalSocket& socket, const QString& path) {
    const QString program = OcrHelperProgram();
    const qint64 pid = StartDetachedHelper(program);
    if (pid == 0) {
        return;
    }
    RecordStartedOcrHelper(pid, program);
    const QDeadlineTimer deadline(OcrStartWaitMs());
    while (!deadline.hasExpired() && IsPidAlive(pid)) {
        const int waitMs = int(qMin<qint64>(deadline.remainingTime(), kStartPollMs));
        if (TryConnect(socket, path, waitMs)) {
            return;
        }
        QThread::msleep(kStartPollMs);
    }
    // Not listening in time: end the helper this client started, and no other.
    EndHelperProcess(pid, program);
}

QVariantMap CRpcClientSxOcr::GetTextFromFile(const QString& path) {
    std::lock_guard<std::mutex> lock(g_callMutex);
    if (!m_pSocket || !m_pLocalSocket) {
        return QVariantMap();
    }
    const QString method = QStringLiteral("%1.GetTextFromFile").arg(m_qstrServerName);
    std::unique_ptr<QJsonRpcServiceReply> reply(m_pSocket->invokeRemoteMethod(method, path));
    if (!reply) {
        return QVariantMap();
    }
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);  // a coarse timer may fire 5% early
    connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(this, &CRpcClientSxOcr::msgRpcExited, &loop, &QEventLoop::quit);
    connect(m_pLocalSocket.get(), &QLocalSocket::disconnected, &loop, &QEventLoop::quit);
    connect(reply.get(), &QJsonRpcServiceReply::finished, &loop, &QEventLoop::quit);
    connect(reply.get(), &QJsonRpcServiceReply::finished, this, &CRpcClientSxOcr::processResponse);
    // A quit before exec() would be lost: look once more before waiting.
    if (!reply->response().isValid() && m_pLocalSocket->state() == QLocalSocket::ConnectedState) {
        deadline.start(OcrAnswerWaitMs(IsPdfPath(path)));
        loop.exec();
    }
    const QJsonRpcMessage answer = reply->response();
    if (answer.type() != QJsonRpcMessage::Response || !answer.result().isObject()) {
        return QVariantMap();
    }
    return answer.result().toObject().toVariantMap();
}

void CRpcClientSxOcr::timerEvent(QTimerEvent* event) {
    if (event->timerId() != m_checkTimer.timerId()) {
        return;
    }
    if (m_pSocket && !IsHelperRunning()) {
        emit msgRpcExited();
    }
}

bool CRpcClientSxOcr::IsHelperRunning() const {
    if (m_nHelperPid > 0) {
        return IsPidAlive(m_nHelperPid);
    }
    return IsProcessRunning(QFileInfo(OcrHelperProgram()).fileName());
}

void CRpcClientSxOcr::processResponse() {
    const auto* reply = qobject_cast<QJsonRpcServiceReply*>(sender());
    if (reply == nullptr) {
        qDebug() << "invalid response received.";
        return;
    }
    qDebug().nospace() << "response received: " << reply->response();
}
