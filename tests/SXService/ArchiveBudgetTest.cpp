// An archive tree's extraction budget: its limit from the free space, drawing
// until it is spent, and the batch window that holds a walk until indexed
// members leave it (or the indexer stops).
#include "indexer/ArchiveBudget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

constexpr qint64 kGiB = qint64(1) << 30;
constexpr qint64 kMiB = qint64(1) << 20;

}  // namespace

TEST(ArchiveBudget, LimitIsASmallShareOfTheFreeSpaceAboveTheFloor) {
    const struct {
        qint64 freeBytes;
        qint64 limit;
    } cases[] = {
        {500 * kGiB, 4 * kGiB},         // capped
        {20 * kGiB, 2 * kGiB},          // a tenth of the free space
        {kGiB + 50 * kMiB, 50 * kMiB},  // never below the floor
        {kGiB / 2, 0},                  // nothing below it
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CArchiveBudget::LimitFor(c.freeBytes), c.limit) << c.freeBytes;
    }
    EXPECT_EQ(CArchiveBudget::BatchFor(4 * kGiB), 64 * kMiB);
    EXPECT_EQ(CArchiveBudget::BatchFor(100 * kMiB), 25 * kMiB);
}

TEST(ArchiveBudget, DrawsUntilSpentAndReportsTheFirstRefusalOnce) {
    CArchiveBudget budget(1000);
    EXPECT_TRUE(budget.Draw(600));
    EXPECT_FALSE(budget.Draw(500));
    EXPECT_TRUE(budget.Draw(400));
    EXPECT_FALSE(budget.Draw(1));
    EXPECT_TRUE(budget.Draw(0));
    EXPECT_TRUE(budget.TakeFirstRefusal());
    EXPECT_FALSE(budget.TakeFirstRefusal());
}

TEST(ArchiveBudget, WindowWaitsForBytesToLeaveOrForTheStop) {
    CArchiveBudget budget(400);  // a window of 100 bytes
    std::atomic<bool> stop{false};
    ASSERT_TRUE(budget.EnterWindow(60, stop));
    // An item larger than the window still goes when the window is empty.
    CArchiveBudget alone(400);
    EXPECT_TRUE(alone.EnterWindow(500, stop));

    std::atomic<bool> entered{false};
    std::thread waiter([&] { entered = budget.EnterWindow(60, stop); });
    budget.LeaveWindow(60);
    waiter.join();
    EXPECT_TRUE(entered);

    std::atomic<int> result{-1};
    std::thread stopped([&] { result = budget.EnterWindow(60, stop) ? 1 : 0; });
    stop = true;
    stopped.join();
    EXPECT_EQ(result, 0);
}
