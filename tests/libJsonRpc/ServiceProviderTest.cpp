// The service provider: registration by name, routing by the text before the last
// ".", its own error answers, notifications that are never answered, delayed
// answers, and the freeing of a socket whose client left during a call.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include "DemoService.h"
#include "QJsonRpcServiceProvider.h"
#include "QtPrinters.h"
#include "RecordingSocket.h"
#include "TestEnvironment.h"

namespace {

using sxtest::CDemoService;
using sxtest::CImpostorService;
using sxtest::CPlainService;
using sxtest::CRecordingSocket;

// Makes isDispatching public, so that a test can ask about a socket while a call on it is still
// running.
class CTestProvider : public QJsonRpcServiceProvider {
public:
    using QJsonRpcServiceProvider::isDispatching;
};

// Every test starts with m_service registered under "demo.service" and talks to the provider
// through a socket that records what is sent, so no network is involved.
class ServiceProvider : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_provider.addService(&m_service)); }

    // Clears the record first, so the result belongs to this call alone. It is the last message
    // sent, or a default, invalid message when nothing was sent.
    QJsonRpcMessage Route(const QJsonRpcMessage& message) {
        m_socket.sent.clear();
        m_provider.processMessage(&m_socket, message);
        return m_socket.sent.isEmpty() ? QJsonRpcMessage() : m_socket.sent.last();
    }

    // Before the service: a provider deletes the parentless services it still holds.
    CTestProvider m_provider;
    CDemoService m_service;
    CRecordingSocket m_socket;
};

TEST_F(ServiceProvider, RoutesByTheTextBeforeTheLastDot) {
    // The last dot splits the name into service "demo.service" and method "add"; 2 + 5 gives 7.
    const QJsonRpcMessage answer =
        Route(QJsonRpcMessage::createRequest("demo.service.add", QJsonArray{2, 5}));
    EXPECT_EQ(answer.type(), QJsonRpcMessage::Response);
    EXPECT_EQ(answer.result().toInt(), 7);
    EXPECT_TRUE(m_socket.isFinish());
}

// For code 0 the text is never compared.
struct RouteCase {
    QJsonRpcMessage message;
    int code;  // 0: nothing is sent
    const char* text;
};

TEST_F(ServiceProvider, AnswersUnknownServicesAndNonCallsAndNeverNotifications) {
    // Never routed itself; it only serves to build the response and the error response below.
    const QJsonRpcMessage request = QJsonRpcMessage::createRequest("demo.service.add");
    // "add" has no dot, so the service name is empty. "demo.add" shows that a leading part of a
    // registered name does not match.
    const RouteCase kCases[] = {
        {QJsonRpcMessage::createRequest("add"), -32601, "service '' not found"},
        {QJsonRpcMessage::createRequest("nosuch.add"), -32601, "service 'nosuch' not found"},
        {QJsonRpcMessage::createRequest("demo.add"), -32601, "service 'demo' not found"},
        {QJsonRpcMessage::createNotification("add"), 0, ""},
        {QJsonRpcMessage::createNotification("nosuch.add"), 0, ""},
        {QJsonRpcMessage::createNotification("demo.service.nosuch"), 0, ""},
        {QJsonRpcMessage::createNotification("demo.service.add", QJsonArray{1, 2, 3}), 0, ""},
        {request.createResponse(1), 0, ""},  // responses are ignored
        {request.createErrorResponse(QJsonRpc::InvalidParams, "x"), -32600, "invalid request"},
        {QJsonRpcMessage::fromObject({{"jsonrpc", "2.0"}}), -32600, "invalid request"},
    };
    for (const RouteCase& c : kCases) {
        const QJsonRpcMessage answer = Route(c.message);
        // Looks at the record itself, since the returned message would not tell an invalid message
        // sent from none sent.
        if (c.code == 0) {
            EXPECT_TRUE(m_socket.sent.isEmpty()) << c.message.method().toStdString();
            continue;
        }
        EXPECT_EQ(answer.errorCode(), c.code) << c.text;
        EXPECT_EQ(answer.errorMessage(), QString(c.text));
        EXPECT_TRUE(answer.errorData().isNull());
    }
}

TEST_F(ServiceProvider, KeepsTheFirstServiceOfANameAndRemovesByName) {
    CImpostorService impostor;
    EXPECT_FALSE(m_provider.addService(&impostor));
    // The sum 2 shows that the first service still answers after the refused registration.
    EXPECT_EQ(Route(QJsonRpcMessage::createRequest("demo.service.add", QJsonArray{1, 1})).result(),
              2);

    // Removal goes by name: the impostor's name removes the registered service.
    EXPECT_TRUE(m_provider.removeService(&impostor));
    // False although m_service was the registered object: its name is already gone.
    EXPECT_FALSE(m_provider.removeService(&m_service));
    EXPECT_EQ(Route(QJsonRpcMessage::createRequest("demo.service.add")).errorCode(), -32601);

    CPlainService plain;
    ASSERT_TRUE(m_provider.addService(&plain));
    // Qt's class name carries the namespace.
    EXPECT_EQ(Route(QJsonRpcMessage::createRequest("sxtest::cplainservice.hello")).result(),
              QJsonValue("plain"));
}

// A QPointer turns null when its object is deleted, so it shows afterwards which services the
// providers freed.
TEST(ServiceProviderOwnership, DeletesParentlessServicesUnlessRemoved) {
    QObject parent;
    QPointer<CDemoService> parentless = new CDemoService;
    QPointer<CPlainService> parented = new CPlainService(&parent);
    QPointer<CImpostorService> removed = new CImpostorService;
    {
        QJsonRpcServiceProvider provider;
        ASSERT_TRUE(provider.addService(parentless));
        ASSERT_TRUE(provider.addService(parented));
        // A second provider is needed because the impostor has the same service name as
        // parentless, and one provider refuses a name twice.
        QJsonRpcServiceProvider other;
        ASSERT_TRUE(other.addService(removed));
        ASSERT_TRUE(other.removeService(removed));
    }
    EXPECT_TRUE(parentless.isNull());
    EXPECT_FALSE(parented.isNull());
    EXPECT_FALSE(removed.isNull());
    // After removal the service belongs to the caller again, so the test frees it. The parented
    // one is freed by parent.
    delete removed.data();
}

TEST_F(ServiceProvider, DelayedAnswerGoesOutLaterWithTheRequestId) {
    const QJsonRpcMessage request = QJsonRpcMessage::createRequest("demo.service.delayed");
    // The call returns without an answer; the service keeps the delayed response in kept.
    EXPECT_FALSE(Route(request).isValid());
    ASSERT_TRUE(m_service.kept.isValid());
    EXPECT_TRUE(m_service.kept.respond(QVariant(7)));
    // Exactly one message, because Route cleared the record and the call itself sent nothing.
    ASSERT_EQ(m_socket.sent.size(), 1);
    EXPECT_EQ(m_socket.sent.first().id(), request.id());
    EXPECT_EQ(m_socket.sent.first().result().toInt(), 7);
}

// The service may hold a delayed response longer than its socket lives. Both forms of respond,
// with a value and with a finished message, must then report failure.
TEST(ServiceProviderDelayed, RespondFailsOnceTheSocketIsGone) {
    QJsonRpcServiceProvider provider;
    CDemoService service;
    ASSERT_TRUE(provider.addService(&service));
    auto* socket = new CRecordingSocket;
    provider.processMessage(socket, QJsonRpcMessage::createRequest("demo.service.delayed"));
    delete socket;
    EXPECT_FALSE(service.kept.isValid());
    EXPECT_FALSE(service.kept.respond(QVariant(1)));
    EXPECT_FALSE(service.kept.respond(service.kept.request().createResponse(1)));
}

TEST_F(ServiceProvider, FreesASocketWhoseClientLeftDuringTheCall) {
    // On the heap, unlike m_socket, because the provider is expected to delete it.
    QPointer<CRecordingSocket> socket = new CRecordingSocket;
    // Must be queued before the call: processMessage returns only once the wait is released, and
    // the timer fires from the event processing inside that wait.
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(m_provider.isDispatching(socket));
        socket->valid = false;  // the client leaves while the call waits
        m_service.releaseWait = true;
    });
    m_provider.processMessage(socket,
                              QJsonRpcMessage::createRequest("demo.service.waitForRelease"));
    EXPECT_TRUE(socket->sent.isEmpty());  // nobody to answer
    // Deferred deletions normally wait for an event loop, and none runs here, so they are
    // delivered by hand before the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(socket.isNull());
}

}  // namespace
