// Usage reporting of a program: one object per process (instance()) accepts events
// and hands them, as Measurement Protocol messages, to its GAnalyticsWorker.
//
// Message (compact JSON): {"client_id": id, "user_id": id, "timestamp_micros": now
// in ms since the epoch * 1000, "events": [{"name": event name, "params": the
// caller's parameters with "engagement_time_msec": 23}]}.
//
// Reports are made only while the installation's measurement id and API secret are
// both set (they are empty by default) and the endpoint's probe answered; until
// both are set no probe is made and every event is dropped. The probe (see
// AnalyticsEndpoint.h) is made, or its recent answer reused, the first time events
// could be reported: when reporting is switched on or an event comes.
//
// Thread: the one that made the object (the main thread); events are sent there.
#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

class GAnalyticsWorker;

class GAnalytics : public QObject {
    Q_OBJECT
public:
    // The process-wide object, made without a parent by the first call.
    static GAnalytics* instance();

    explicit GAnalytics(QObject* parent = nullptr);

    void setSendInterval(int msec);
    void setMeasurementId(const QString& measurementId);
    void setApiSecret(const QString& apiSecret);
    void setClientId(const QString& clientId);
    // Starts (true) or stops (false) posting.
    void setEnabled(bool on);

    // Serves the thread's events until the queue is empty, at most about msec;
    // whether it is empty.
    bool waitForSent(int msec);

public Q_SLOTS:
    void sendEvent(const QString& eventName);
    void sendEvent(const QString& eventName, const QString& actionName);
    void sendEvent(const QString& eventName, const QVariantMap& keyValues);

private:
    // Whether events are reported now; probes once when the ids are first set.
    bool isReporting();

    GAnalyticsWorker* m_pWorker;  // child of this
    bool m_bProbed = false;
    bool m_bEnabled = false;  // the probe's answer
};
