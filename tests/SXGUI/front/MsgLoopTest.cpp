// The relay objects: requests of another thread reach the window's slots on the
// window's thread, in order; the start question returns the window's answer and
// false at once for a window without the slot; the global relay is one object.
#include <gtest/gtest.h>

#include <QThread>
#include <atomic>
#include <thread>

#include "FrontDoubles.h"
#include "TestEnvironment.h"
#include "front/MsgLoop.h"
#include "front/MsgLoopGlobal.h"

namespace {

TEST(MsgLoop, RequestsOfAnotherThreadReachTheWindowInOrder) {
    sxtest::RecordingWindow window;
    window.m_answerStart = true;
    sxtest::RecordingUi ui;
    CMsgLoop* relay = new CMsgLoop(&window, &ui);
    EXPECT_EQ(relay->GetUiCallBack(), &ui);

    std::atomic<int> answer{-1};
    std::atomic<bool> closed{false};
    std::thread worker([&] {
        relay->ShowMsgBox(1249, true);
        relay->ShowMsgBox(1138, false);
        relay->CloseMsgBox(1249);  // returns once the window has closed it
        closed = window.m_closed.contains(1249);
        answer = relay->AskForStartSrv() ? 1 : 0;
    });
    EXPECT_TRUE(sxtest::WaitUntil([&] { return answer >= 0; }));
    worker.join();
    EXPECT_TRUE(closed);
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(window.m_asked, 1);
    const QList<QPair<qint32, bool>> shown = {{1249, true}, {1138, false}};
    EXPECT_EQ(window.m_shown, shown);
}

TEST(MsgLoop, AWindowWithoutTheSlotAnswersNoAtOnce) {
    QObject window;
    CMsgLoop* relay = new CMsgLoop(&window, nullptr);
    bool answer = true;
    std::thread worker([&] { answer = relay->AskForStartSrv(); });
    worker.join();  // no event loop runs: it must not wait for the window
    EXPECT_FALSE(answer);
    relay->CloseMsgBox(1249);  // nothing to close, nothing waits
}

TEST(MsgLoopGlobal, IsOneObjectForTheProcess) {
    CMsgLoopGlobal* first = CSingleton<CMsgLoopGlobal>::Instance();
    EXPECT_EQ(CSingleton<CMsgLoopGlobal>::Instance(), first);
    emit first->msgShowMsgBox(1473, {"/"});  // nobody listens: nothing happens
}

}  // namespace
