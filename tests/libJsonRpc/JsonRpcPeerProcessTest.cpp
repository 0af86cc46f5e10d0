// Two processes talk JSON-RPC over a local socket: the test program starts itself
// again as a peer that answers, fails, stays silent, calls back, and writes frames
// in bursts, in pieces and behind garbage.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcessEnvironment>
#include <memory>

#include "ChildProcess.h"
#include "QJsonRpcSocket.h"
#include "QtPrinters.h"
#include "TestEnvironment.h"

namespace {

using sxtest::WaitUntil;

// The fixture passes the socket path to its child process in this variable, and Serve reads it
// there. When it is unset or empty, the program was started as an ordinary test run and Serve
// skips itself.
const char kPeerSocketVariable[] = "SXTEST_JSONRPC_PEER_SOCKET";

// The compact form has no line breaks or padding, so several results can be joined into one byte
// string with nothing between the documents.
QByteArray Compact(const QJsonRpcMessage& message) {
    return QJsonDocument(message.toObject()).toJson(QJsonDocument::Compact);
}

// The peer's side: one connection, answered until the client leaves.
class CPeer {
public:
    explicit CPeer(QLocalSocket* connection) : m_connection(connection), m_socket(connection) {
        QObject::connect(&m_socket, &QJsonRpcAbstractSocket::messageReceived,
                         [this](const QJsonRpcMessage& message) { handle(message); });
    }

private:
    // Parse errors are tested first because they carry no method to dispatch on. Notes are counted
    // before the request check since they arrive as notifications. Whatever matches no branch,
    // such as a plain response, is ignored.
    void handle(const QJsonRpcMessage& message) {
        const QString method = message.method();
        if (message.type() == QJsonRpcMessage::Error &&
            message.errorCode() == QJsonRpc::ParseError) {
            ++m_parseErrors;
        } else if (method == "peer.note") {
            ++m_notes;
        } else if (message.type() == QJsonRpcMessage::Request) {
            answer(message);
        }
    }

    void answer(const QJsonRpcMessage& request) {
        const QString method = request.method();
        if (method == "peer.echo") {
            m_socket.notify(request.createResponse(request.params()));
        } else if (method == "peer.fail") {
            m_socket.notify(request.createErrorResponse(QJsonRpc::MethodNotFound,
                                                        "invalid method called", QJsonValue()));
        } else if (method == "peer.counts") {
            m_socket.notify(request.createResponse(QJsonArray{m_notes, m_parseErrors}));
        } else if (method == "peer.callBack") {
            // This call blocks inside the handling of the client's own call, so the client has to
            // serve client.add while it still waits for peer.callBack. With 2 and 3 it returns 5,
            // which is passed on as the result.
            const QJsonRpcMessage sum =
                m_socket.invokeRemoteMethodBlocking("client.add", 5000, 2, 3);
            m_socket.notify(request.createResponse(sum.result()));
        } else if (method == "peer.burst") {
            // Three documents leave in one write, so the reader has to cut them apart. The ticks
            // stand ahead of the answer that ends the client's wait.
            writeRaw(Compact(QJsonRpcMessage::createNotification("client.tick", 1)) +
                     Compact(QJsonRpcMessage::createNotification("client.tick", 2)) +
                     Compact(request.createResponse("burst")));
        } else if (method == "peer.pieces") {
            // The closing braces sit inside a string, so a reader that counted them as structure
            // would cut the document too early. The 3000 braces and the envelope around them go
            // out in five pieces, starting at 0, 700, 1400, 2100 and 2800, the last one shorter.
            const QByteArray whole = Compact(request.createResponse(QString(3000, QChar('}'))));
            for (int pos = 0; pos < whole.size(); pos += 700) {
                writeRaw(whole.mid(pos, 700));
            }
        } else if (method == "peer.garbage") {
            // The noise and the document with no value for its id are two separate bad frames, and
            // each brings back one parse error. The braces of the bad document balance, so the
            // valid answer behind it can still be found.
            writeRaw("\n\x7f noise " + QByteArray(R"({"jsonrpc":"2.0","id":,})") +
                     Compact(request.createResponse("after garbage")));
        }  // "peer.silent" and anything else: no answer
    }

    void writeRaw(const QByteArray& bytes) {
        m_connection->write(bytes);
        // Flushing after each write keeps the pieces from piling up in the socket's buffer and
        // leaving as one block.
        m_connection->waitForBytesWritten(5000);
    }

    // Not owned: the connection belongs to the QLocalServer in Serve, which is declared before the
    // peer and so outlives it.
    QLocalSocket* m_connection;
    QJsonRpcSocket m_socket;
    int m_notes = 0;
    int m_parseErrors = 0;
};

// Run as the child of ExchangesMessagesWithAnotherProcess only.
TEST(JsonRpcPeerProcess, Serve) {
    const QString path = qEnvironmentVariable(kPeerSocketVariable);
    if (path.isEmpty()) {
        GTEST_SKIP() << "runs as a child process only";
    }
    QLocalServer server;
    ASSERT_TRUE(server.listen(path)) << server.errorString().toStdString();
    ASSERT_TRUE(WaitUntil([&] { return server.hasPendingConnections(); }, 20000));
    QLocalSocket* connection = server.nextPendingConnection();
    CPeer peer(connection);
    // The peer does its work from signals while this wait processes events. It ends when the
    // client disconnects, and fails after 30 seconds.
    EXPECT_TRUE(
        WaitUntil([&] { return connection->state() != QLocalSocket::ConnectedState; }, 30000));
}

class JsonRpcPeerProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString path = sxtest::MakeTempDir("peer") + "/peer.sock";
        QProcessEnvironment env;
        env.insert(kPeerSocketVariable, path);
        m_child = sxtest::StartSelf("JsonRpcPeerProcess.Serve", env);
        // The child needs time to start listening, so each round tries a new connection, for up to
        // 20 seconds in all.
        ASSERT_TRUE(WaitUntil(
            [&] {
                m_connection.connectToServer(path);
                return m_connection.waitForConnected(100);
            },
            20000));
        m_socket = std::make_unique<QJsonRpcSocket>(&m_connection);
        QObject::connect(m_socket.get(), &QJsonRpcAbstractSocket::messageReceived,
                         [this](const QJsonRpcMessage& message) { handle(message); });
    }

    void TearDown() override {
        // The JSON-RPC socket goes first because it uses the connection. Disconnecting must come
        // before the wait for the child, since that is what ends Serve; otherwise the child would
        // hold on for up to 30 seconds, longer than the 20 allowed here.
        m_socket.reset();
        m_connection.disconnectFromServer();
        EXPECT_TRUE(sxtest::FinishedWell(*m_child, 20000));
    }

    // Runs while a blocking call of the test is still waiting, which is how the peer's callback
    // gets its answer.
    void handle(const QJsonRpcMessage& message) {
        if (message.method() == "client.tick") {
            m_ticks.append(message.params().toArray().at(0).toInt());
        } else if (message.method() == "client.add") {
            const QJsonArray params = message.params().toArray();
            m_socket->notify(message.createResponse(params.at(0).toInt() + params.at(1).toInt()));
        }
    }

    std::unique_ptr<QProcess> m_child;
    QLocalSocket m_connection;
    std::unique_ptr<QJsonRpcSocket> m_socket;
    QList<int> m_ticks;
};

// One call and its expected outcome; an error answer has no result, so its row expects Undefined.
struct CallCase {
    const char* method;
    int type;
    QJsonValue result;
};

TEST_F(JsonRpcPeerProcessTest, ExchangesMessagesWithAnotherProcess) {
    const CallCase kCases[] = {
        {"peer.echo", QJsonRpcMessage::Response, QJsonArray{"x", 4}},
        {"peer.callBack", QJsonRpcMessage::Response, 5},  // the peer calls us while we wait
        {"peer.burst", QJsonRpcMessage::Response, "burst"},
        {"peer.pieces", QJsonRpcMessage::Response, QString(3000, QChar('}'))},
        {"peer.garbage", QJsonRpcMessage::Response, "after garbage"},
        {"peer.fail", QJsonRpcMessage::Error, QJsonValue(QJsonValue::Undefined)},
    };
    // Every method gets the same arguments, though only peer.echo returns them. The cases share
    // one connection and one peer, so its counters add up over the loop.
    for (const auto& c : kCases) {
        const QJsonRpcMessage answer =
            m_socket->invokeRemoteMethodBlocking(c.method, 10000, "x", 4);
        EXPECT_EQ(answer.type(), c.type) << c.method;
        EXPECT_EQ(answer.result(), c.result) << c.method;
    }
    EXPECT_EQ(m_ticks, (QList<int>{1, 2}));

    const QJsonRpcMessage error = m_socket->invokeRemoteMethodBlocking("peer.fail", 10000);
    EXPECT_EQ(error.errorCode(), QJsonRpc::MethodNotFound);
    EXPECT_EQ(error.errorMessage(), "invalid method called");

    // Notifications arrive and are not answered; our answers to the garbage and to
    // the malformed document behind it reached the peer as parse errors.
    m_socket->notify(QJsonRpcMessage::createNotification("peer.note"));
    m_socket->notify(QJsonRpcMessage::createNotification("peer.note"));
    // The request follows both notes on the same stream, so the peer has counted them before it
    // answers and no extra wait is needed. The result lists notes first, then parse errors.
    const QJsonRpcMessage counts = m_socket->invokeRemoteMethodBlocking("peer.counts", 10000);
    EXPECT_EQ(counts.result(), QJsonValue(QJsonArray{2, 2}));
}

TEST_F(JsonRpcPeerProcessTest, BlockingCallToASilentPeerTimesOut) {
    // The peer sends nothing for this method, so the error comes from the caller's own 200 ms
    // limit.
    const QJsonRpcMessage answer = m_socket->invokeRemoteMethodBlocking("peer.silent", 200);
    EXPECT_EQ(answer.errorCode(), QJsonRpc::TimeoutError);
    // The connection still works afterwards.
    EXPECT_EQ(m_socket->invokeRemoteMethodBlocking("peer.echo", 10000, 1).result(),
              QJsonValue(QJsonArray{1}));
}

}  // namespace
