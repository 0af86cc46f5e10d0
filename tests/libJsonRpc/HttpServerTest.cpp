// The JSON-RPC HTTP server against real TCP clients: one table of raw requests with
// the exact replies, then the courses a table cannot show (pieces, pipelining, idle
// clients, delayed answers, a client that leaves during a call) and curl.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QHostAddress>
#include <QProcess>
#include <QTcpSocket>
#include <QTimer>
#include <cstdlib>

#include "DemoService.h"
#include "TestEnvironment.h"
#include "http/QJsonRpcHttpServer.h"

namespace {

// Shortens the idle limit for this whole test program (read once per process).
const bool kShortIdle = [] {
    // This runs while the program's globals are initialised, before any test creates a server, so
    // the value is in place at the first read. The final 1 overwrites a value already set in the
    // environment.
    setenv("SX_RPC_HTTP_IDLE_MS", "1000", 1);
    return true;
}();

// Well above the idle limit of 1000 ms, so a server that drops an idle client does so long before
// a test gives up waiting.
constexpr int kWaitMs = 10000;
const char* const kAllowedOrigin = "http://localhost:8000";

// When the wait runs out, closed stays false and reply holds whatever had arrived by then.
struct Exchange {
    QByteArray reply;     // everything the server sent
    bool closed = false;  // the server ended the connection
};

class HttpServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(kShortIdle);
        m_pService = new sxtest::CDemoService(&m_server);
        ASSERT_TRUE(m_server.addService(m_pService));
        // Only this origin is named in replies. Other loopback origins are still served, but
        // without the Access-Control-Allow-Origin line.
        m_server.setAllowedOrigins({kAllowedOrigin});
        // Port 0 takes any free port, so test programs can run side by side.
        ASSERT_TRUE(m_server.listen(QHostAddress::LocalHost, 0))
            << m_server.errorString().toStdString();
        // The Host header must carry the server's actual port, which is known only after listen().
        m_qbaHost = "127.0.0.1:" + QByteArray::number(m_server.serverPort());
    }

    // A request head with the headers a valid call needs; extra lines go before the
    // blank line.
    QByteArray Post(const QByteArray& body, const QByteArray& extra = QByteArray(),
                    const QByteArray& contentType = "application/json") const {
        // Each line in extra has to bring its own line ending. With extra empty, the line ending
        // that follows it closes the head right after Accept. Content-Length is counted from the
        // body, so it cannot disagree with it.
        return "POST /rpc HTTP/1.1\r\nHost: " + m_qbaHost + "\r\nContent-Type: " + contentType +
               "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nAccept: */*\r\n" +
               extra + "\r\n" + body;
    }

    // Writes the pieces one after the other, each once the previous one has gone
    // out, and collects the reply until the server closes or timeoutMs passes.
    Exchange Send(const QList<QByteArray>& pieces, int timeoutMs = kWaitMs) {
        QTcpSocket client;
        Exchange result;
        // Connected before the socket is, so reply bytes are collected during every wait below,
        // including those between pieces.
        QObject::connect(&client, &QIODevice::readyRead, [&] { result.reply += client.readAll(); });
        client.connectToHost(QHostAddress::LocalHost, m_server.serverPort());
        // Client and server share this thread, so each wait must let both sides handle their
        // events.
        EXPECT_TRUE(sxtest::WaitUntil(
            [&] { return client.state() == QAbstractSocket::ConnectedState; }, kWaitMs));
        for (const QByteArray& piece : pieces) {
            client.write(piece);
            // Without this wait and the pause after it, the pieces could be joined on their way
            // and the server would read them as one.
            sxtest::WaitUntil([&] { return client.bytesToWrite() == 0; }, kWaitMs);
            sxtest::WaitUntil([] { return false; }, 20);  // let the server read this piece
        }
        // The client never closes the connection itself, so reaching this state means that the
        // server did.
        result.closed = sxtest::WaitUntil(
            [&] { return client.state() == QAbstractSocket::UnconnectedState; }, timeoutMs);
        // Picks up bytes still held in the socket after the last readyRead.
        result.reply += client.readAll();
        return result;
    }

    // Builds the exact reply expected for a JSON answer. Extra header lines go directly after the
    // status line, where the server puts the allowed origin, and must end with their own line
    // ending.
    static QByteArray Answer(int status, const char* reason, const QByteArray& json,
                             const QByteArray& extra = QByteArray()) {
        return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n" + extra +
               "Content-Type: application/json-rpc\r\nContent-Length: " +
               QByteArray::number(json.size()) + "\r\n\r\n" + json;
    }

    QJsonRpcHttpServer m_server;
    sxtest::CDemoService* m_pService = nullptr;
    QByteArray m_qbaHost;
};

const QByteArray kAdd = R"({"jsonrpc":"2.0","method":"demo.service.add","params":[1,2],"id":1})";
// Whole replies are compared byte for byte, so the order of the keys matters: the server writes
// them sorted by name and without spaces.
const QByteArray kAdded = R"({"id":1,"jsonrpc":"2.0","result":3})";
const QByteArray kPing = R"({"jsonrpc":"2.0","method":"demo.service.ping","id":7})";
const QByteArray kPinged = R"({"id":7,"jsonrpc":"2.0","result":null})";

TEST_F(HttpServerTest, AnswersEachRequestAndCloses) {
    // For the rows that write their head by hand; a wrong port there would turn every one of them
    // into a bad Host case.
    const QByteArray port = QByteArray::number(m_server.serverPort());
    struct Case {
        const char* label;
        QByteArray request;
        QByteArray reply;
    };
    // An answer larger than the socket buffers goes out whole before the close.
    const QByteArray large(900 * 1000, 'a');
    // Rows built with Post() vary one part of a valid call, and the handwritten ones cover heads
    // that Post() cannot produce. The large call, with about 900 KB in both directions, is served,
    // while the body of just over 2 MiB gets 413, so the server's cap lies between them. A body
    // that is not JSON is answered with id 0, as there is no id to take from it.
    const Case kCases[] = {
        {"valid call", Post(kAdd), Answer(200, "OK", kAdded)},
        {"large answer",
         Post(R"({"jsonrpc":"2.0","method":"demo.service.bytes","params":[")" + large +
              R"("],"id":1})"),
         Answer(200, "OK", R"({"id":1,"jsonrpc":"2.0","result":")" + large + R"("})")},
        {"media type with parameters", Post(kAdd, "", "application/json-rpc; charset=utf-8"),
         Answer(200, "OK", kAdded)},
        {"localhost and an empty header",
         "POST / HTTP/1.1\r\nX-Empty:\r\nHost: localhost:" + port +
             "\r\nContent-Type: application/json\r\nX-Blank: \r\nContent-Length: " +
             QByteArray::number(kAdd.size()) + "\r\nAccept: application/json-rpc\r\n\r\n" + kAdd,
         Answer(200, "OK", kAdded)},
        {"allowed origin", Post(kAdd, "Origin: http://localhost:8000\r\n"),
         Answer(200, "OK", kAdded, "Access-Control-Allow-Origin: http://localhost:8000\r\n")},
        {"other loopback origin", Post(kAdd, "Origin: http://127.0.0.1:3000\r\n"),
         Answer(200, "OK", kAdded)},
        {"foreign origin", Post(kAdd, "Origin: http://evil.example\r\n"),
         "HTTP/1.1 403 Forbidden\r\n\r\n"},
        {"bad host",
         "POST / HTTP/1.1\r\nHost: evil.example:" + port +
             "\r\nContent-Type: application/json\r\nContent-Length: " +
             QByteArray::number(kAdd.size()) + "\r\nAccept: */*\r\n\r\n" + kAdd,
         "HTTP/1.1 400 Bad Request\r\n\r\n"},
        {"wrong media type", Post(kAdd, "", "text/plain"),
         "HTTP/1.1 400 invalid content or accept type: */*\r\n\r\n"},
        {"missing accept",
         "POST / HTTP/1.1\r\nHost: " + m_qbaHost +
             "\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}",
         "HTTP/1.1 400 Bad Request\r\n\r\n"},
        {"put", "PUT / HTTP/1.1\r\nHost: " + m_qbaHost + "\r\nContent-Length: 0\r\n\r\n",
         "HTTP/1.1 405 invalid method: 4\r\n\r\n"},
        {"oversized body", Post(QByteArray(2 * 1024 * 1024, ' ') + kAdd),
         "HTTP/1.1 413 Payload Too Large\r\n\r\n"},
        {"malformed request line", "GET / HTTP/1.1 extra\r\n\r\n",
         "HTTP/1.1 400 Bad Request\r\n\r\n"},
        {"not http", "hello\r\n\r\n", "HTTP/1.1 400 Bad Request\r\n\r\n"},
        {"unknown method", Post(R"({"jsonrpc":"2.0","method":"demo.service.none","id":2})"),
         Answer(404, "Not Found",
                R"({"error":{"code":-32601,"data":null,"message":"invalid method called"},)"
                R"("id":2,"jsonrpc":"2.0"})")},
        {"body not json", Post("{nope"),
         Answer(400, "Bad Request",
                R"({"error":{"code":-32600,"data":null,"message":"invalid request"},)"
                R"("id":0,"jsonrpc":"2.0"})")},
    };
    // Every case opens a new connection, and the server must close it after refusals as well as
    // after answers.
    for (const Case& c : kCases) {
        const Exchange exchange = Send({c.request});
        EXPECT_EQ(exchange.reply, c.reply) << c.label;
        EXPECT_TRUE(exchange.closed) << c.label;
    }
}

// Qt's parser leaks on a repeated key, so such a body is refused before it and
// answered like one that does not parse; the service never sees it.
TEST_F(HttpServerTest, BodyWithARepeatedKeyIsAnsweredAsNotJson) {
    // Had the last of the two keys won, this would be an ordinary ping. The ping count of 0 and
    // the id 0 in the reply, instead of 7, show that nothing of the body was used.
    const Exchange exchange = Send({Post(
        R"({"jsonrpc":"2.0","method":"demo.service.ping","params":[1],"params":[],"id":7})")});
    EXPECT_EQ(exchange.reply,
              Answer(400, "Bad Request",
                     R"({"error":{"code":-32600,"data":null,"message":"invalid request"},)"
                     R"("id":0,"jsonrpc":"2.0"})"));
    EXPECT_TRUE(exchange.closed);
    EXPECT_EQ(m_pService->pings, 0);
}

TEST_F(HttpServerTest, PreflightIsAnsweredAndNothingIsDispatched) {
    // The body is a valid ping with a correct length, so a server that treated OPTIONS like POST
    // would raise the ping count.
    const Exchange exchange = Send({"OPTIONS /rpc HTTP/1.1\r\nHost: " + m_qbaHost +
                                    "\r\nOrigin: http://localhost:8000\r\n"
                                    "Access-Control-Request-Method: POST\r\n"
                                    "Access-Control-Request-Headers: content-type\r\n"
                                    "Content-Length: " +
                                    QByteArray::number(kPing.size()) + "\r\n\r\n" + kPing});
    EXPECT_EQ(exchange.reply, QByteArray("HTTP/1.1 200 OK\r\n"
                                         "Access-Control-Allow-Origin: http://localhost:8000\r\n"
                                         "Access-Control-Allow-Methods: POST\r\n"
                                         "Access-Control-Allow-Headers: content-type\r\n"
                                         "Content-Type: text/plain\r\n"
                                         "Connection: keep-alive\r\n\r\n"));
    // The connection ends even though the reply says keep-alive.
    EXPECT_TRUE(exchange.closed);
    EXPECT_EQ(m_pService->pings, 0);
    // A preflight from a foreign page is refused.
    EXPECT_EQ(Send({"OPTIONS / HTTP/1.1\r\nHost: " + m_qbaHost +
                    "\r\nOrigin: http://evil.example\r\n\r\n"})
                  .reply,
              QByteArray("HTTP/1.1 403 Forbidden\r\n\r\n"));
}

TEST_F(HttpServerTest, JoinsARequestThatArrivesInPieces) {
    const QByteArray request = Post(kAdd);
    // Position of the line ending that finishes the last header; the body starts four bytes later.
    const int headEnd = request.indexOf("\r\n\r\n");
    // The cuts fall at awkward places. The first piece is "POST /rpc ", and the second ends
    // between the two line endings that close the head. The third holds the other line ending and
    // three body bytes, the fourth nine more, and the last one the rest.
    const Exchange exchange =
        Send({request.left(10), request.mid(10, headEnd - 8), request.mid(headEnd + 2, 5),
              request.mid(headEnd + 7, 9), request.mid(headEnd + 16)});
    EXPECT_EQ(exchange.reply, Answer(200, "OK", kAdded));
    EXPECT_TRUE(exchange.closed);
}

TEST_F(HttpServerTest, ServesOneRequestPerConnection) {
    // Two requests back to back on a keep-alive connection: the first is answered,
    // the connection closes, the second never reaches the service.
    const QByteArray request = Post(kPing, "Connection: keep-alive\r\n");
    // Both requests go out in a single write, so the second one is already there when the first is
    // answered.
    const Exchange exchange = Send({request + request});
    EXPECT_EQ(exchange.reply, Answer(200, "OK", kPinged));
    EXPECT_TRUE(exchange.closed);
    EXPECT_EQ(m_pService->pings, 1);
}

TEST_F(HttpServerTest, DropsIdleConnections) {
    struct Case {
        const char* label;
        QByteArray bytes;
    };
    // The first two never complete a request. The third is complete and gets called, but a
    // notification has no id and so no reply that would end the connection; the idle limit has to
    // end it.
    const Case kCases[] = {
        {"silent client", ""},
        {"half a head", "POST / HTTP/1.1\r\nHost: " + m_qbaHost + "\r\n"},
        {"notification, which has no answer",
         Post(R"({"jsonrpc":"2.0","method":"demo.service.ping"})")},
    };
    for (const Case& c : kCases) {
        QElapsedTimer clock;
        // The clock starts before the connection is made, so the measured time covers the whole
        // idle period.
        clock.start();
        const Exchange exchange = Send({c.bytes});
        EXPECT_TRUE(exchange.closed) << c.label;
        EXPECT_TRUE(exchange.reply.isEmpty()) << c.label;
        // The limit is 1000 ms; the 100 ms of slack allow for a timer that fires a little early,
        // while an immediate close still fails.
        EXPECT_GE(clock.elapsed(), 900) << c.label;
    }
    // The service is shared by all three cases, so this single ping is the notification: it was
    // carried out although nothing was sent back.
    EXPECT_EQ(m_pService->pings, 1);
}

TEST_F(HttpServerTest, SendsADelayedAnswer) {
    QTcpSocket client;
    QByteArray reply;
    QObject::connect(&client, &QIODevice::readyRead, [&] { reply += client.readAll(); });
    client.connectToHost(QHostAddress::LocalHost, m_server.serverPort());
    // Written without waiting for the connection; QTcpSocket keeps the bytes and sends them once
    // it is connected.
    client.write(Post(R"({"jsonrpc":"2.0","method":"demo.service.delayed","id":"d"})"));
    // A valid request in kept means that the call has reached the service and is still unanswered.
    ASSERT_TRUE(sxtest::WaitUntil([&] { return m_pService->kept.request().isValid(); }));
    // The answer is given from outside the call, and the server must still find the right
    // connection for it.
    m_pService->kept.respond(QVariant(5));
    ASSERT_TRUE(
        sxtest::WaitUntil([&] { return client.state() == QAbstractSocket::UnconnectedState; }));
    // The reply is compared only after the connection has ended, so it is complete. The id comes
    // back as the string "d".
    EXPECT_EQ(reply, Answer(200, "OK", R"({"id":"d","jsonrpc":"2.0","result":5})"));
}

TEST_F(HttpServerTest, SurvivesAClientThatLeavesDuringACall) {
    // The service waits in a nested event loop; the timers below run inside it: the
    // client leaves while the call is on the stack, then the call ends.
    auto* client = new QTcpSocket();
    // Lets the watcher act only once. It fires every 10 ms, and a second round would touch a
    // client already handed to deleteLater().
    bool left = false;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        // A cleared releaseWait shows that the service has entered the call, so the client does
        // not leave too early.
        if (!left && !m_pService->releaseWait) {
            client->abort();
            client->deleteLater();
            left = true;
            // The pause of 200 ms lets the server notice the lost connection while the call is
            // still waiting; only then may the call return.
            QTimer::singleShot(200, [&] { m_pService->releaseWait = true; });
        }
    });
    // Without this start value the watcher could take the call as begun on its first tick and
    // abort the client before the request was sent.
    m_pService->releaseWait = true;  // the service clears it when the call starts
    watcher.start(10);
    client->connectToHost(QHostAddress::LocalHost, m_server.serverPort());
    client->write(Post(R"({"jsonrpc":"2.0","method":"demo.service.waitForRelease","id":3})"));
    // Both conditions are needed: releaseWait is already true before the call, and left turns true
    // 200 ms before the call may end.
    ASSERT_TRUE(sxtest::WaitUntil([&] { return left && m_pService->releaseWait; }));
    watcher.stop();
    // A fresh client gets a normal answer, so the lost one did no harm to the server.
    EXPECT_EQ(Send({Post(kAdd)}).reply, Answer(200, "OK", kAdded));
}

// curl against the server: its own idea of HTTP, as a real caller would send it.
TEST_F(HttpServerTest, AnswersCurl) {
    const QString url = QStringLiteral("http://127.0.0.1:%1/rpc").arg(m_server.serverPort());
    // Curl reads this body from a file through "@", as 2 MiB are too long for one command-line
    // argument.
    const QString bigBody = sxtest::TestRoot() + "/big.json";
    ASSERT_TRUE(sxtest::WriteFile(bigBody, QByteArray(2 * 1024 * 1024, ' ') + kAdd));
    const QStringList json = {"-H", "Content-Type: application/json", "--data-binary",
                              QString::fromUtf8(kAdd)};
    struct Case {
        const char* label;
        QStringList arguments;
        const char* statusLine;
        QByteArray body;
    };
    // A Host given with -H replaces curl's own. The method with a space in it produces a request
    // line of four parts, which is malformed. The preflight sends no body and no Content-Length
    // and is answered all the same.
    const Case kCases[] = {
        {"valid call", json, "HTTP/1.1 200 OK", kAdded},
        {"preflight",
         {"-X", "OPTIONS", "-H", "Origin: http://localhost:8000", "-H",
          "Access-Control-Request-Method: POST"},
         "HTTP/1.1 200 OK",
         ""},
        {"bad host", json + QStringList{"-H", "Host: evil.example"}, "HTTP/1.1 400 Bad Request",
         ""},
        {"foreign origin", json + QStringList{"-H", "Origin: https://evil.example"},
         "HTTP/1.1 403 Forbidden", ""},
        {"wrong media type",
         {"-H", "Content-Type: text/plain", "--data-binary", QString::fromUtf8(kAdd)},
         "HTTP/1.1 400 invalid content or accept type: */*",
         ""},
        {"oversized",
         {"-H", "Content-Type: application/json", "--data-binary", "@" + bigBody},
         "HTTP/1.1 413 Payload Too Large",
         ""},
        {"malformed", {"-X", "BAD METHOD"}, "HTTP/1.1 400 Bad Request", ""},
    };
    for (const Case& c : kCases) {
        QProcess curl;
        curl.start("curl", QStringList{"-s", "-i", "--max-time", "10", url} + c.arguments);
        ASSERT_TRUE(curl.waitForStarted(kWaitMs)) << c.label;
        // The wait exceeds curl's own limit of 10 seconds, so a hanging request shows up as a curl
        // exit code in the checks below.
        ASSERT_TRUE(sxtest::WaitUntil([&] { return curl.state() == QProcess::NotRunning; }, 15000))
            << c.label;
        const QByteArray output = curl.readAllStandardOutput();
        // Curl also exits with 0 for the 4xx replies, since -f is not given; another code means
        // that the exchange itself broke.
        EXPECT_EQ(curl.exitCode(), 0) << c.label << output.constData();
        // Only the status line is compared in full, so the table need not list the headers of each
        // reply.
        EXPECT_EQ(output.left(output.indexOf("\r\n")), QByteArray(c.statusLine)) << c.label;
        // For an empty body this demands that the output ends with the blank line, so a refusal
        // that carried any text after it would fail.
        EXPECT_TRUE(output.endsWith("\r\n\r\n" + c.body)) << c.label << output.constData();
    }
}

}  // namespace
