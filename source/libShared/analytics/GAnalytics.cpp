// Usage reporting: events into messages for the worker (see GAnalytics.h).
#include "analytics/GAnalytics.h"

#include <QDateTime>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>

#include "analytics/AnalyticsEndpoint.h"
#include "analytics/GAnalyticsWorker.h"

namespace {

constexpr int kEngagementTimeMs = 23;
constexpr int kWaitSliceMs = 50;

// Serves the thread's events for one slice.
void ServeEventsFor(int msec) {
    // This nested loop runs whatever slots and timers are due on the thread, so callers can be
    // re-entered while they wait here.
    QEventLoop loop;
    QTimer::singleShot(msec, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

GAnalytics* GAnalytics::instance() {
    // Never deleted, so the object and its worker's timer are not torn down during static
    // destruction, when the application object may be gone.
    static GAnalytics* const analytics = new GAnalytics(nullptr);
    return analytics;
}

GAnalytics::GAnalytics(QObject* parent) : QObject(parent), m_pWorker(new GAnalyticsWorker(this)) {}

void GAnalytics::setSendInterval(int msec) {
    m_pWorker->setSendInterval(msec);
}

void GAnalytics::setMeasurementId(const QString& measurementId) {
    m_pWorker->setMeasurementId(measurementId);
}

void GAnalytics::setApiSecret(const QString& apiSecret) {
    m_pWorker->setApiSecret(apiSecret);
}

void GAnalytics::setClientId(const QString& clientId) {
    m_pWorker->setClientId(clientId);
}

void GAnalytics::setEnabled(bool on) {
    if (on) {
        // Called for its side effect. Without both ids it does nothing, and the first event sent
        // after they are set makes the probe instead.
        isReporting();  // the probe belongs to start-up, not to the first event
    }
    // The worker is switched on whatever the probe said; after a failed probe sendEvent queues
    // nothing, so its ticks find no work.
    m_pWorker->enable(on);
}

bool GAnalytics::isReporting() {
    // Tested before m_bProbed is touched, so calls made too early do not use up the single probe.
    // Once made, its answer holds for the life of this object.
    if (!m_pWorker->hasIds()) {
        return false;
    }
    if (!m_bProbed) {
        m_bProbed = true;
        m_bEnabled = IsAnalyticsEndpointReachable();
    }
    return m_bEnabled;
}

bool GAnalytics::waitForSent(int msec) {
    // Rounds up and adds a spare slice: 120 ms gives 120 / 50 + 2 = 4 slices, about 200 ms, and 0
    // ms still gives two.
    const int slices = msec / kWaitSliceMs + 2;
    for (int slice = 0; slice < slices; ++slice) {
        ServeEventsFor(kWaitSliceMs);
        // A message in flight stays queued until its answer comes, so an empty queue means that
        // nothing is pending. Nothing here starts a post: that is left to the worker's timer.
        if (m_pWorker->isQueueEmpty()) {
            return true;
        }
    }
    return m_pWorker->isQueueEmpty();
}

void GAnalytics::sendEvent(const QString& eventName) {
    sendEvent(eventName, QVariantMap());
}

void GAnalytics::sendEvent(const QString& eventName, const QString& actionName) {
    sendEvent(eventName, QVariantMap{{"action", actionName}});
}

void GAnalytics::sendEvent(const QString& eventName, const QVariantMap& keyValues) {
    // Looks at ids and probe only, not at setEnabled: with posting stopped, events still pile up
    // in the worker's queue.
    if (!isReporting()) {
        return;
    }
    QJsonObject params = QJsonObject::fromVariantMap(keyValues);
    // Inserted after the caller's parameters, so it replaces a value the caller gave under the
    // same key.
    params.insert("engagement_time_msec", kEngagementTimeMs);
    const QJsonObject event{{"name", eventName}, {"params", params}};
    // The client id is copied in now; a later setClientId does not change messages already queued.
    const QJsonObject message{
        {"client_id", m_pWorker->clientId()},
        {"user_id", m_pWorker->clientId()},
        {"timestamp_micros", QDateTime::currentMSecsSinceEpoch() * 1000},
        {"events", QJsonArray{event}},
    };
    m_pWorker->enqueueMessage(message);
}
