// The running-instance client against fake search programs: in another process
// (answering, false, error, silent, dying) and in this one (its own service answers
// inside the call's nested event loop); absent, it fails at once with one trace line.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <functional>

#include "FakeLocalServices.h"
#include "MessageCapture.h"
#include "QJsonRpcLocalServer.h"
#include "TestEnvironment.h"
#include "client/LocalServiceNames.h"
#include "client/RpcClientSxGui.h"

namespace {

using sxtest::FakeServiceProcess;

struct Call {
    const char* name;
    std::function<bool(CRpcClientSxGui&)> succeeded;
};

const Call kCalls[] = {
    {"SetDir", [](CRpcClientSxGui& c) { return c.SetDir("/home/u/docs"); }},
    {"Search", [](CRpcClientSxGui& c) { return c.Search("word", "/p", "n", "txt", 2); }},
    {"ShowSerlix", [](CRpcClientSxGui& c) { return c.ShowSerlix(); }},
};

// Connects a new client and makes one call, as every caller does.
ERpcCallStatus ConnectAndCall(const Call& call) {
    CRpcClientSxGui client;
    if (!client.Connect()) {
        return client.LastStatus();
    }
    const bool succeeded = call.succeeded(client);
    EXPECT_EQ(succeeded, client.LastStatus() == ERpcCallStatus::Ok) << call.name;
    return client.LastStatus();
}

}  // namespace

TEST(RpcClientSxGuiTest, AbsentProgramFailsAtOnceWithOneTraceLine) {
    sxtest::MessageCapture capture;
    QElapsedTimer timer;
    timer.start();
    CRpcClientSxGui client;
    EXPECT_FALSE(client.Connect());
    EXPECT_LT(timer.elapsed(), 2000);
    EXPECT_EQ(client.LastStatus(), ERpcCallStatus::NotConnected);
    EXPECT_EQ(capture.LinesStartingWith("Could not connect to Serlix, error: ").size(), 1);
    // Calls without a connection send nothing and fail.
    for (const Call& call : kCalls) {
        EXPECT_FALSE(call.succeeded(client)) << call.name;
        EXPECT_EQ(client.LastStatus(), ERpcCallStatus::NotConnected) << call.name;
    }
}

TEST(RpcClientSxGuiTest, AnsweringProgramTakesEachCallWithItsParams) {
    FakeServiceProcess program("gui", "answer");
    ASSERT_TRUE(program.Started());
    for (const Call& call : kCalls) {
        EXPECT_EQ(ConnectAndCall(call), ERpcCallStatus::Ok) << call.name;
    }
    CRpcClientSxGui client;
    ASSERT_TRUE(client.Connect());
    EXPECT_TRUE(client.Search("word", "", "", "", -1));

    const QList<QJsonObject> requests = program.Requests(4);
    ASSERT_EQ(requests.size(), 4);
    EXPECT_EQ(requests[0].value("method").toString(), "SXRpcServer.GUI.SetDir");
    EXPECT_EQ(requests[0].value("params"), QJsonArray{"/home/u/docs"});
    EXPECT_EQ(requests[1].value("method").toString(), "SXRpcServer.GUI.Search");
    EXPECT_EQ(requests[1].value("params"), (QJsonArray{"word", "/p", "n", "txt", 2}));
    EXPECT_EQ(requests[2].value("method").toString(), "SXRpcServer.GUI.ShowSerlix");
    EXPECT_FALSE(requests[2].contains("params"));
    EXPECT_EQ(requests[3].value("params"), (QJsonArray{"word", "", "", "", -1}));
}

TEST(RpcClientSxGuiTest, FalseAndErrorAnswersAreErrors) {
    {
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

TEST(RpcClientSxGuiTest, SilentProgramTimesOutWithinTheWaitAndTracesAnInvalidAnswer) {
    qputenv("SX_RPC_GUI_WAIT_MS", "200");
    FakeServiceProcess program("gui", "silent");
    ASSERT_TRUE(program.Started());
    for (const Call& call : kCalls) {
        sxtest::MessageCapture capture;
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(ConnectAndCall(call), ERpcCallStatus::Timeout) << call.name;
        EXPECT_GE(timer.elapsed(), 150) << call.name;
        EXPECT_LT(timer.elapsed(), 5000) << call.name;
        EXPECT_EQ(capture
                      .LinesStartingWith("response received: QJsonRpcMessage(type="
                                         "QJsonRpcMessage::Invalid")
                      .size(),
                  1)
            << call.name;
    }
    EXPECT_EQ(program.Requests(3).size(), 3);
}

TEST(RpcClientSxGuiTest, ProgramThatDiesMidCallIsNotConnectedWithoutWaitingOut) {
    FakeServiceProcess program("gui", "die");
    ASSERT_TRUE(program.Started());
    QElapsedTimer timer;
    timer.start();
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
    ASSERT_TRUE(server.removeService(&service));
}
