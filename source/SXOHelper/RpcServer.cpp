// The OCR helper's service "SXRpcServer.OCR": requests, idle exit and shut-down.
#include "RpcServer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QMutexLocker>
#include <cstdlib>

#include "OcrFileText.h"
#include "OcrRecognizer.h"
#include "QJsonRpcLocalServer.h"
#include "core/AppPath.h"
#include "log/ClientText.h"
#include "log/Logger.h"

namespace {

constexpr char kServiceName[] = "SXRpcServer.OCR";
// A quit that the event loop does not finish in this time ends the process.
constexpr int kForcedExitMs = 6000;

int EnvPositive(const char* variable, int fallback) {
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(variable, &ok);
    return ok && value > 0 ? value : fallback;
}

// How often the idle check runs, and how long the helper must be idle to quit.
int IdleCheckMs() {
    static const int ms = EnvPositive("SX_OCR_IDLE_CHECK_MS", 120000);
    return ms;
}
qint64 IdleLimitMs() {
    static const int ms = EnvPositive("SX_OCR_IDLE_LIMIT_MS", 900000);
    return ms;
}

// What one PDF may cost, with the time-out of the request as the budget's ceiling.
PdfOcrLimits PdfLimits(int timeoutMs) {
    static const PdfOcrLimits seams = [] {
        PdfOcrLimits limits;
        limits.maxPages = EnvPositive("SX_OCR_MAX_PAGES", kMaxOcrPages);
        limits.pageBudgetMs = EnvPositive("SX_OCR_PAGE_BUDGET_MS", kOcrPageBudgetMs);
        limits.callBoundMs = EnvPositive("SX_OCR_PDF_CALL_MS", kPdfCallBoundMs);
        return limits;
    }();
    PdfOcrLimits limits = seams;
    limits.timeoutMs = timeoutMs;
    return limits;
}

}  // namespace

CRpcServer::CRpcServer(QObject* app)
    : QJsonRpcService(app),
      // The start counts as activity, so a helper that never recognised anything
      // (only asked IsInited, or for unreadable files) still ends when idle.
      m_nLastRecognized(QDateTime::currentMSecsSinceEpoch()),
      m_pIdleTimer(new QTimer(this)),
      m_pLocalServer(new QJsonRpcLocalServer) {
    connect(m_pIdleTimer, &QTimer::timeout, this, &CRpcServer::onFreeMemery);
    m_pIdleTimer->start(IdleCheckMs());
}

CRpcServer::~CRpcServer() {
    // Closes every client connection and the listening socket before we go.
    m_pLocalServer->removeService(this);
    m_pLocalServer.reset();
}

bool CRpcServer::startServer() {
    const QString path = GetRpcPath(kServiceName);
    m_pLocalServer->addService(this);
    // User-only, and a live helper's socket is never taken over (logged inside).
    if (!m_pLocalServer->listenUserOnly(path)) {
        SX_LOG(QString("OCR service does not listen on %1: %2")
                   .arg(path, m_pLocalServer->errorString()));
        return false;
    }
    SX_LOG(QString("OCR service listens on %1").arg(path));
    return true;
}

bool CRpcServer::IsInited() {
    return true;
}

QVariantMap CRpcServer::GetTextFromFile(const QString& filePath) {
    SX_LOG(QString("GetTextFromFile %1").arg(ClientTextForLog(filePath)));
    QElapsedTimer request;
    request.start();
    const ImageRecognizer recognize = [this](const QByteArray& image) {
        return getTextFromData(image);
    };
    qint64 totalChars = 0;
    QVariantMap answer;
    if (IsPdfPath(filePath)) {
        autoSetTimeout(true);
        answer = ReadPdfPages(filePath, PdfLimits(m_nTimeout), recognize, totalChars);
    } else {
        autoSetTimeout(false);
        answer = ReadImageText(filePath, recognize, totalChars);
    }
    SX_LOG(QString("GetTextFromFile took %1 ms, %2 characters")
               .arg(request.elapsed())
               .arg(totalChars));
    return answer;
}

void CRpcServer::Exit() {
    Quit();
}

void CRpcServer::onFreeMemery() {
    if (m_bBusy || m_pLocalServer->connectedClientCount() > 0) {
        return;
    }
    if (QDateTime::currentMSecsSinceEpoch() - m_nLastRecognized > IdleLimitMs()) {
        SX_LOG("OCR helper idle, quitting");
        Quit();
    }
}

void CRpcServer::autoSetTimeout(bool bIsPDF) {
    m_nTimeout = bIsPDF ? kPdfTimeoutMs : kImageTimeoutMs;
}

QString CRpcServer::getTextFromData(const QByteArray& imageData) {
    QMutexLocker lock(&m_requestMutex);
    m_bBusy = true;
    const QString text = recognizeImage(imageData);
    // Taken when the recognition ends, so a long PDF is never followed at once by
    // an idle exit.
    m_nLastRecognized = QDateTime::currentMSecsSinceEpoch();
    m_bBusy = false;
    return text;
}

void CRpcServer::Quit() {
    QCoreApplication::exit(0);
    QTimer::singleShot(kForcedExitMs, Qt::CoarseTimer, [] { std::exit(0); });
}
