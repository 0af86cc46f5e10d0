// The queue and poster of usage reports: keeps the messages GAnalytics builds, in
// memory, oldest first, and posts them one at a time to the collection endpoint
// (see AnalyticsEndpoint.h) as compact UTF-8 JSON.
//
// Posting: a repeating send timer (30000 ms until set) runs postMessage. A tick with
// an empty queue restarts the timer; otherwise the timer stops while one post is in
// flight. A 2xx answer removes the message and posts the next at once; any other
// outcome (network error, other status, no answer within the post time-out) keeps
// it first and restarts the timer, so the next tick tries again. A message queued
// more than 4 hours before its turn is dropped without a request. The header
// "Connection" is "keep-alive" while more than one message waits, else "close".
// Nothing is logged (the URL carries the API secret).
//
// Thread: the one that made it (the main thread); the queue has no lock.
#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QNetworkRequest>
#include <QObject>
#include <QString>
#include <QTimer>

class QNetworkAccessManager;

class GAnalyticsWorker : public QObject {
    Q_OBJECT
public:
    explicit GAnalyticsWorker(QObject* parent = nullptr);

    // Appends {queuedAt, message}; queuedAt defaults to now (tests pass older times).
    void enqueueMessage(const QJsonObject& message, const QDateTime& queuedAt = QDateTime());
    // Starts (true) or stops (false) the send timer when on differs from its state.
    void enable(bool on);

    void setSendInterval(int msec);
    void setMeasurementId(const QString& measurementId);
    void setApiSecret(const QString& apiSecret);
    void setClientId(const QString& clientId);

    const QString& clientId() const { return m_qstrClientId; }
    // Whether both installation values are set; reports are made only then.
    bool hasIds() const;
    bool isQueueEmpty() const { return m_queue.isEmpty(); }

public Q_SLOTS:
    void postMessage();
    void postMessageFinished();

private:
    struct QueuedMessage {
        QDateTime queuedAt;
        QJsonObject message;
    };

    // Removes the messages at the head that have waited too long.
    void dropExpired();
    // Restarts the send timer unless sending is switched off.
    void restartTimer();

    QNetworkAccessManager* m_pNetwork = nullptr;  // made on the first post, child of this
    QList<QueuedMessage> m_queue;
    QTimer m_sendTimer;
    QNetworkRequest m_request;  // template of every post
    bool m_bTimerEnabled = false;
    QString m_qstrMeasurementId;
    QString m_qstrApiSecret;
    QString m_qstrClientId;
    QString m_qstrAppName;
    QString m_qstrAppVersion;
};
