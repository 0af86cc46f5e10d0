// The index service's client against fake services in other processes: answered
// calls return the service's values and send the documented params; false, odd and
// error answers, silence and a service that is absent or dies are failures that the
// caller can tell apart, each within its bound.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <functional>
#include <iterator>

#include "ChildProcess.h"
#include "FakeLocalServices.h"
#include "MessageCapture.h"
#include "TestEnvironment.h"
#include "client/LocalServiceNames.h"
#include "client/RpcClientSxService.h"
#include "core/AppPath.h"

namespace {

using sxtest::FakeServiceProcess;

// A socket file that nobody listens on, as a crashed service leaves it.
bool MakeStaleSocketFile(const QString& path) {
    // The socket is bound but never listens. Closing it leaves the file in place, so a later
    // connect finds the path and is refused.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    // The copy is cut to the size of sun_path and still null-terminated, so the path must fit for
    // the file to land where the client looks.
    qstrncpy(address.sun_path, name.constData(), sizeof(address.sun_path));
    // bind creates the file and fails if the path already exists, so false also means that
    // something was there before.
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return bound;
}

// A request without the member gives an undefined value, which is how the expected tables write
// "no params".
QJsonValue ParamsOf(const QJsonObject& request) {
    return request.value("params");
}

// Every call of the client as the status it leaves, for the failure tables.
struct Call {
    const char* name;
    // True when the call succeeded. For calls that return a value, the table below turns a
    // non-zero or non-empty value into true.
    std::function<bool(CRpcClientSxService&)> succeeded;
};

// AddToParse and EndToParse are left out because they do not wait for an answer. The getters
// report failure as 0 or an empty map, so a fake that is meant to succeed must answer with
// something else. A test below tells the void methods by the "To" at the end of their names, so a
// new row must fit that rule.
const Call kBlockingCalls[] = {
    {"SyncIndex", [](CRpcClientSxService& c) { return c.SyncIndex(); }},
    {"SyncIndexByFolder", [](CRpcClientSxService& c) { return c.SyncIndexByFolder("/srv"); }},
    {"SyncIndexByFiles", [](CRpcClientSxService& c) { return c.SyncIndexByFiles({"/a"}); }},
    {"SyncSchedule", [](CRpcClientSxService& c) { return c.SyncSchedule(); }},
    {"GetProgress", [](CRpcClientSxService& c) { return c.GetProgress() != 0; }},
    {"GetDataSizeRemain", [](CRpcClientSxService& c) { return c.GetDataSizeRemain() != 0; }},
    {"GetProgressDetail", [](CRpcClientSxService& c) { return !c.GetProgressDetail().isEmpty(); }},
    {"AddTo", [](CRpcClientSxService& c) { return c.AddTo(1, 2); }},
    {"EndTo", [](CRpcClientSxService& c) { return c.EndTo(1, 2); }},
};

}  // namespace

TEST(RpcClientSxServiceTest, AbsentServiceFailsAtOnceAsNotConnected) {
    const QString path = IndexerSocketPath();
    // The pass without a file has to come first, because the stale file stays on disk once it is
    // made.
    for (const bool staleFile : {false, true}) {
        if (staleFile) {
            ASSERT_TRUE(MakeStaleSocketFile(path));
        }
        for (const Call& call : kBlockingCalls) {
            sxtest::MessageCapture capture;
            QElapsedTimer timer;
            timer.start();
            // A new client for each call, without Connect: a blocking call tries to connect by
            // itself, and that single try is the one traced line expected below.
            CRpcClientSxService client;
            EXPECT_FALSE(call.succeeded(client)) << call.name;
            EXPECT_EQ(client.LastStatus(), ERpcCallStatus::NotConnected) << call.name;
            EXPECT_LT(timer.elapsed(), 2000) << call.name;
            // One connection attempt, traced once.
            EXPECT_EQ(capture.LinesStartingWith("Could not connect to the index service").size(), 1)
                << call.name;
        }
        CRpcClientSxService client;
        EXPECT_FALSE(client.Connect());
        // The calls that do not wait report the missing connection through their return value too.
        EXPECT_FALSE(client.AddToParse(1, 2, 3));
        EXPECT_FALSE(client.EndToParse(1, 2, 3));
        EXPECT_EQ(client.LastStatus(), ERpcCallStatus::NotConnected);
    }
}

// All calls go over one connection, so the service's log lists them in the order made here, and
// kSent must follow that order row by row.
TEST(RpcClientSxServiceTest, AnsweringServiceGivesItsValuesAndGetsTheDocumentedParams) {
    FakeServiceProcess service("indexer", "answer");
    ASSERT_TRUE(service.Started());
    CRpcClientSxService client;
    ASSERT_TRUE(client.Connect());
    EXPECT_TRUE(client.SyncIndex());
    EXPECT_TRUE(client.SyncIndexByFolder("/data/a b"));
    // An empty list is still sent, as one parameter holding an empty array, and not left out.
    EXPECT_TRUE(client.SyncIndexByFiles({}));
    EXPECT_TRUE(client.SyncIndexByFiles({"/x/1.txt", "/x/2.txt"}));
    EXPECT_TRUE(client.SyncSchedule());
    EXPECT_EQ(client.GetProgress(), 42);
    // Larger than 32 bits can hold, so a client that narrowed the value to an int would fail here.
    // A JSON number held as a double carries it exactly.
    EXPECT_EQ(client.GetDataSizeRemain(), Q_INT64_C(5000000000));
    const QVariantMap detail = client.GetProgressDetail();
    // The key is the string "1", since JSON object keys are strings.
    EXPECT_EQ(detail.value("1").toMap().value("nCount").toInt(), 3);
    EXPECT_TRUE(client.AddTo(2, Q_INT64_C(6000000000)));
    EXPECT_TRUE(client.EndTo(3, 1));
    EXPECT_EQ(client.LastStatus(), ERpcCallStatus::Ok);

    // One expected request: the method name without its common prefix, and the exact params value.
    struct Sent {
        const char* method;
        QJsonValue params;  // undefined: no "params" member
    };
    const Sent kSent[] = {
        {"SyncIndex", QJsonValue::Undefined},
        {"SyncIndexByFolder", QJsonArray{"/data/a b"}},
        {"SyncIndexByFiles", QJsonArray{QJsonArray()}},
        {"SyncIndexByFiles", QJsonArray{QJsonArray{"/x/1.txt", "/x/2.txt"}}},
        {"SyncSchedule", QJsonValue::Undefined},
        {"GetProgress", QJsonValue::Undefined},
        {"GetDataSizeRemain", QJsonValue::Undefined},
        {"GetProgressDetail", QJsonValue::Undefined},
        {"AddTo", QJsonArray{QJsonObject{{"k", 2}, {"v", 6000000000.0}}}},
        {"EndTo", QJsonArray{QJsonObject{{"k", 3}, {"v", 1}}}},
    };
    const QList<QJsonObject> requests = service.Requests(std::size(kSent));
    // Asserted before the loop, which uses the same index for both lists.
    ASSERT_EQ(requests.size(), static_cast<int>(std::size(kSent)));
    for (int i = 0; i < requests.size(); ++i) {
        const QString method = QString("SXRpcServer.Indexer.") + kSent[i].method;
        EXPECT_EQ(requests[i].value("method").toString(), method);
        EXPECT_EQ(ParamsOf(requests[i]), kSent[i].params) << kSent[i].method;
    }
}

// Each answer must have the expected type: 1 and "true" do not pass for a yes, and 57.5 is not
// rounded to a progress value.
TEST(RpcClientSxServiceTest, FalseOrOddAnswersAreErrors) {
    const QJsonObject results{{"SyncIndex", false},
                              {"SyncIndexByFolder", QJsonValue::Null},
                              {"SyncIndexByFiles", 1},
                              {"SyncSchedule", "true"},
                              {"GetProgress", 57.5},
                              {"GetDataSizeRemain", "lots"},
                              {"GetProgressDetail", QJsonArray{1, 2}}};
    FakeServiceProcess service("indexer", "answer", results);
    ASSERT_TRUE(service.Started());
    CRpcClientSxService client;
    ASSERT_TRUE(client.Connect());
    for (const Call& call : kBlockingCalls) {
        // Matches AddTo and EndTo only. They have no entry in `results` and must succeed on the
        // fake's own answer.
        const bool voidMethod = QString(call.name).endsWith("To");
        // A void method succeeds on its null result: the service has nothing to say.
        EXPECT_EQ(call.succeeded(client), voidMethod) << call.name;
        EXPECT_EQ(client.LastStatus(), voidMethod ? ERpcCallStatus::Ok : ERpcCallStatus::Error)
            << call.name;
    }
}

// Here the void methods fail as well: a null result is a success for them, but an error answer is
// not. The client is not connected beforehand, so the first call does it.
TEST(RpcClientSxServiceTest, ErrorAnswersAreErrors) {
    FakeServiceProcess service("indexer", "error");
    ASSERT_TRUE(service.Started());
    CRpcClientSxService client;
    for (const Call& call : kBlockingCalls) {
        EXPECT_FALSE(call.succeeded(client)) << call.name;
        EXPECT_EQ(client.LastStatus(), ERpcCallStatus::Error) << call.name;
    }
}

// One client makes all the calls, so a timeout must leave the connection usable for the next. The
// nine blocking calls take about 1.8 s at 200 ms each.
TEST(RpcClientSxServiceTest, SilentServiceTimesOutWithinTheWait) {
    SX_RUN_IN_OWN_PROCESS();
    qputenv("SX_RPC_INDEXER_WAIT_MS", "200");
    FakeServiceProcess service("indexer", "silent");
    ASSERT_TRUE(service.Started());
    CRpcClientSxService client;
    ASSERT_TRUE(client.Connect());
    for (const Call& call : kBlockingCalls) {
        QElapsedTimer timer;
        timer.start();
        EXPECT_FALSE(call.succeeded(client)) << call.name;
        EXPECT_EQ(client.LastStatus(), ERpcCallStatus::Timeout) << call.name;
        EXPECT_GE(timer.elapsed(), 150) << call.name;
        EXPECT_LT(timer.elapsed(), 5000) << call.name;
    }
    // Sent without waiting: true at once, before any answer.
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(client.AddToParse(4, 5, Q_INT64_C(7000000000)));
    EXPECT_TRUE(client.EndToParse(4, 1, 10));
    // If each of the two calls waited its 200 ms, they would take 400 ms and break this bound.
    EXPECT_LT(timer.elapsed(), 300);
    // With nine blocking calls logged first, AddToParse is expected at index 9 and EndToParse at
    // index 10, eleven requests in all.
    const int blocking = static_cast<int>(std::size(kBlockingCalls));
    const QList<QJsonObject> requests = service.Requests(blocking + 2);
    ASSERT_EQ(requests.size(), blocking + 2);
    EXPECT_EQ(requests[blocking].value("method").toString(), "SXRpcServer.Indexer.AddToParse");
    // The three arguments travel as one object, in the order k, n, v; the last is again too large
    // for 32 bits.
    EXPECT_EQ(ParamsOf(requests[blocking]),
              (QJsonArray{QJsonObject{{"k", 4}, {"n", 5}, {"v", 7000000000.0}}}));
    EXPECT_EQ(requests[blocking + 1].value("method").toString(), "SXRpcServer.Indexer.EndToParse");
}

// The first call both connects and loses the service. The result must be NotConnected, not the
// Timeout of a service that stays silent.
TEST(RpcClientSxServiceTest, ServiceThatDiesMidCallIsNotConnectedWithoutWaitingOut) {
    FakeServiceProcess service("indexer", "die");
    ASSERT_TRUE(service.Started());
    CRpcClientSxService client;
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(client.SyncIndex());
    EXPECT_EQ(client.LastStatus(), ERpcCallStatus::NotConnected);
    EXPECT_LT(timer.elapsed(), 5000);  // the default wait is 30 s
}

// One client outlives two services. Only a blocking call makes a new connection; a call that does
// not wait uses the connection there is or fails.
TEST(RpcClientSxServiceTest, RestartedServiceIsReconnectedByTheNextBlockingCall) {
    CRpcClientSxService client;
    {
        FakeServiceProcess first("indexer", "answer");
        ASSERT_TRUE(first.Started());
        EXPECT_FALSE(client.AddToParse(1, 1, 1));  // never connects by itself
        // This blocking call makes the connection that the stop below then breaks.
        ASSERT_TRUE(client.SyncIndex());
        ASSERT_TRUE(first.Stop());
    }
    // The old connection is broken: sending without waiting does not reconnect.
    ASSERT_TRUE(sxtest::WaitUntil([&]() { return !client.AddToParse(1, 1, 1); }, 5000));
    EXPECT_EQ(client.LastStatus(), ERpcCallStatus::NotConnected);

    FakeServiceProcess second("indexer", "answer");
    ASSERT_TRUE(second.Started());
    // Reconnects first, so the AddToParse after it has a connection to use.
    EXPECT_TRUE(client.SyncSchedule());
    EXPECT_TRUE(client.AddToParse(2, 3, 4));
    const QList<QJsonObject> requests = second.Requests(2);
    // The first request is SyncSchedule, so the AddToParse calls that failed while no service ran
    // were not kept and sent later.
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].value("method").toString(), "SXRpcServer.Indexer.SyncSchedule");
    EXPECT_EQ(requests[1].value("method").toString(), "SXRpcServer.Indexer.AddToParse");
}

// Runs in its own process because the socket names set here would send other tests' clients to the
// wrong place.
TEST(LocalServiceNamesTest, DefaultsAndTestOverrides) {
    SX_RUN_IN_OWN_PROCESS();
    qputenv("SX_RPC_GUI_SOCKET", "gui.test");
    qputenv("SX_RPC_INDEXER_SOCKET", "../elsewhere");  // not a plain name: ignored
    EXPECT_EQ(GuiSocketPath(), GetRpcPath("gui.test"));
    // The rejected override falls back to the default name instead of giving an error or an empty
    // path.
    EXPECT_EQ(IndexerSocketPath(), GetRpcPath("SXRpcServer.Indexer"));
    // The waits are read once per process: other tests of this process may shorten them.
    if (qEnvironmentVariableIsEmpty("SX_RPC_INDEXER_WAIT_MS")) {
        // Checked only when the variable is unset or empty, since a wait set from outside would
        // replace the default.
        EXPECT_EQ(IndexerCallWaitMs(), 30000);
    }
    if (qEnvironmentVariableIsEmpty("SX_RPC_GUI_WAIT_MS")) {
        // The argument is the default wait for that kind of call, 5 s for short ones and 10 s for
        // a search, and it comes back unchanged when nothing overrides it.
        EXPECT_EQ(GuiAnswerWaitMs(kGuiShortWaitMs), 5000);
        EXPECT_EQ(GuiAnswerWaitMs(kGuiSearchWaitMs), 10000);
    }
}
