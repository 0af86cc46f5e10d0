// A small HTTP/1.1 server on 127.0.0.1 for tests of programs that post to a web
// endpoint. It runs on a thread of its own (so a client may block the test thread
// while it asks), records every request and answers with an empty body and
// "Connection: close" (the body set with SetBody, empty by default), closing the
// connection after the answer:
// - HEAD requests get 200;
// - other requests get the statuses set with SetStatuses, one per request in
//   order, then 204; a status of 0 leaves that request unanswered and its
//   connection open.
// Any thread may call it.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QSemaphore>
#include <QString>
#include <QThread>

namespace sxtest {

struct HttpRequestRecord {
    QByteArray method;
    QByteArray target;                     // path and query as sent
    QMap<QByteArray, QByteArray> headers;  // names in lower case
    QByteArray body;
};

class RecordingHttpServer : public QThread {
public:
    // Starts listening on a free port; Started() tells whether it does.
    RecordingHttpServer();
    ~RecordingHttpServer() override;

    bool Started() const { return m_port != 0; }
    // "http://127.0.0.1:<port>"
    QString BaseUrl() const;

    void SetStatuses(const QList<int>& statuses);
    // The body of every later answer but those to HEAD.
    void SetBody(const QByteArray& body);
    // The requests so far, oldest first; only those of method when it is given.
    QList<HttpRequestRecord> Requests(const QByteArray& method = QByteArray()) const;

protected:
    void run() override;

private:
    // Records a request that has just come; its status, taken from the list.
    int NextStatus(const HttpRequestRecord& request);
    QByteArray Body(const HttpRequestRecord& request) const;

    mutable QMutex m_mutex;
    QList<HttpRequestRecord> m_requests;
    QList<int> m_statuses;
    QByteArray m_body;
    QSemaphore m_ready;  // released by run() once m_port is known
    quint16 m_port = 0;
};

// A port on 127.0.0.1 that nothing listens on (it was free a moment ago): a
// connection to it is refused at once.
quint16 ClosedLoopbackPort();

}  // namespace sxtest
