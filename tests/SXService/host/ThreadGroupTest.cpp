// Threads kept until they end: Join waits for every one and nudges the waiting ones.
#include <gtest/gtest.h>

#include <QThread>
#include <atomic>
#include <stdexcept>

#include "host/ThreadGroup.h"

namespace {

TEST(ThreadGroupTest, JoinWaitsForEveryTaskAndNudgesUntilTheyEnd) {
    CThreadGroup group;
    std::atomic<bool> cancel{false};
    std::atomic<int> ended{0};
    for (int i = 0; i < 4; ++i) {
        group.Start([&] {
            while (!cancel) {  // like a sync that only a cancel ends
                QThread::msleep(1);
            }
            ++ended;
        });
    }
    group.Start([] { throw std::runtime_error("failed task"); });  // logged, not fatal
    EXPECT_GE(group.RunningCount(), 4);
    int nudges = 0;
    group.Join([&] {
        ++nudges;
        cancel = true;
    });
    EXPECT_EQ(ended, 4);
    EXPECT_GE(nudges, 1);
    EXPECT_EQ(group.RunningCount(), 0);
}

}  // namespace
