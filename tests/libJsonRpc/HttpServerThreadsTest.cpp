// The JSON-RPC HTTP server with its connections on I/O threads and its services on
// the server's thread: many clients at once each get their own answer whatever the
// order the answers come in (from the service's thread or from another thread); a
// client that leaves in the middle of its request leaves nothing behind; deleting
// the server with connections open on its I/O threads ends promptly.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>
#include <QThread>
#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

#include "QJsonRpcService.h"
#include "QJsonRpcSocket.h"
#include "TestEnvironment.h"
#include "http/HttpAnswerDevice.h"
#include "http/QJsonRpcHttpServer.h"

namespace {

constexpr int kWaitMs = 15000;
// More clients than I/O threads: several connections share each thread.
constexpr int kClients = 12;

// Keeps every request for a delayed answer and notes the thread each call ran on.
class CHoldingService : public QJsonRpcService {
    Q_OBJECT
    Q_CLASSINFO("serviceName", "hold")
public:
    using QJsonRpcService::QJsonRpcService;

    std::vector<QJsonRpcServiceRequest> held;
    bool allOnOwnThread = true;

public Q_SLOTS:
    void echo(int value) {
        Q_UNUSED(value)
        allOnOwnThread = allOnOwnThread && QThread::currentThread() == thread();
        beginDelayedResponse();
        held.push_back(currentRequest());
    }
};

// A client holding one raw connection and what the server sent on it.
struct Client {
    QTcpSocket socket;
    QByteArray reply;
};

class HttpServerThreadsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_pServer = std::make_unique<QJsonRpcHttpServer>();
        m_pService = new CHoldingService(m_pServer.get());
        ASSERT_TRUE(m_pServer->addService(m_pService));
        ASSERT_TRUE(m_pServer->listen(QHostAddress::LocalHost, 0));
    }

    QByteArray Post(const QByteArray& body) const {
        return "POST /rpc HTTP/1.1\r\nHost: 127.0.0.1:" +
               QByteArray::number(m_pServer->serverPort()) +
               "\r\nContent-Type: application/json\r\nAccept: */*\r\nContent-Length: " +
               QByteArray::number(body.size()) + "\r\n\r\n" + body;
    }

    static QByteArray Echo(int value) {
        return R"({"jsonrpc":"2.0","method":"hold.echo","params":[)" + QByteArray::number(value) +
               R"(],"id":)" + QByteArray::number(value) + "}";
    }

    std::unique_ptr<Client> Connect(const QByteArray& bytes) {
        auto client = std::make_unique<Client>();
        Client* raw = client.get();
        QObject::connect(&raw->socket, &QIODevice::readyRead,
                         [raw] { raw->reply += raw->socket.readAll(); });
        raw->socket.connectToHost(QHostAddress::LocalHost, m_pServer->serverPort());
        raw->socket.write(bytes);
        return client;
    }

    // Connections the server still keeps: answer devices and JSON-RPC endpoints.
    int KeptConnectionObjects() const {
        return m_pServer->findChildren<CHttpAnswerDevice*>().size() +
               m_pServer->findChildren<QJsonRpcSocket*>().size();
    }

    std::unique_ptr<QJsonRpcHttpServer> m_pServer;
    CHoldingService* m_pService = nullptr;
};

TEST_F(HttpServerThreadsTest, ConcurrentClientsGetTheirOwnAnswersInAnyOrder) {
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.push_back(Connect(Post(Echo(i))));
    }
    ASSERT_TRUE(sxtest::WaitUntil([&] { return m_pService->held.size() == kClients; }, kWaitMs));
    EXPECT_TRUE(m_pService->allOnOwnThread);

    // Answers in reverse order of arrival: the even ones from the service's thread,
    // the odd ones from a worker thread, as a search that ends elsewhere would.
    std::vector<QJsonRpcServiceRequest> held = m_pService->held;
    std::reverse(held.begin(), held.end());
    std::vector<QJsonRpcServiceRequest> fromWorker;
    for (QJsonRpcServiceRequest& request : held) {
        const int value = request.request().params().toArray().at(0).toInt();
        if (value % 2 == 0) {
            EXPECT_TRUE(request.respond(QVariant(value * 100)));
        } else {
            fromWorker.push_back(request);
        }
    }
    std::thread worker([&] {
        for (QJsonRpcServiceRequest& request : fromWorker) {
            const int value = request.request().params().toArray().at(0).toInt();
            request.respond(QVariant(value * 100));
        }
    });
    worker.join();

    for (int i = 0; i < kClients; ++i) {
        Client& client = *clients[i];
        ASSERT_TRUE(sxtest::WaitUntil(
            [&] { return client.socket.state() == QAbstractSocket::UnconnectedState; }, kWaitMs))
            << i;
        const QByteArray json = R"({"id":)" + QByteArray::number(i) +
                                R"(,"jsonrpc":"2.0","result":)" + QByteArray::number(i * 100) + "}";
        EXPECT_TRUE(client.reply.startsWith("HTTP/1.1 200 OK\r\n")) << i;
        EXPECT_TRUE(client.reply.endsWith("\r\n\r\n" + json)) << i << client.reply.constData();
    }
    EXPECT_TRUE(sxtest::WaitUntil([&] { return KeptConnectionObjects() == 0; }, kWaitMs));
}

TEST_F(HttpServerThreadsTest, AClientThatLeavesMidRequestLeavesNothingBehind) {
    const QByteArray whole = Post(Echo(1));
    struct Case {
        const char* label;
        QByteArray sent;
        bool reachesService;
    };
    const Case kCases[] = {
        {"left in the middle of the head", whole.left(20), false},
        {"left in the middle of the body", whole.left(whole.size() - 3), false},
        {"left while its call waits for its answer", whole, true},
    };
    for (const Case& c : kCases) {
        m_pService->held.clear();
        std::unique_ptr<Client> client = Connect(c.sent);
        ASSERT_TRUE(sxtest::WaitUntil([&] { return client->socket.bytesToWrite() == 0; }, kWaitMs))
            << c.label;
        if (c.reachesService) {
            ASSERT_TRUE(sxtest::WaitUntil([&] { return m_pService->held.size() == 1; }, kWaitMs));
        } else {
            ASSERT_TRUE(sxtest::WaitUntil([&] { return KeptConnectionObjects() == 2; }, kWaitMs))
                << c.label;
        }
        client->socket.abort();
        EXPECT_TRUE(sxtest::WaitUntil([&] { return KeptConnectionObjects() == 0; }, kWaitMs))
            << c.label;
        if (c.reachesService) {
            // Nobody is left to answer: the late answer goes nowhere.
            EXPECT_FALSE(m_pService->held.front().respond(QVariant(1))) << c.label;
        }
    }
}

TEST_F(HttpServerThreadsTest, DeletingTheServerWithOpenConnectionsEndsThemPromptly) {
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < kClients; ++i) {
        // Half wait for an answer, half are still sending their request.
        const QByteArray request = Post(Echo(i));
        clients.push_back(Connect(i % 2 == 0 ? request : request.left(30)));
    }
    ASSERT_TRUE(
        sxtest::WaitUntil([&] { return m_pService->held.size() == kClients / 2; }, kWaitMs));
    ASSERT_TRUE(
        sxtest::WaitUntil([&] { return KeptConnectionObjects() == 2 * kClients; }, kWaitMs));
    std::vector<QJsonRpcServiceRequest> held = m_pService->held;

    QElapsedTimer clock;
    clock.start();
    m_pServer.reset();
    EXPECT_LT(clock.elapsed(), 5000);
    for (std::unique_ptr<Client>& client : clients) {
        EXPECT_TRUE(sxtest::WaitUntil(
            [&] { return client->socket.state() == QAbstractSocket::UnconnectedState; }, kWaitMs));
    }
    // An answer that comes after the server is gone is dropped, nothing crashes.
    for (QJsonRpcServiceRequest& request : held) {
        EXPECT_FALSE(request.respond(QVariant(0)));
    }
}

}  // namespace

#include "HttpServerThreadsTest.moc"
