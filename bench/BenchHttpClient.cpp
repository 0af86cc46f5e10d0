// The "http" benchmark's client (see BenchHttpClient.h).
#include "BenchHttpClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>

namespace {

// A slow answer is a failure of the run, not a hang.
constexpr int kAnswerWaitSeconds = 120;

QByteArray RequestBytes(quint16 port, const QString& method, const QVariantMap& input) {
    const QJsonObject call{{"jsonrpc", "2.0"},
                           {"id", 1},
                           {"method", "SXRpcServer.Searcher.V1." + method},
                           {"params", QJsonObject{{"input", QJsonObject::fromVariantMap(input)}}}};
    // The body is serialized first because Content-Length must count its UTF-8 bytes, not QString
    // characters: a pattern "é" adds 2.
    const QByteArray body = QJsonDocument(call).toJson(QJsonDocument::Compact);
    return "POST / HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
           "\r\nContent-Type: application/json\r\nAccept: application/json\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// Connects, sends and reads until the server closes; empty on failure.
QByteArray Exchange(quint16 port, const QByteArray& request) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return QByteArray();
    }
    // The limit holds for each recv, not for the whole answer. When it runs out, recv returns -1
    // and the loop ends as on a close; a JSON body cut short then fails to parse in CallBenchHttp,
    // so ok stays false.
    timeval wait{kAnswerWaitSeconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QByteArray answer;
    // A partial send counts as a failure. MSG_NOSIGNAL turns a connection closed by the server
    // into an error return, where SIGPIPE would end the benchmark.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        ::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) == request.size()) {
        char buffer[65536];
        ssize_t got = 0;
        while ((got = ::recv(fd, buffer, sizeof(buffer), 0)) > 0) {
            answer.append(buffer, int(got));
        }
    }
    ::close(fd);
    return answer;
}

}  // namespace

BenchHttpReply CallBenchHttp(quint16 port, const QString& method, const QVariantMap& input) {
    // Built before the clock starts, so ms leaves out the JSON work on both ends; it is set for
    // failed calls too.
    const QByteArray request = RequestBytes(port, method, input);
    const auto start = std::chrono::steady_clock::now();
    const QByteArray answer = Exchange(port, request);
    BenchHttpReply reply;
    reply.ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const int bodyStart = answer.indexOf("\r\n\r\n");
    if (!answer.startsWith("HTTP/1.1 200") || bodyStart < 0) {
        return reply;
    }
    // The 4 skips the blank line's "\r\n\r\n". A body that is no JSON object gives an empty object
    // here, hence no "result" and ok false.
    const QJsonObject message = QJsonDocument::fromJson(answer.mid(bodyStart + 4)).object();
    reply.ok = message.contains("result");
    reply.result = message.value("result").toObject().toVariantMap();
    return reply;
}
