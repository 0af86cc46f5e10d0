// The running-instance client against fake search programs: in another process
// (answering, false, error, silent, dying) and in this one (its own service answers
// inside the call's nested event loop); absent, it fails at once with one trace line.
// Also the index service's calls (message, merge hand-shake) and how each reads
// its answer.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonDocument>
#include <functional>
#include <future>

#include "ChildProcess.h"
#include "FakeLocalServices.h"
#include "MessageCapture.h"
#include "QJsonRpcLocalServer.h"
#include "TestEnvironment.h"
#include "client/LocalServiceNames.h"
#include "client/RpcClientSxGui.h"

namespace {

using sxtest::FakeServiceProcess;

// One row of a call table: `name` labels a failed check, and `succeeded` makes the call on a given
// client and passes on the bool it returned.
struct Call {
    const char* name;
    std::function<bool(CRpcClientSxGui&)> succeeded;
};

// The order is part of the contract: the params test matches logged requests to these rows by
// index, and the mid-call death test takes kCalls[1] as the Search.
const Call kCalls[] = {
    {"SetDir", [](CRpcClientSxGui& c) { return c.SetDir("/home/u/docs"); }},
    {"Search", [](CRpcClientSxGui& c) { return c.Search("word", "/p", "n", "txt", 2); }},
    {"ShowSerlix", [](CRpcClientSxGui& c) { return c.ShowSerlix(); }},
};

// Connects a new client and makes one call, as every caller does.
ERpcCallStatus ConnectAndCall(const Call& call) {
    // The client lives for this one call, so the status returned cannot be left over from an
    // earlier one.
    CRpcClientSxGui client;
    if (!client.Connect()) {
        return client.LastStatus();
    }
    const bool succeeded = call.succeeded(client);
    // For the calls in kCalls, true and status Ok must go together. The index service's calls do
    // not keep this rule: ShowMessageBox returns true even after a timeout.
    EXPECT_EQ(succeeded, client.LastStatus() == ERpcCallStatus::Ok) << call.name;
    return client.LastStatus();
}

}  // namespace

// No fake program is started here, so Connect finds nobody at the GUI socket.
TEST(RpcClientSxGuiTest, AbsentProgramFailsAtOnceWithOneTraceLine) {
    sxtest::MessageCapture capture;
    QElapsedTimer timer;
    timer.start();
    CRpcClientSxGui client;
    EXPECT_FALSE(client.Connect());
    // The bound is well below the default short answer wait of 5000 ms, so a client that waited
    // for an answer before giving up would fail here.
    EXPECT_LT(timer.elapsed(), 2000);
    EXPECT_EQ(client.LastStatus(), ERpcCallStatus::NotConnected);
    // Counted before the loop below, so the one line belongs to Connect alone.
    EXPECT_EQ(capture.LinesStartingWith("Could not connect to Serlix, error: ").size(), 1);
    // Calls without a connection send nothing and fail.
    for (const Call& call : kCalls) {
        EXPECT_FALSE(call.succeeded(client)) << call.name;
        EXPECT_EQ(client.LastStatus(), ERpcCallStatus::NotConnected) << call.name;
    }
}

// Each successful call leaves one request in the program's log, and the log is then compared with
// the calls in the order they were made.
TEST(RpcClientSxGuiTest, AnsweringProgramTakesEachCallWithItsParams) {
    FakeServiceProcess program("gui", "answer");
    ASSERT_TRUE(program.Started());
    for (const Call& call : kCalls) {
        EXPECT_EQ(ConnectAndCall(call), ERpcCallStatus::Ok) << call.name;
    }
    // A fourth request with empty strings and -1: such values must be sent in their places, not
    // dropped, because the params are positional.
    CRpcClientSxGui client;
    ASSERT_TRUE(client.Connect());
    EXPECT_TRUE(client.Search("word", "", "", "", -1));

    const QList<QJsonObject> requests = program.Requests(4);
    // The size is asserted, not just expected, because the lines below index into the list.
    ASSERT_EQ(requests.size(), 4);
    EXPECT_EQ(requests[0].value("method").toString(), "SXRpcServer.GUI.SetDir");
    EXPECT_EQ(requests[0].value("params"), QJsonArray{"/home/u/docs"});
    EXPECT_EQ(requests[1].value("method").toString(), "SXRpcServer.GUI.Search");
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments; the one-element array above needs none.
    EXPECT_EQ(requests[1].value("params"), (QJsonArray{"word", "/p", "n", "txt", 2}));
    EXPECT_EQ(requests[2].value("method").toString(), "SXRpcServer.GUI.ShowSerlix");
    // A call without arguments leaves the member out altogether instead of sending an empty array.
    EXPECT_FALSE(requests[2].contains("params"));
    EXPECT_EQ(requests[3].value("params"), (QJsonArray{"word", "", "", "", -1}));
}

// Only a JSON true counts as success. An answer of false, null or 1 ends in the same Error status
// as a JSON-RPC error.
TEST(RpcClientSxGuiTest, FalseAndErrorAnswersAreErrors) {
    {
        // The last argument maps a method name to the result the fake gives for it. The enclosing
        // block ends this program's life before the next one starts in the same "gui" role.
        FakeServiceProcess program(
            "gui", "answer", {{"SetDir", false}, {"Search", QJsonValue::Null}, {"ShowSerlix", 1}});
        ASSERT_TRUE(program.Started());
        for (const Call& call : kCalls) {
            EXPECT_EQ(ConnectAndCall(call), ERpcCallStatus::Error) << call.name;
        }
    }
    FakeServiceProcess program("gui", "error");
    ASSERT_TRUE(program.Started());
    for (const Call& call : kCalls) {
        EXPECT_EQ(ConnectAndCall(call), ERpcCallStatus::Error) << call.name;
    }
}

// The waits are read once per process, so the shortened wait needs a process of its own and must
// be set before the first call reads it.
TEST(RpcClientSxGuiTest, SilentProgramTimesOutWithinTheWaitAndTracesAnInvalidAnswer) {
    SX_RUN_IN_OWN_PROCESS();
    qputenv("SX_RPC_GUI_WAIT_MS", "200");
    FakeServiceProcess program("gui", "silent");
    ASSERT_TRUE(program.Started());
    for (const Call& call : kCalls) {
        // A new capture for each call, so that the count of one below is per call and not a
        // running total.
        sxtest::MessageCapture capture;
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(ConnectAndCall(call), ERpcCallStatus::Timeout) << call.name;
        // The lower bound sits 50 ms under the 200 ms wait to allow for timer slack; the upper one
        // leaves room for a slow machine but still catches a wait that ignores the setting.
        EXPECT_GE(timer.elapsed(), 150) << call.name;
        EXPECT_LT(timer.elapsed(), 5000) << call.name;
        // A timeout is traced like an answer, with an invalid message in its place.
        EXPECT_EQ(capture
                      .LinesStartingWith("response received: QJsonRpcMessage(type="
                                         "QJsonRpcMessage::Invalid")
                      .size(),
                  1)
            << call.name;
    }
    // The requests did arrive, so the timeouts come from the missing answers and not from failed
    // sends.
    EXPECT_EQ(program.Requests(3).size(), 3);
}

// A lost connection must end the wait early and be reported as NotConnected, which a caller can
// tell from the Timeout of a silent program.
TEST(RpcClientSxGuiTest, ProgramThatDiesMidCallIsNotConnectedWithoutWaitingOut) {
    FakeServiceProcess program("gui", "die");
    ASSERT_TRUE(program.Started());
    QElapsedTimer timer;
    timer.start();
    // Search is chosen for its long wait: finishing within 5 s of a 10 s wait shows that the lost
    // connection ended it.
    EXPECT_EQ(ConnectAndCall(kCalls[1]), ERpcCallStatus::NotConnected);
    EXPECT_LT(timer.elapsed(), 5000);  // the Search wait is 10 s
}

// A program that hands a search to itself: its own service answers inside the
// call's nested event loop.
TEST(RpcClientSxGuiTest, OwnServiceAnswersInsideTheCall) {
    const QString logPath = sxtest::MakeTempDir("own") + "/requests.log";
    QJsonRpcLocalServer server;
    sxtest::FakeGuiService service("answer", QJsonObject(), logPath);
    ASSERT_TRUE(server.addService(&service));
    ASSERT_TRUE(server.listenUserOnly(GuiSocketPath()));
    CRpcClientSxGui client;
    ASSERT_TRUE(client.Connect());
    EXPECT_TRUE(client.Search("word", "", "", "", -1));
    // Locals are destroyed in reverse order, so `service` goes before `server`; it is taken off
    // the server while both still exist.
    ASSERT_TRUE(server.removeService(&service));
}

// The index service's disk guard calls from a thread Qt did not start.
TEST(RpcClientSxGuiTest, WorksOnAThreadOutsideQt) {
    FakeServiceProcess program("gui", "answer");
    ASSERT_TRUE(program.Started());
    // std::launch::async forces a new thread; a deferred task would never become ready in
    // wait_for. The client is created, used and destroyed inside the lambda because Qt sockets
    // belong to the thread that made them.
    std::future<bool> called = std::async(std::launch::async, []() {
        CRpcClientSxGui client;
        return client.Connect() && client.ShowSerlix();
    });
    ASSERT_EQ(called.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_TRUE(called.get());
}

// The index service's calls: a message is shown whatever the answer; a merge may
// start only on a real yes; taking an index back counts as done unless refused.
namespace {

// `mode` and `results` set up the fake program; the three flags are what the client's calls must
// then return.
struct IndexServiceCase {
    const char* mode;
    QJsonObject results;
    bool shown;
    bool merged;
    bool finished;
};

struct IndexServiceOutcome {
    bool shown;
    bool merged;
    bool finished;
};

// Makes the three calls in a fixed order, each on its own connection, so that a connection spoiled
// by one call cannot change the result of the next. The params test relies on this order.
IndexServiceOutcome CallEachOnItsOwnClient() {
    IndexServiceOutcome outcome{};
    CRpcClientSxGui show;
    CRpcClientSxGui merge;
    CRpcClientSxGui finish;
    EXPECT_TRUE(show.Connect() && merge.Connect() && finish.Connect());
    outcome.shown = show.ShowMessageBox(1473, {"/mnt/data"});
    outcome.merged = merge.TryMergeIdx("/dev/sdb1");
    outcome.finished = finish.FinishMergeIdx("/dev/sdb1");
    return outcome;
}

}  // namespace

// The rows separate three readings of one answer: a message counts as shown in every row, a merge
// needs a true, and a finish fails only on a false.
TEST(RpcClientSxGuiTest, IndexServiceCallsReadTheirAnswers) {
    SX_RUN_IN_OWN_PROCESS();
    qputenv("SX_RPC_GUI_WAIT_MS", "1000");
    const QJsonObject allFalse{
        {"ShowMessageBox", false}, {"TryMergeIdx", false}, {"FinishMergeIdx", false}};
    const QJsonObject notBoolean{
        {"ShowMessageBox", 1}, {"TryMergeIdx", "yes"}, {"FinishMergeIdx", QJsonValue::Null}};
    // In the third row "yes" is not a boolean, so TryMergeIdx gives false, while null is no
    // refusal, so FinishMergeIdx gives true. An empty `results` leaves the fake its own answers,
    // which the first row takes as a yes to all three.
    const IndexServiceCase cases[] = {
        {"answer", {}, true, true, true},          {"answer", allFalse, true, false, false},
        {"answer", notBoolean, true, false, true}, {"error", {}, true, false, true},
        {"silent", {}, true, false, true},
    };
    for (const IndexServiceCase& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " +
                     QJsonDocument(c.results).toJson(QJsonDocument::Compact).toStdString());
        FakeServiceProcess program("gui", c.mode, c.results);
        ASSERT_TRUE(program.Started());
        const IndexServiceOutcome outcome = CallEachOnItsOwnClient();
        EXPECT_EQ(outcome.shown, c.shown);
        EXPECT_EQ(outcome.merged, c.merged);
        EXPECT_EQ(outcome.finished, c.finished);
    }
}

// The two calls read the same loss in opposite ways: no answer is no permission to merge, but it
// does not stop a finish from counting as done.
TEST(RpcClientSxGuiTest, ProgramThatDiesDuringAMergeCallIsNoYes) {
    const struct {
        bool (CRpcClientSxGui::*call)(const QString&);
        bool expected;
    } calls[] = {{&CRpcClientSxGui::TryMergeIdx, false}, {&CRpcClientSxGui::FinishMergeIdx, true}};
    for (const auto& c : calls) {
        // A new program for each turn, since the previous one died on its call.
        FakeServiceProcess program("gui", "die");
        ASSERT_TRUE(program.Started());
        CRpcClientSxGui client;
        ASSERT_TRUE(client.Connect());
        EXPECT_EQ((client.*c.call)("/dev/sdb1"), c.expected);
        // The bool alone does not show that the program answered: FinishMergeIdx returns true here
        // although the status is NotConnected.
        EXPECT_EQ(client.LastStatus(), ERpcCallStatus::NotConnected);
    }
}

TEST(RpcClientSxGuiTest, IndexServiceCallsSendTheirParamsInOrder) {
    FakeServiceProcess program("gui", "answer");
    ASSERT_TRUE(program.Started());
    sxtest::MessageCapture capture;
    const IndexServiceOutcome outcome = CallEachOnItsOwnClient();
    EXPECT_TRUE(outcome.shown && outcome.merged && outcome.finished);
    EXPECT_EQ(capture.LinesStartingWith("response received: ").size(), 3);

    const QList<QJsonObject> requests = program.Requests(3);
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[0].value("method").toString(), "SXRpcServer.GUI.ShowMessageBox");
    // The list stays one nested parameter, giving [1473, ["/mnt/data"]], and is not spread over
    // the outer array.
    EXPECT_EQ(requests[0].value("params"), (QJsonArray{1473, QJsonArray{"/mnt/data"}}));
    EXPECT_EQ(requests[1].value("method").toString(), "SXRpcServer.GUI.TryMergeIdx");
    EXPECT_EQ(requests[1].value("params"), QJsonArray{"/dev/sdb1"});
    EXPECT_EQ(requests[2].value("method").toString(), "SXRpcServer.GUI.FinishMergeIdx");
    EXPECT_EQ(requests[2].value("params"), QJsonArray{"/dev/sdb1"});
}

TEST(RpcClientSxGuiTest, SilentProgramHoldsAMessageForTheWaitOnly) {
    SX_RUN_IN_OWN_PROCESS();
    qputenv("SX_RPC_GUI_WAIT_MS", "300");
    FakeServiceProcess program("gui", "silent");
    ASSERT_TRUE(program.Started());
    CRpcClientSxGui client;
    ASSERT_TRUE(client.Connect());
    QElapsedTimer timer;
    timer.start();
    // True in spite of the timeout: once the message is sent, a missing answer does not count as a
    // failure. Only LastStatus shows that nobody replied.
    EXPECT_TRUE(client.ShowMessageBox(1473, {"/"}));
    EXPECT_GE(timer.elapsed(), 250);
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_EQ(client.LastStatus(), ERpcCallStatus::Timeout);
}

// The program is running, so the calls fail only because the client was never connected; they do
// not connect by themselves. Without a connection even ShowMessageBox and FinishMergeIdx return
// false, unlike after a lost answer.
TEST(RpcClientSxGuiTest, IndexServiceCallsWithoutAConnectionSendNothing) {
    FakeServiceProcess program("gui", "answer");
    ASSERT_TRUE(program.Started());
    CRpcClientSxGui client;  // never connected
    EXPECT_FALSE(client.ShowMessageBox(1473, {"/"}));
    EXPECT_FALSE(client.TryMergeIdx("/dev/sdb1"));
    EXPECT_FALSE(client.FinishMergeIdx("/dev/sdb1"));
    EXPECT_EQ(client.LastStatus(), ERpcCallStatus::NotConnected);
    CRpcClientSxGui probe;  // a call that does get through comes first in the log
    ASSERT_TRUE(probe.Connect());
    ASSERT_TRUE(probe.ShowSerlix());
    EXPECT_EQ(program.Requests(1).front().value("method").toString(), "SXRpcServer.GUI.ShowSerlix");
}
