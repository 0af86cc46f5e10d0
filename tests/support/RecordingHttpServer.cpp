// The recording HTTP server of the tests (see RecordingHttpServer.h).
#include "RecordingHttpServer.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>

namespace sxtest {

namespace {

// Serves HTTP from run(), whose thread owns the listening socket, the connections and their event
// loop. Bytes gather in a buffer per connection until TakeRequest() can cut a whole request off;
// NextStatus() then records it and picks the status, and Answer() replies and closes. Callers on
// other threads share the requests, statuses and body under m_mutex, while the semaphore tells the
// constructor that the port is settled.
constexpr int kStartWaitMs = 10000;

// Parses one complete request from the front of buffer and removes it; false while
// the request is still incomplete.
bool TakeRequest(QByteArray& buffer, HttpRequestRecord& request) {
    const int headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0) {
        return false;
    }
    // Splitting at the newline leaves a carriage return on each line, which the trimming below
    // takes off.
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines[i].indexOf(':');
        if (colon > 0) {
            request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                   lines[i].mid(colon + 1).trimmed());
        }
    }
    // A missing or unreadable length counts as 0, which means no body.
    const int bodySize = request.headers.value("content-length").toInt();
    // The 4 is the blank line's length: headers ending at 100 with a body of 20 need 124 bytes.
    // Until then the buffer stays whole and parsing starts over when more arrives.
    if (buffer.size() < headerEnd + 4 + bodySize) {
        return false;
    }
    request.body = buffer.mid(headerEnd + 4, bodySize);
    buffer.remove(0, headerEnd + 4 + bodySize);
    return true;
}

void Answer(QTcpSocket* socket, int status, const QByteArray& body) {
    socket->write("HTTP/1.1 " + QByteArray::number(status) + " Test\r\nContent-Length: " +
                  QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    // Closes only after the pending bytes have been written.
    socket->disconnectFromHost();
}

}  // namespace

RecordingHttpServer::RecordingHttpServer() {
    start();
    // Waits for the listen attempt, so that Started() and BaseUrl() see the final port.
    m_ready.tryAcquire(1, kStartWaitMs);
}

RecordingHttpServer::~RecordingHttpServer() {
    quit();
    // The thread uses the members, so it must have ended before they are destroyed.
    wait();
}

QString RecordingHttpServer::BaseUrl() const {
    return QString("http://127.0.0.1:%1").arg(m_port);
}

void RecordingHttpServer::SetStatuses(const QList<int>& statuses) {
    QMutexLocker lock(&m_mutex);
    m_statuses = statuses;
}

void RecordingHttpServer::SetBody(const QByteArray& body) {
    QMutexLocker lock(&m_mutex);
    m_body = body;
}

QByteArray RecordingHttpServer::Body(const HttpRequestRecord& request) const {
    QMutexLocker lock(&m_mutex);
    return request.method == "HEAD" ? QByteArray() : m_body;
}

QList<HttpRequestRecord> RecordingHttpServer::Requests(const QByteArray& method) const {
    QMutexLocker lock(&m_mutex);
    QList<HttpRequestRecord> selected;
    for (const HttpRequestRecord& request : m_requests) {
        if (method.isEmpty() || request.method == method) {
            selected << request;
        }
    }
    return selected;
}

// HEAD requests take nothing from the list: with statuses {500, 0}, a HEAD and three POSTs get
// 200, 500, 0 and 204.
int RecordingHttpServer::NextStatus(const HttpRequestRecord& request) {
    QMutexLocker lock(&m_mutex);
    m_requests << request;
    if (request.method == "HEAD") {
        return 200;
    }
    return m_statuses.isEmpty() ? 204 : m_statuses.takeFirst();
}

void RecordingHttpServer::run() {
    QTcpServer server;
    m_port = server.listen(QHostAddress::LocalHost, 0) ? server.serverPort() : 0;
    // No context object is given, so the lambda runs on this thread; the QThread object itself
    // belongs to the thread that created it.
    QObject::connect(&server, &QTcpServer::newConnection, [this, &server]() {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, [this, socket, buffer]() {
                buffer->append(socket->readAll());
                HttpRequestRecord request;
                while (TakeRequest(*buffer, request)) {
                    const int status = NextStatus(request);
                    if (status != 0) {
                        Answer(socket, status, Body(request));
                    }
                    // Headers are inserted into the record, so a reused one would carry them into
                    // the next request.
                    request = HttpRequestRecord();
                }
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    // Released also when listening failed, or the constructor would wait its full 10 seconds.
    m_ready.release();
    exec();
}

// The port is read before the local server is destroyed, which frees it again; 0 when listening
// failed.
quint16 ClosedLoopbackPort() {
    QTcpServer server;
    return server.listen(QHostAddress::LocalHost, 0) ? server.serverPort() : 0;
}

}  // namespace sxtest
