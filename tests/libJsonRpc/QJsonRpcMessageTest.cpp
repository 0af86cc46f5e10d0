// JSON-RPC messages: classification of received objects, the wire form of each kind
// written, the id rules and the process-wide request counter.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <atomic>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "QJsonRpcMessage.h"
#include "QtPrinters.h"

namespace {

// Feeds JSON literals through Parse into QJsonRpcMessage::fromObject, or builds messages with the
// create functions, and checks what the accessors and toObject give back. Larger sets of inputs
// stand in tables whose loops print the failing case. The request counter is shared by the whole
// process, so the test that expects fixed numbers for created requests runs in a process of its
// own, while the others compare ids with one another or with the message itself.
QJsonObject Parse(const char* json) {
    // Text that does not parse yields an empty object, the same as "{}", so a typo in a literal
    // shows up as an empty message and not as a parse failure.
    return QJsonDocument::fromJson(json).object();
}

// One received object with the kind and id expected of it. The id is -1 for a notification, and 0
// where no integer could be read from "id" or an invalid object has none.
struct ClassifyCase {
    const char* json;
    int type;
    int id;
};

TEST(QJsonRpcMessageTest, ClassifiesByWhichMembersArePresent) {
    // A method with an id makes a request, without one a notification. An "error" of null counts
    // as absent, so {"id":2,"error":null} is a response, but any other value, even false, makes an
    // error. An id written as a decimal string is read as a number: "7" gives 7, while "x", 1.5
    // and 1e20 give 0 and leave the kind as it is.
    const ClassifyCase kCases[] = {
        {R"({"jsonrpc":"2.0","method":"a.b","params":[1],"id":3})", QJsonRpcMessage::Request, 3},
        {R"({"method":"a.b","id":1})", QJsonRpcMessage::Request, 1},  // "jsonrpc" is not looked at
        {R"({"method":"a.b"})", QJsonRpcMessage::Notification, -1},
        {R"({"id":"7","result":true})", QJsonRpcMessage::Response, 7},
        {R"({"id":2,"error":null,"result":1})", QJsonRpcMessage::Response, 2},
        {R"({"id":2,"error":null})", QJsonRpcMessage::Response, 2},
        {R"({"id":4,"error":{"code":-32601,"message":"m"}})", QJsonRpcMessage::Error, 4},
        {R"({"id":4,"error":false})", QJsonRpcMessage::Error, 4},
        {R"({"id":1})", QJsonRpcMessage::Invalid, 1},
        {R"({})", QJsonRpcMessage::Invalid, 0},
        {R"({"result":1})", QJsonRpcMessage::Invalid, 0},
        {R"({"id":"x","method":"a"})", QJsonRpcMessage::Request, 0},   // not a decimal string
        {R"({"id":1.5,"method":"a"})", QJsonRpcMessage::Request, 0},   // not an integer
        {R"({"id":1e20,"method":"a"})", QJsonRpcMessage::Request, 0},  // beyond int
        {R"({"id":[1],"method":"a"})", QJsonRpcMessage::Request, 0},
    };
    for (const auto& c : kCases) {
        const QJsonRpcMessage message = QJsonRpcMessage::fromObject(Parse(c.json));
        EXPECT_EQ(message.type(), c.type) << c.json;
        EXPECT_EQ(message.id(), c.id) << c.json;
        EXPECT_EQ(message.isValid(), c.type != QJsonRpcMessage::Invalid) << c.json;
    }
}

TEST(QJsonRpcMessageTest, AccessorsAnswerOnlyForTheirKind) {
    // The object has both "result" and "method"; the result decides the kind, so the method that
    // is present stays hidden.
    const QJsonRpcMessage response =
        QJsonRpcMessage::fromObject(Parse(R"({"id":1,"result":5,"method":"m"})"));
    EXPECT_EQ(response.result(), QJsonValue(5));
    EXPECT_TRUE(response.method().isEmpty());
    EXPECT_TRUE(response.params().isUndefined());
    EXPECT_EQ(response.errorCode(), 0);

    // The code is sent as a string here and still has to come out as the number -32602.
    const QJsonRpcMessage error = QJsonRpcMessage::fromObject(
        Parse(R"({"id":1,"error":{"code":"-32602","message":"bad","data":[1]}})"));
    EXPECT_EQ(error.errorCode(), -32602);
    EXPECT_EQ(error.errorMessage(), "bad");
    EXPECT_EQ(error.errorData(), QJsonValue(QJsonArray{1}));
    EXPECT_TRUE(error.result().isUndefined());

    const QJsonRpcMessage request =
        QJsonRpcMessage::fromObject(Parse(R"({"id":1,"method":"s.m","params":{"a":1}})"));
    EXPECT_EQ(request.method(), "s.m");
    EXPECT_EQ(request.params(), QJsonValue(QJsonObject{{"a", 1}}));
    EXPECT_TRUE(request.result().isUndefined());
    EXPECT_TRUE(request.errorData().isUndefined());
}

TEST(QJsonRpcMessageTest, RequestIdsCountFromOneAndSkipNotifications) {
    // Requests created by tests that ran earlier in the same process would have moved the counter
    // on, and the ids 1 and 2 below would not hold.
    SX_RUN_IN_OWN_PROCESS();
    const QJsonRpcMessage first = QJsonRpcMessage::createRequest("s.a");
    // The result is dropped on purpose: had the notification drawn an id, the next request would
    // get 3 and not 2.
    QJsonRpcMessage::createNotification("s.n");
    const QJsonRpcMessage second = QJsonRpcMessage::createRequest("s.b", QJsonObject{{"k", 1}});
    EXPECT_EQ(first.id(), 1);
    EXPECT_EQ(second.id(), 2);
    EXPECT_EQ(first.toObject().value("id"), QJsonValue(1));
}

// Clients send from several threads (OCR workers and the main thread): ids stay unique.
TEST(QJsonRpcMessageTest, RequestIdsStayUniqueAcrossThreads) {
    constexpr int kThreads = 4;
    constexpr int kEach = 5000;
    // The outer vector has its full size before the threads start and each thread appends to its
    // own inner one, so the lists need no lock and only the counter is contended.
    std::vector<std::vector<int>> ids(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&ids, t] {
            for (int i = 0; i < kEach; ++i) {
                ids[t].push_back(QJsonRpcMessage::createRequest("s.m").id());
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    QSet<int> unique;
    for (const auto& list : ids) {
        for (int id : list) {
            unique.insert(id);
        }
    }
    // Four threads with 5000 requests each give 20000 ids; a single id handed out twice would
    // leave the set smaller.
    EXPECT_EQ(unique.size(), kThreads * kEach);
}

struct WireCase {
    const char* what;
    QJsonRpcMessage message;
    const char* expected;
};

TEST(QJsonRpcMessageTest, WritesEachKindInTheWireLayout) {
    // The id is a string on purpose: it shows that an answer repeats the id as it was received and
    // not as the number 9 it is read as.
    const QJsonRpcMessage request =
        QJsonRpcMessage::fromObject(Parse(R"({"id":"9","method":"s.m"})"));
    const QJsonRpcMessage notification = QJsonRpcMessage::fromObject(Parse(R"({"method":"s.m"})"));
    // Empty params are left out, and a lone value is wrapped in an array, as params are written as
    // an array or an object. Undefined and null differ: an undefined result or absent error data
    // leaves its member out, while null data is written as null. An error answering a notification
    // gets the id 0, but a normal response to one comes out empty.
    const WireCase kCases[] = {
        {"empty array params", QJsonRpcMessage::createNotification("s.m", QJsonArray()),
         R"({"jsonrpc":"2.0","method":"s.m"})"},
        {"empty object params", QJsonRpcMessage::createNotification("s.m", QJsonObject()),
         R"({"jsonrpc":"2.0","method":"s.m"})"},
        {"one value", QJsonRpcMessage::createNotification("s.m", QJsonValue("v")),
         R"({"jsonrpc":"2.0","method":"s.m","params":["v"]})"},
        {"named", QJsonRpcMessage::createNotification("s.m", QJsonObject{{"a", 1}}),
         R"({"jsonrpc":"2.0","method":"s.m","params":{"a":1}})"},
        {"response keeps a string id", request.createResponse(true),
         R"({"jsonrpc":"2.0","id":"9","result":true})"},
        {"undefined result", request.createResponse(QJsonValue(QJsonValue::Undefined)),
         R"({"jsonrpc":"2.0","id":"9"})"},
        {"error with null data",
         request.createErrorResponse(QJsonRpc::MethodNotFound, "gone", QJsonValue()),
         R"({"jsonrpc":"2.0","id":"9","error":{"code":-32601,"message":"gone","data":null}})"},
        {"error without text or data",
         request.createErrorResponse(QJsonRpc::InvalidParams, QString()),
         R"({"jsonrpc":"2.0","id":"9","error":{"code":-32602}})"},
        {"error to a notification",
         notification.createErrorResponse(QJsonRpc::InvalidRequest, "invalid request"),
         R"({"jsonrpc":"2.0","id":0,"error":{"code":-32600,"message":"invalid request"}})"},
        {"no answer to a notification", notification.createResponse(1), R"({})"},
    };
    for (const auto& c : kCases) {
        // Both sides are compared as objects, so the order of the members in the expected text
        // does not matter.
        EXPECT_EQ(c.message.toObject(), Parse(c.expected)) << c.what;
    }
    EXPECT_FALSE(notification.createResponse(1).isValid());
}

TEST(QJsonRpcMessageTest, RequestWithParamsCarriesThemAndAnId) {
    const QJsonRpcMessage request = QJsonRpcMessage::createRequest("s.m", QJsonArray{1, "two"});
    const QJsonObject object = request.toObject();
    EXPECT_EQ(request.type(), QJsonRpcMessage::Request);
    EXPECT_EQ(object.value("jsonrpc"), QJsonValue("2.0"));
    EXPECT_EQ(object.value("params"), QJsonValue(QJsonArray{1, "two"}));
    EXPECT_EQ(object.value("id"), QJsonValue(request.id()));
    // What is written reads back as the same message.
    EXPECT_TRUE(QJsonRpcMessage::fromObject(object) == request);
}

TEST(QJsonRpcMessageTest, FromJsonRefusesTextThatIsNoObject) {
    // Covers text that is cut off or has a trailing comma as well as valid JSON of another type.
    // The array holds a proper request, which must not be unpacked.
    const char* kTexts[] = {"", "{", "[]", R"([{"id":1,"method":"a"}])", "42", "{\"id\":1,}"};
    for (const char* text : kTexts) {
        const QJsonRpcMessage message = QJsonRpcMessage::fromJson(text);
        EXPECT_FALSE(message.isValid()) << text;
        EXPECT_TRUE(message.toObject().isEmpty()) << text;
    }
    EXPECT_EQ(QJsonRpcMessage::fromJson(R"({"id":1,"method":"a"})").type(),
              QJsonRpcMessage::Request);
}

TEST(QJsonRpcMessageTest, EqualityFollowsTheKind) {
    const QJsonRpcMessage a = QJsonRpcMessage::fromObject(Parse(R"({"id":1,"result":1})"));
    const QJsonRpcMessage b = QJsonRpcMessage::fromObject(Parse(R"({"id":1,"result":2})"));
    EXPECT_TRUE(a == b);  // responses compare by id
    const QJsonRpcMessage e1 =
        QJsonRpcMessage::fromObject(Parse(R"({"id":1,"error":{"code":1,"message":"x"}})"));
    // The same error under another id: errors are compared by their contents, unlike responses, so
    // e1 equals e2 although their ids are 1 and 2.
    const QJsonRpcMessage e2 =
        QJsonRpcMessage::fromObject(Parse(R"({"id":2,"error":{"code":1,"message":"x"}})"));
    const QJsonRpcMessage e3 =
        QJsonRpcMessage::fromObject(Parse(R"({"id":1,"error":{"code":2,"message":"x"}})"));
    EXPECT_TRUE(e1 == e2);
    EXPECT_FALSE(e1 == e3);
    // Both have the id 1, but messages of different kinds are never equal.
    EXPECT_FALSE(a == e1);
}

}  // namespace
