// Queue and poster of usage reports (see GAnalyticsWorker.h).
#include "analytics/GAnalyticsWorker.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include "analytics/AnalyticsEndpoint.h"

namespace {

constexpr int kDefaultSendIntervalMs = 30000;
// Older messages describe a session long gone.
constexpr qint64 kMessageLifetimeMs = 14400000;

}  // namespace

// Application name and version are read once here, so they must be set before the first GAnalytics
// object is made.
GAnalyticsWorker::GAnalyticsWorker(QObject* parent)
    : QObject(parent),
      m_qstrAppName(QCoreApplication::applicationName()),
      m_qstrAppVersion(QCoreApplication::applicationVersion()) {
    m_sendTimer.setInterval(kDefaultSendIntervalMs);
    connect(&m_sendTimer, &QTimer::timeout, this, &GAnalyticsWorker::postMessage);
    m_request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json; charset=utf-8");
    m_request.setHeader(QNetworkRequest::UserAgentHeader,
                        QString("%1/%2").arg(m_qstrAppName, m_qstrAppVersion));
}

void GAnalyticsWorker::enqueueMessage(const QJsonObject& message, const QDateTime& queuedAt) {
    // Queuing starts no post by itself; the message waits for the next tick or for the run of
    // posts already under way.
    m_queue.append({queuedAt.isValid() ? queuedAt : QDateTime::currentDateTimeUtc(), message});
}

void GAnalyticsWorker::enable(bool on) {
    // Starting again would reset a running countdown, or set the timer going beside a post in
    // flight.
    if (on == m_bTimerEnabled) {
        return;
    }
    m_bTimerEnabled = on;
    if (on) {
        m_sendTimer.start();
    } else {
        m_sendTimer.stop();
    }
}

void GAnalyticsWorker::setSendInterval(int msec) {
    // On a running timer Qt begins a new countdown with this interval; on a stopped one the value
    // is only stored.
    m_sendTimer.setInterval(msec);
}

void GAnalyticsWorker::setMeasurementId(const QString& measurementId) {
    m_qstrMeasurementId = measurementId;
}

void GAnalyticsWorker::setApiSecret(const QString& apiSecret) {
    m_qstrApiSecret = apiSecret;
}

void GAnalyticsWorker::setClientId(const QString& clientId) {
    m_qstrClientId = clientId;
}

bool GAnalyticsWorker::hasIds() const {
    return !m_qstrMeasurementId.isEmpty() && !m_qstrApiSecret.isEmpty();
}

void GAnalyticsWorker::dropExpired() {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Stops at the first message young enough, relying on oldest-first order: an older one queued
    // behind it is found only when it reaches the head. A wait of exactly 14400000 ms is still
    // kept.
    while (!m_queue.isEmpty() && m_queue.first().queuedAt.msecsTo(now) > kMessageLifetimeMs) {
        m_queue.removeFirst();
    }
}

void GAnalyticsWorker::restartTimer() {
    // The check matters when reporting was switched off during a post: its answer must not bring
    // the timer back.
    if (m_bTimerEnabled) {
        m_sendTimer.start();
    }
}

void GAnalyticsWorker::postMessage() {
    dropExpired();
    if (m_queue.isEmpty()) {
        restartTimer();
        return;
    }
    // No tick may come during the post, as the message stays at the head and would be sent twice.
    // postMessageFinished gets things going again.
    m_sendTimer.stop();
    const QByteArray connection = m_queue.size() > 1 ? "keep-alive" : "close";
    const QByteArray body = QJsonDocument(m_queue.first().message).toJson(QJsonDocument::Compact);
    // A copy, so that this post's length, URL and connection header do not stay in the template.
    QNetworkRequest request = m_request;
    request.setRawHeader("Connection", connection);
    request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    // Built for each post, so ids changed meanwhile also apply to messages queued earlier.
    request.setUrl(AnalyticsCollectUrl(m_qstrMeasurementId, m_qstrApiSecret));
    // A reply that never finishes would otherwise stop reporting for good.
    request.setTransferTimeout(AnalyticsPostTimeoutMs());
    if (!m_pNetwork) {
        m_pNetwork = new QNetworkAccessManager(this);
    }
    QNetworkReply* reply = m_pNetwork->post(request, body);
    // Qt emits finished after errors and time-outs too, so a failed post also gets to the code
    // that restarts the timer.
    connect(reply, &QNetworkReply::finished, this, &GAnalyticsWorker::postMessageFinished);
}

void GAnalyticsWorker::postMessageFinished() {
    // sender() is null when the slot is called directly rather than by a signal.
    QNetworkReply* reply = qobject_cast<QNetworkReply*>(sender());
    if (!reply) {
        return;
    }
    // A reply must not be deleted inside its own signal; deletion waits for the event loop, so the
    // status can still be read below.
    reply->deleteLater();
    // Without an HTTP answer the attribute is invalid and reads as 0, which the range test below
    // treats like a 404: the message is kept.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 200 || status > 299) {
        restartTimer();
        return;
    }
    if (!m_queue.isEmpty()) {
        // Messages that arrived during the post were appended behind, so the posted one is still
        // first.
        m_queue.removeFirst();
    }
    // Drains the queue within one tick: three waiting messages go out one after another. When none
    // is left, postMessage restarts the timer.
    postMessage();
}
