// Dispatch of a service: which members are callable, overload choice, positional
// and named parameters, conversions, result shapes and the error codes and texts.
#include <gtest/gtest.h>

#include <QJsonDocument>

#include "DemoService.h"
#include "QJsonRpcServiceProvider.h"
#include "QtPrinters.h"

namespace {

using sxtest::CDemoService;

// params: JSON text of an array or object, or nullptr for none.
QJsonRpcMessage Request(const char* method, const char* params) {
    const QString name = QStringLiteral("demo.service.") + method;
    if (params == nullptr) {
        return QJsonRpcMessage::createRequest(name, QJsonArray());
    }
    const QJsonDocument doc = QJsonDocument::fromJson(params);
    return doc.isObject() ? QJsonRpcMessage::createRequest(name, doc.object())
                          : QJsonRpcMessage::createRequest(name, doc.array());
}

std::string Dump(const QJsonRpcMessage& message) {
    return QJsonDocument(message.toObject()).toJson(QJsonDocument::Compact).toStdString();
}

QByteArray Compact(const QJsonValue& value) {
    return QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
}

class ServiceDispatch : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_provider.addService(&m_service)); }

    // Before the service: a provider deletes the parentless services it still holds.
    QJsonRpcServiceProvider m_provider;  // builds the service's invokable cache
    CDemoService m_service;
};

struct ResultCase {
    const char* method;
    const char* params;
    const char* result;  // the response's result wrapped in an array, compact
};

TEST_F(ServiceDispatch, CallsTheMatchingOverloadWithConvertedArguments) {
    const ResultCase kCases[] = {
        {"add", "[2,3]", "[5]"},
        {"add", R"({"a":2,"b":3,"unknown":1})", "[5]"},  // extra keys are ignored
        {"add", nullptr, "[0]"},                         // every parameter default-constructed
        {"join", "[7]", R"(["7:"])"},                    // a shorter list: defaults for the rest
        {"join", R"({"s":"x","n":4})", R"(["4:x"])"},
        {"pick", R"(["x"])", R"(["string:x"])"},  // the int overload is tried first and fails
        {"pick", "[5]", R"(["int:5"])"},
        {"either", "[5]", R"(["int:5"])"},  // QVariant overloads come last
        {"either", R"(["s"])", R"(["variant:s"])"},
        {"nothing", nullptr, "[null]"},
        {"map", nullptr, R"([{"k":1,"name":"x"}])"},
        {"list", nullptr, R"([["a","b"]])"},
        {"outOnly", nullptr, "[42]"},  // one out value alone, not an array
        {"withOut", "[1]", "[[2,10]]"},
        {"bytes", "[65]", R"(["65"])"},  // any kind passes for QByteArray, then converts
        {"when", R"(["2020-01-02T03:04:05"])", R"(["2020-01-02T03:04:05"])"},
        {"anything", R"([{"a":1}])", R"([""])"},
        {"anything", nullptr, R"([""])"},
    };
    for (const ResultCase& c : kCases) {
        const QJsonRpcMessage answer = m_service.dispatch(Request(c.method, c.params));
        ASSERT_EQ(answer.type(), QJsonRpcMessage::Response) << c.method << " " << Dump(answer);
        EXPECT_EQ(Compact(answer.result()), QByteArray(c.result)) << c.method;
    }
}

struct ErrorCase {
    const char* method;
    const char* params;
    int code;
    const char* message;
};

TEST_F(ServiceDispatch, AnswersErrorsWithTheirCodesAndTexts) {
    const ErrorCase kCases[] = {
        {"add", "[1,2,3]", -32602, "invalid parameters"},
        {"add", R"(["1",2])", -32602, "invalid parameters"},  // kinds are compared first
        {"add", R"({"a":2})", -32602, "invalid parameters"},
        {"add", R"({"a":2,"b":null})", -32602, "invalid parameters"},
        {"nothing", "[1]", -32602, "invalid parameters"},
        {"when", R"([{"a":1}])", -32602, "failed to convert from JSON for 'time'"},
        {"nosuch", nullptr, -32601, "invalid method called"},
        {"changed", "[1]", -32601, "invalid method called"},  // a signal
        {"hiddenProtected", nullptr, -32601, "invalid method called"},
        {"hiddenPrivate", nullptr, -32601, "invalid method called"},
        {"opaque", nullptr, -32601, "invalid method called"},       // unregistered parameter type
        {"deleteLater", nullptr, -32601, "invalid method called"},  // QObject's own slot
        {"dispatch", nullptr, -32601, "invalid method called"},     // the base's own slot
        {"notifyConnectedClients", R"(["x"])", -32601, "invalid method called"},
    };
    for (const ErrorCase& c : kCases) {
        const QJsonRpcMessage request = Request(c.method, c.params);
        const QJsonRpcMessage answer = m_service.dispatch(request);
        ASSERT_EQ(answer.type(), QJsonRpcMessage::Error) << c.method << " " << c.params;
        EXPECT_EQ(answer.errorCode(), c.code) << c.method;
        EXPECT_EQ(answer.errorMessage(), QString(c.message)) << c.method;
        EXPECT_TRUE(answer.errorData().isNull()) << c.method;
        EXPECT_EQ(answer.id(), request.id()) << c.method;
    }
    EXPECT_EQ(m_service.hiddenCalls, 0);
}

TEST_F(ServiceDispatch, RefusesMessagesThatAreNoCalls) {
    const QJsonRpcMessage request = Request("add", "[1,2]");
    for (const QJsonRpcMessage& message :
         {request.createResponse(3), request.createErrorResponse(QJsonRpc::InvalidParams, "x"),
          QJsonRpcMessage()}) {
        const QJsonRpcMessage answer = m_service.dispatch(message);
        EXPECT_EQ(answer.errorCode(), -32600);
        EXPECT_EQ(answer.errorMessage(), QString("invalid request"));
    }
}

TEST_F(ServiceDispatch, NotificationsRunButGetNoResponse) {
    const QJsonRpcMessage answer =
        m_service.dispatch(QJsonRpcMessage::createNotification("demo.service.ping"));
    EXPECT_FALSE(answer.isValid());
    EXPECT_EQ(m_service.pings, 1);
}

TEST_F(ServiceDispatch, DelayedResponseSuppressesTheAnswerOnce) {
    EXPECT_FALSE(m_service.dispatch(Request("delayed", nullptr)).isValid());
    // The flag is spent: the next call answers again.
    EXPECT_EQ(m_service.dispatch(Request("add", "[1,1]")).result().toInt(), 2);
}

TEST_F(ServiceDispatch, MethodIsTheTextAfterTheLastDot) {
    const QJsonRpcMessage answer =
        m_service.dispatch(QJsonRpcMessage::createRequest("a.b.c.add", QJsonArray{1, 2}));
    EXPECT_EQ(answer.result().toInt(), 3);
}

}  // namespace
