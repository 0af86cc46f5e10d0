// The shared network pool: reuse by width, its bound, replacing the least
// recently used idle network, waiting while every network is busy, and a load
// that fails. The networks are never run, so empty ones stand in.
#include <gtest/gtest.h>

#include "NetPool.h"

#include <atomic>
#include <future>
#include <map>
#include <mutex>
#include <vector>

namespace {

// Counts the loads per width; a width in `failing` does not load.
struct CountingLoader {
    std::mutex mutex;
    std::map<int, int> loads;
    std::vector<int> failing;

    NetPool::Loader loader() {
        return [this](int width) -> std::unique_ptr<OnnxNet> {
            std::lock_guard<std::mutex> lock(mutex);
            ++loads[width];
            for (const int bad : failing) {
                if (bad == width) {
                    return nullptr;
                }
            }
            return std::make_unique<OnnxNet>();
        };
    }
};

}  // namespace

TEST(NetPoolTest, ReusesAnIdleNetworkOfTheSameWidth) {
    CountingLoader counter;
    NetPool pool(4, counter.loader());
    const OnnxNet* first = nullptr;
    {
        const NetPool::Lease lease = pool.acquire(320);
        first = lease.net();
        ASSERT_NE(first, nullptr);
    }
    const NetPool::Lease again = pool.acquire(320);
    EXPECT_EQ(again.net(), first);
    EXPECT_EQ(counter.loads[320], 1);
    // A second thread's lease of the same width while the first is held gets its own.
    const NetPool::Lease other = pool.acquire(320);
    EXPECT_NE(other.net(), nullptr);
    EXPECT_NE(other.net(), first);
    EXPECT_EQ(counter.loads[320], 2);
}

TEST(NetPoolTest, StaysWithinItsCapacityByReplacingTheLeastRecentlyUsed) {
    CountingLoader counter;
    NetPool pool(2, counter.loader());
    { const NetPool::Lease a = pool.acquire(320); }
    { const NetPool::Lease b = pool.acquire(480); }
    { const NetPool::Lease a = pool.acquire(320); }  // 480 is now the least recently used
    { const NetPool::Lease c = pool.acquire(640); }
    EXPECT_EQ(pool.size(), 2u);
    { const NetPool::Lease a = pool.acquire(320); }
    EXPECT_EQ(counter.loads[320], 1);  // kept
    { const NetPool::Lease b = pool.acquire(480); }
    EXPECT_EQ(counter.loads[480], 2);  // was replaced, so loaded again
    EXPECT_EQ(pool.size(), 2u);
}

TEST(NetPoolTest, AFullPoolOfBusyNetworksMakesTheNextLeaseWait) {
    CountingLoader counter;
    NetPool pool(1, counter.loader());
    auto held = std::make_unique<NetPool::Lease>(pool.acquire(320));
    ASSERT_NE(held->net(), nullptr);
    std::atomic<bool> leased{false};
    auto waiter = std::async(std::launch::async, [&] {
        const NetPool::Lease lease = pool.acquire(480);
        leased = true;
        return lease.net() != nullptr;
    });
    // It cannot have a network while the only one is held.
    EXPECT_EQ(waiter.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    EXPECT_FALSE(leased);
    held.reset();
    EXPECT_TRUE(waiter.get());
    EXPECT_EQ(pool.size(), 1u);
    EXPECT_EQ(counter.loads[480], 1);
}

TEST(NetPoolTest, ANetworkThatDoesNotLoadGivesAnEmptyLeaseAndNoEntry) {
    CountingLoader counter;
    counter.failing = {9999};
    NetPool pool(2, counter.loader());
    {
        const NetPool::Lease bad = pool.acquire(9999);
        EXPECT_EQ(bad.net(), nullptr);
    }
    EXPECT_EQ(pool.size(), 0u);
    const NetPool::Lease good = pool.acquire(320);
    EXPECT_NE(good.net(), nullptr);
    EXPECT_EQ(pool.size(), 1u);
}
