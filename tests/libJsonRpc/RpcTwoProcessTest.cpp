// Two real processes talk over a local socket: this test program serves the demo
// service and starts itself again as the client (RpcTwoProcess.Client), which makes
// calls with positional and named parameters, meets overloads and errors, receives a
// delayed answer and a broadcast, sees a blocking call time out, and checks that a
// server it starts on the same name does not take the socket.
#include <gtest/gtest.h>

#include <QLocalSocket>
#include <QProcess>
#include <memory>

#include "ChildProcess.h"
#include "DemoService.h"
#include "QJsonRpcLocalServer.h"
#include "QJsonRpcServiceReply.h"
#include "QJsonRpcSocket.h"
#include "QtPrinters.h"
#include "TestEnvironment.h"
#include "core/AppPath.h"

namespace {

// The parent's socket path, given to the child.
constexpr char kSocketEnv[] = "SX_TEST_RPC_DEMO_SOCKET";

TEST(RpcTwoProcess, ServesAClientInAnotherProcess) {
    QJsonRpcLocalServer server;
    sxtest::CDemoService service;
    ASSERT_TRUE(server.addService(&service));
    const QString path = GetRpcPath("demo");
    ASSERT_TRUE(server.listenUserOnly(path));

    QProcessEnvironment env;
    env.insert(kSocketEnv, path);
    const std::unique_ptr<QProcess> child = sxtest::StartSelf("RpcTwoProcess.Client", env);
    // Serve while the child runs (it needs our event loop).
    ASSERT_TRUE(sxtest::WaitUntil([&] { return child->state() == QProcess::NotRunning; }, 60000));
    EXPECT_EQ(child->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child->exitCode(), 0);
    EXPECT_EQ(service.pings, 1);
}

QJsonRpcMessage Call(QJsonRpcSocket& rpc, const QString& method, const QJsonValue& params,
                     int msecs = 10000) {
    const QJsonRpcMessage request = params.isObject()
                                        ? QJsonRpcMessage::createRequest(method, params.toObject())
                                        : QJsonRpcMessage::createRequest(method, params.toArray());
    return rpc.sendMessageBlocking(request, msecs);
}

struct CallCase {
    const char* method;
    QJsonValue params;
    QJsonValue result;  // when code is 0
    int code;
    const char* message;
};

// The child's side; skipped when CTest runs it on its own.
TEST(RpcTwoProcess, Client) {
    const QString path = qEnvironmentVariable(kSocketEnv);
    if (path.isEmpty()) {
        GTEST_SKIP() << "runs as the child of ServesAClientInAnotherProcess";
    }
    QLocalSocket local;
    local.connectToServer(path);
    ASSERT_TRUE(local.waitForConnected(5000));
    QJsonRpcSocket rpc(&local);
    QList<QJsonRpcMessage> received;
    QObject::connect(&rpc, &QJsonRpcSocket::messageReceived,
                     [&](const QJsonRpcMessage& message) { received.append(message); });

    const CallCase kCases[] = {
        {"demo.service.add", QJsonArray{2, 3}, 5, 0, ""},
        {"demo.service.join", QJsonObject{{"s", "x"}, {"n", 4}}, "4:x", 0, ""},
        {"demo.service.pick", QJsonArray{"x"}, "string:x", 0, ""},
        {"demo.service.pick", QJsonArray{5}, "int:5", 0, ""},
        {"demo.service.withOut", QJsonArray{1}, QJsonArray{2, 10}, 0, ""},
        {"demo.service.add", QJsonArray{"1", 2}, {}, -32602, "invalid parameters"},
        {"demo.service.when",
         QJsonArray{QJsonObject{}},
         {},
         -32602,
         "failed to convert from JSON for 'time'"},
        {"demo.service.nosuch", QJsonArray{}, {}, -32601, "invalid method called"},
        {"demo.service.changed", QJsonArray{1}, {}, -32601, "invalid method called"},
        {"nosuch.add", QJsonArray{}, {}, -32601, "service 'nosuch' not found"},
    };
    for (const CallCase& c : kCases) {
        const QJsonRpcMessage answer = Call(rpc, c.method, c.params);
        if (c.code == 0) {
            EXPECT_EQ(answer.result(), c.result) << c.method;
        } else {
            EXPECT_EQ(answer.errorCode(), c.code) << c.method;
            EXPECT_EQ(answer.errorMessage(), QString(c.message)) << c.method;
        }
    }

    // A notification runs and is not answered.
    rpc.notify(QJsonRpcMessage::createNotification("demo.service.ping"));

    // A delayed answer comes when the service gets to it; until then the call waits.
    const QJsonRpcMessage delayed = QJsonRpcMessage::createRequest("demo.service.delayed");
    std::unique_ptr<QJsonRpcServiceReply> reply(rpc.sendMessage(delayed));
    EXPECT_EQ(Call(rpc, "demo.service.answerKept", QJsonArray{9}).result(), QJsonValue(true));
    ASSERT_TRUE(sxtest::WaitUntil([&] { return reply->response().isValid(); }));
    EXPECT_EQ(reply->response().id(), delayed.id());
    EXPECT_EQ(reply->response().result(), QJsonValue(9));

    // A broadcast reaches this client as a notification.
    EXPECT_EQ(Call(rpc, "demo.service.broadcast", QJsonArray{"hi"}).type(),
              QJsonRpcMessage::Response);
    EXPECT_TRUE(sxtest::WaitUntil([&] {
        return std::any_of(received.begin(), received.end(), [](const QJsonRpcMessage& m) {
            return m.type() == QJsonRpcMessage::Notification && m.method() == "demo.event" &&
                   m.params() == QJsonValue(QJsonArray{"hi"});
        });
    }));

    // A call that is never answered times out.
    const QJsonRpcMessage silent = QJsonRpcMessage::createRequest("demo.service.delayed");
    const QJsonRpcMessage timedOut = rpc.sendMessageBlocking(silent, 200);
    EXPECT_EQ(timedOut.errorCode(), -32100);
    EXPECT_EQ(timedOut.errorMessage(), QString("request timed out"));
    EXPECT_EQ(timedOut.id(), silent.id());

    // A second server of the same name does not serve, and the first keeps its socket.
    QJsonRpcLocalServer second;
    EXPECT_FALSE(second.listenUserOnly(path));
    EXPECT_EQ(Call(rpc, "demo.service.add", QJsonArray{1, 1}).result(), QJsonValue(2));
}

}  // namespace
