// The local-socket server with real sockets in one process: calls and answers over
// the wire, delayed answers, notifications, broadcasts, split and back-to-back
// frames, the freeing of clients that leave, the budget of unfinished documents all
// clients share, user-only sockets, a second server of the same name, stale and
// foreign files on the path, and peers of another user.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <memory>

#include "DemoService.h"
#include "ForkedChild.h"
#include "FrameBudget.h"
#include "JsonStreamSplitter.h"
#include "OtherUserFolder.h"
#include "QJsonRpcLocalServer.h"
#include "QJsonRpcServiceReply.h"
#include "QJsonRpcSocket.h"
#include "QtPrinters.h"
#include "StdoutCapture.h"
#include "TestEnvironment.h"
#include "UnfinishedFrameFlood.h"
#include "core/AppPath.h"

namespace {

using sxtest::CDemoService;
using sxtest::WaitUntil;

// Waits for pred while also running deferred deletions, which the test's plain
// event processing does not do.
bool WaitWithDeletes(const std::function<bool()>& pred, int timeoutMs = 5000) {
    return WaitUntil(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return pred();
        },
        timeoutMs);
}

// A connected client: a local socket and the JSON-RPC socket on it, recording
// every message it receives.
struct Client {
    explicit Client(const QString& path) {
        local.connectToServer(path);
        connected = local.waitForConnected(5000);
        QObject::connect(&rpc, &QJsonRpcSocket::messageReceived,
                         [this](const QJsonRpcMessage& message) { received.append(message); });
    }

    QJsonRpcMessage Call(const QString& method, const QJsonValue& params = QJsonValue()) {
        QJsonRpcMessage request =
            params.isObject()  ? QJsonRpcMessage::createRequest(method, params.toObject())
            : params.isArray() ? QJsonRpcMessage::createRequest(method, params.toArray())
                               : QJsonRpcMessage::createRequest(method, QJsonArray());
        return rpc.sendMessageBlocking(request, 5000);
    }

    QLocalSocket local;
    QJsonRpcSocket rpc{&local};
    QList<QJsonRpcMessage> received;
    bool connected = false;
};

class LocalServer : public ::testing::Test {
protected:
    void SetUp() override {
        m_path = GetRpcPath("demo");
        ASSERT_TRUE(m_server.addService(&m_service));
        ASSERT_TRUE(m_server.listenUserOnly(m_path));
    }

    int RpcSocketsAlive() { return m_server.findChildren<QJsonRpcSocket*>().size(); }

    QString m_path;
    QJsonRpcLocalServer m_server;  // before the service: it deletes parentless services
    CDemoService m_service;
};

TEST_F(LocalServer, AnswersCallsOverTheWire) {
    Client client(m_path);
    ASSERT_TRUE(client.connected);
    EXPECT_EQ(client.Call("demo.service.add", QJsonArray{2, 3}).result(), QJsonValue(5));
    EXPECT_EQ(client.Call("demo.service.join", QJsonObject{{"n", 4}, {"s", "x"}}).result(),
              QJsonValue("4:x"));
    const QJsonRpcMessage error = client.Call("demo.service.add", QJsonArray{"1", 2});
    EXPECT_EQ(error.errorCode(), -32602);
    EXPECT_EQ(error.errorMessage(), QString("invalid parameters"));
    EXPECT_EQ(client.Call("other.add").errorMessage(), QString("service 'other' not found"));
}

TEST_F(LocalServer, DelayedAnswerAndNotificationsOverTheWire) {
    Client client(m_path);
    ASSERT_TRUE(client.connected);
    const QJsonRpcMessage request = QJsonRpcMessage::createRequest("demo.service.delayed");
    std::unique_ptr<QJsonRpcServiceReply> reply(client.rpc.sendMessage(request));
    ASSERT_TRUE(WaitUntil([&] { return m_service.kept.isValid(); }));

    client.rpc.notify(QJsonRpcMessage::createNotification("demo.service.ping"));
    client.rpc.notify(QJsonRpcMessage::createNotification("demo.service.nosuch"));
    EXPECT_EQ(client.Call("demo.service.answerKept", QJsonArray{9}).result(), QJsonValue(true));
    ASSERT_TRUE(WaitUntil([&] { return reply->response().isValid(); }));
    EXPECT_EQ(reply->response().id(), request.id());
    EXPECT_EQ(reply->response().result(), QJsonValue(9));
    EXPECT_EQ(m_service.pings, 1);
    EXPECT_EQ(client.received.size(), 2);  // the two answers; notifications get none
}

TEST_F(LocalServer, ResultSignalReachesRequestersOnce) {
    Client client(m_path);
    ASSERT_TRUE(client.connected);
    ASSERT_EQ(client.Call("demo.service.add", QJsonArray{1, 1}).result(), QJsonValue(2));
    const QJsonRpcMessage pushed = QJsonRpcMessage::createNotification("demo.pushed");
    emit m_service.result(pushed);
    emit m_service.result(pushed);  // delivered once: the first delivery drops the link
    ASSERT_TRUE(WaitUntil([&] { return client.received.size() == 2; }));
    EXPECT_EQ(client.received.last().method(), QString("demo.pushed"));
    EXPECT_EQ(client.Call("demo.service.add", QJsonArray{2, 2}).result(), QJsonValue(4));
    EXPECT_EQ(client.received.size(), 3);
}

// Twenty clients each hold a document as large as one connection may hold, never
// finished: together they stay within the budget all connections share (those that
// would pass it lose their connection, with a log line), a well-behaved client is
// still answered, and the budget is given back when they leave.
TEST_F(LocalServer, UnfinishedDocumentsOfManyClientsStayWithinTheSharedBudget) {
    const int kEach = CJsonStreamSplitter::kMaxFrameBytes - 1024;
    const CFrameBudget& budget = m_server.frameBudget();
    sxtest::StdoutCapture log;
    {
        sxtest::CUnfinishedFrameFlood flood(m_path, 20, kEach);
        ASSERT_TRUE(WaitUntil([&] { return flood.Done(); }, 120000));
        Client good(m_path);
        ASSERT_TRUE(good.connected);
        EXPECT_EQ(good.Call("demo.service.add", QJsonArray{2, 3}).result(), QJsonValue(5));
        EXPECT_GT(budget.peak(), kEach / 2);  // the flood did reach the server
        EXPECT_LE(budget.peak(), CFrameBudget::kMaxBufferedBytes);
        EXPECT_GT(flood.Refused(), 0);
    }
    EXPECT_TRUE(WaitWithDeletes([&] { return budget.used() == 0; }));
    EXPECT_FALSE(log.LinesContaining("that all connections of this server may hold").isEmpty());
}

TEST_F(LocalServer, BroadcastReachesEveryClient) {
    Client first(m_path);
    Client second(m_path);
    ASSERT_TRUE(WaitUntil([&] { return m_server.connectedClientCount() == 2; }));
    EXPECT_EQ(first.Call("demo.service.broadcast", QJsonArray{"hi"}).type(),
              QJsonRpcMessage::Response);
    for (Client* client : {&first, &second}) {
        ASSERT_TRUE(WaitUntil([&] {
            return std::any_of(client->received.begin(), client->received.end(),
                               [](const QJsonRpcMessage& m) { return m.method() == "demo.event"; });
        }));
    }
    const auto isEvent = [](const QJsonRpcMessage& m) { return m.method() == "demo.event"; };
    const QJsonRpcMessage event =
        *std::find_if(second.received.begin(), second.received.end(), isEvent);
    EXPECT_EQ(event.type(), QJsonRpcMessage::Notification);
    EXPECT_EQ(event.params(), QJsonValue(QJsonArray{"hi"}));
}

TEST_F(LocalServer, HandlesBackToBackAndSplitFrames) {
    Client client(m_path);
    ASSERT_TRUE(client.connected);
    const QByteArray first =
        R"({"jsonrpc":"2.0","id":101,"method":"demo.service.add","params":[1,2]})";
    const QByteArray second =
        R"({"jsonrpc":"2.0","id":102,"method":"demo.service.pick","params":["}"]})";
    client.local.write(first + second);
    client.local.write(R"({"jsonrpc":"2.0","id":103,"met)");
    client.local.flush();
    ASSERT_TRUE(WaitUntil([&] { return client.received.size() == 2; }));
    client.local.write(R"(hod":"demo.service.add","params":[5,5]})");
    ASSERT_TRUE(WaitUntil([&] { return client.received.size() == 3; }));
    EXPECT_EQ(client.received.at(0).id(), 101);
    EXPECT_EQ(client.received.at(0).result(), QJsonValue(3));
    EXPECT_EQ(client.received.at(1).result(), QJsonValue("string:}"));
    EXPECT_EQ(client.received.at(2).result(), QJsonValue(10));
}

TEST_F(LocalServer, FreesTheSocketsOfClientsThatLeave) {
    {
        Client silent(m_path);  // connects and leaves without a word
        Client caller(m_path);
        ASSERT_TRUE(WaitUntil([&] { return m_server.connectedClientCount() == 2; }));
        EXPECT_EQ(caller.Call("demo.service.add", QJsonArray{1, 1}).result(), QJsonValue(2));
        EXPECT_EQ(RpcSocketsAlive(), 2);
    }
    EXPECT_TRUE(WaitWithDeletes([&] {
        return m_server.connectedClientCount() == 0 && RpcSocketsAlive() == 0 &&
               m_server.findChildren<QLocalSocket*>().isEmpty();
    }));
}

TEST_F(LocalServer, ClientLeavingDuringACallIsFreedAfterIt) {
    auto client = std::make_unique<Client>(m_path);
    std::unique_ptr<QJsonRpcServiceReply> reply(
        client->rpc.sendMessage(QJsonRpcMessage::createRequest("demo.service.waitForRelease")));
    // The slot waits in a nested event loop; these steps run inside it.
    int aliveDuringCall = -1;
    QTimer step;
    QObject::connect(&step, &QTimer::timeout, [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (m_service.waits == 1 && client) {
            reply.reset();
            client.reset();  // the client leaves while its call runs
        } else if (!client && m_server.connectedClientCount() == 0) {
            aliveDuringCall = RpcSocketsAlive();
            m_service.releaseWait = true;
            step.stop();
        }
    });
    step.start(5);
    EXPECT_TRUE(WaitWithDeletes([&] { return aliveDuringCall >= 0 && RpcSocketsAlive() == 0; }));
    EXPECT_EQ(aliveDuringCall, 1);  // kept for the running call, freed after it
}

TEST_F(LocalServer, SocketIsForItsUserOnly) {
    struct stat info {};
    ASSERT_EQ(lstat(QFile::encodeName(m_path).constData(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 077, 0u);
    ASSERT_EQ(stat(QFile::encodeName(QFileInfo(m_path).path()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(LocalServer, SecondServerOfTheSameNameLeavesTheLiveOneAlone) {
    struct stat before {};
    ASSERT_EQ(lstat(QFile::encodeName(m_path).constData(), &before), 0);
    QJsonRpcLocalServer second;
    EXPECT_FALSE(second.listenUserOnly(m_path));
    EXPECT_FALSE(second.isListening());
    struct stat after {};
    ASSERT_EQ(lstat(QFile::encodeName(m_path).constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);

    Client client(m_path);
    EXPECT_EQ(client.Call("demo.service.add", QJsonArray{1, 2}).result(), QJsonValue(3));
    EXPECT_EQ(second.connectedClientCount(), 0);
}

// Binds a Unix socket at path and closes it without listening: what a server that
// died leaves behind.
bool MakeStaleSocket(const QString& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    qstrncpy(address.sun_path, name.constData(), sizeof(address.sun_path));
    const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    close(fd);
    return bound;
}

TEST(LocalServerPath, ReplacesAStaleSocketFile) {
    const QString path = GetRpcPath("stale");
    ASSERT_TRUE(MakeStaleSocket(path));
    QJsonRpcLocalServer server;
    auto* service = new CDemoService;  // parentless: the server deletes it
    ASSERT_TRUE(server.addService(service));
    ASSERT_TRUE(server.listenUserOnly(path));
    Client client(path);
    EXPECT_EQ(client.Call("demo.service.add", QJsonArray{4, 4}).result(), QJsonValue(8));
}

TEST(LocalServerPath, LeavesAFileThatIsNoSocket) {
    const QString path = GetRpcPath("notasocket");
    ASSERT_TRUE(sxtest::WriteFile(path, "keep me"));
    QJsonRpcLocalServer server;
    EXPECT_FALSE(server.listenUserOnly(path));
    EXPECT_EQ(sxtest::ReadFile(path), QByteArray("keep me"));
}

class CAcceptingServer : public QJsonRpcLocalServer {
public:
    using QJsonRpcLocalServer::incomingConnection;
};

// Accepts one connection on a non-blocking listener while child runs; gives up
// as soon as the child ended (it could not connect) or after timeoutMs.
int AcceptWhileChildRuns(int listener, sxtest::CForkedChild& child, int timeoutMs = 30000) {
    int accepted = -1;
    sxtest::WaitUntil(
        [&] {
            accepted = accept(listener, nullptr, nullptr);
            return accepted >= 0 || child.HasEnded();
        },
        timeoutMs);
    return accepted;
}

// A connection whose peer runs as another user: a child process drops to "nobody"
// and connects to a listening socket in a folder it may pass through; the accepted
// descriptor is handed to the server as its own listener would.
TEST(LocalServerPeer, RefusesAPeerOfAnotherUser) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to run a peer as another user";
    }
    const sxtest::COtherUserFolder folder;
    ASSERT_FALSE(folder.Path().isEmpty());
    const QByteArray path = QFile::encodeName(folder.Path() + "/s");
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    qstrncpy(address.sun_path, path.constData(), sizeof(address.sun_path));
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    chmod(path.constData(), 0777);
    ASSERT_EQ(listen(listener, 1), 0);

    // Exits 0 when the server closed on it, 2 when it could not connect.
    sxtest::CForkedChild child([&address] {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        if (setgid(65534) != 0 || setuid(65534) != 0 ||
            connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
            return 2;
        }
        char byte = 0;
        return read(fd, &byte, 1) == 0 ? 0 : 3;
    });
    ASSERT_GT(child.Pid(), 0);
    const int accepted = AcceptWhileChildRuns(listener, child);
    close(listener);
    ASSERT_GE(accepted, 0) << "the child ended with " << child.ExitCode() << " before connecting";
    CAcceptingServer server;
    int connections = 0;
    QObject::connect(&server, &QJsonRpcLocalServer::clientConnected, [&] { ++connections; });
    server.incomingConnection(static_cast<quintptr>(accepted));
    ASSERT_TRUE(child.WaitEnded()) << "the server kept the connection open";
    EXPECT_EQ(child.ExitCode(), 0);
    EXPECT_EQ(connections, 0);
    EXPECT_EQ(server.connectedClientCount(), 0);
}

}  // namespace
