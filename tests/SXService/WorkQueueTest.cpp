// The work queues of the indexing pipeline: weights and room, the three consumer
// kinds, bounded retries and drops, idleness, own-queue pushes, end-when-empty,
// destruction with pending work, and a many-producer run that must neither lose
// nor duplicate an item.
#include <gtest/gtest.h>

#include <QThread>
#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "TestEnvironment.h"
#include "indexer/AsyncDeque.h"
#include "indexer/AsyncDequeOmp.h"
#include "indexer/AsyncDequeThreadPool.h"

namespace {

// The default weight is what the capacity figures in the tests rest on: eight queued items weigh 8
// * 384 = 3072, and a capacity of 384 * 50 has room for fifty of them.
struct Item {
    int id = 0;
    qint64 weight = 384;
};

// What a queue did: items run (in order), done, dropped, and the most items run at once.
struct Record {
    // Guards runs, done, dropped and failOnce while a queue is working. The tests fill the id sets
    // before Start; throwing is read without the lock, so it must not change once callbacks can
    // run.
    std::mutex mutex;
    std::vector<int> runs;
    // A multiset keeps repeats, so an item reported done twice raises the count instead of
    // vanishing into the first entry.
    std::multiset<int> done;
    std::multiset<int> dropped;
    std::atomic<int> running{0};
    std::atomic<int> maxRunning{0};
    std::atomic<bool> release{true};  // callbacks block while false
    std::set<int> failOnce;           // ids whose first run returns false
    std::set<int> alwaysFail;
    std::set<int> throwing;

    // Raises the maximum without a lock. When the exchange fails, seen is reloaded and compared
    // again: if one worker enters as 1 and another as 2, and the 2 is stored first, the first
    // worker then sees 2 and leaves it alone.
    void Enter() {
        const int now = ++running;
        int seen = maxRunning.load();
        while (now > seen && !maxRunning.compare_exchange_weak(seen, now)) {
        }
    }
    int DoneCount() {
        std::lock_guard<std::mutex> lock(mutex);
        return static_cast<int>(done.size());
    }
    int DroppedCount() {
        std::lock_guard<std::mutex> lock(mutex);
        return static_cast<int>(dropped.size());
    }
};

// The run is counted before the gate, so a test can hold release at false and wait until a known
// number of items sit inside the callback. The run is recorded only after the gate opens, and
// failing or throwing runs are recorded too.
bool RecordingCallback(Item& item, void* user) {
    auto* record = static_cast<Record*>(user);
    record->Enter();
    while (!record->release.load()) {
        std::this_thread::yield();
    }
    bool result = true;
    {
        std::lock_guard<std::mutex> lock(record->mutex);
        record->runs.push_back(item.id);
        // erase returns 1 only for the first run of an id in failOnce, so its second run succeeds.
        // Ids in alwaysFail stay in their set and fail on each run.
        if (record->failOnce.erase(item.id) > 0 || record->alwaysFail.count(item.id) > 0) {
            result = false;
        }
    }
    // Counted out before the throw below, otherwise a throwing item would leave running one too
    // high for good.
    --record->running;
    if (record->throwing.count(item.id) > 0) {
        throw std::runtime_error("broken item");
    }
    return result;
}

void RecordDrop(const Item& item, void* user) {
    auto* record = static_cast<Record*>(user);
    std::lock_guard<std::mutex> lock(record->mutex);
    record->dropped.insert(item.id);
}

// Fills done from the queue's own report and not from the callback, so a test can tell an item
// that merely ran from one the queue counts as finished.
class RecordingObserver : public CSyncDequeCallBack<Item> {
public:
    explicit RecordingObserver(Record* record) : m_record(record) {}
    void OnPushed(const Item&) override { ++pushed; }
    void OnDone(const Item& item) override {
        std::lock_guard<std::mutex> lock(m_record->mutex);
        m_record->done.insert(item.id);
    }
    std::atomic<int> pushed{0};

private:
    Record* m_record;
};

// RecordDrop casts its user pointer to a Record although only SetCallback is given one, so both
// callbacks rely on sharing that pointer. The record has to stay alive while the queue can still
// call them. The returned observer is for reading its counter; the tests do not delete it.
template <class Queue>
RecordingObserver* Wire(Queue& queue, Record& record) {
    queue.SetCallback(&RecordingCallback, &record);
    queue.SetDropCallback(&RecordDrop);
    queue.SetRetryPolicy(3, 1);
    auto* observer = new RecordingObserver(&record);
    queue.SetObserver(observer);
    return observer;
}

Item MakeItem(int id, qint64 weight = 384) {
    Item item;
    item.id = id;
    item.weight = weight;
    return item;
}

}  // namespace

TEST(SyncDequeTest, WeightsAndFreeSpace) {
    CSyncDeque<Item> queue;
    // Two items of 600 exceed the capacity by 200, which must show as 0 free and not -200. Popping
    // one leaves 600 queued and 400 free.
    queue.SetCapacity(1000);
    EXPECT_EQ(queue.FreeSpace(), 1000);
    queue.Push(MakeItem(1, 600), true);
    queue.Push(MakeItem(2, 600), false);  // at the front
    EXPECT_EQ(queue.GetWeightSum(), 1200);
    EXPECT_EQ(queue.FreeSpace(), 0);  // never negative

    // Item 2 was pushed second but at the front, so it has to come out first.
    Item out;
    ASSERT_TRUE(queue.TryPop(out));
    EXPECT_EQ(out.id, 2);
    EXPECT_EQ(queue.FreeSpace(), 400);
    ASSERT_TRUE(queue.TryPop(out));
    EXPECT_EQ(out.id, 1);
    EXPECT_FALSE(queue.TryPop(out));
    EXPECT_EQ(queue.GetWeightSum(), 0);
}

TEST(SyncDequeTest, WeightSumNeverGoesNegative) {
    CSyncDeque<Item> queue;
    // The plain sum would be 10 - 50 = -40, and -50 once item 1 is popped. The queue must report 0
    // instead, or the free space would exceed the capacity.
    queue.Push(MakeItem(1, 10), true);
    queue.Push(MakeItem(2, -50), true);  // a bogus weight
    Item out;
    ASSERT_TRUE(queue.TryPop(out));
    EXPECT_EQ(queue.GetWeightSum(), 0);
    queue.Clear();
    EXPECT_EQ(queue.Size(), 0);
    EXPECT_EQ(queue.FreeSpace(), CSyncDeque<Item>::kDefaultCapacity);
}

TEST(AsyncDequeTest, FailedItemGoesBehindTheOthersAndIsNotReportedDone) {
    Record record;
    record.failOnce = {2};
    CAsyncDeque<Item> queue;
    RecordingObserver* observer = Wire(queue, record);
    // All three items are queued before the consumer starts, which fixes the order of the runs:
    // item 2 fails on its first run, and its retry comes after item 3.
    for (int id = 1; id <= 3; ++id) {
        queue.PushBack(MakeItem(id), false);
    }
    EXPECT_EQ(observer->pushed.load(), 3);
    queue.Start(QThread::LowPriority);
    ASSERT_TRUE(sxtest::WaitUntil([&] { return queue.IsDrained(); }));
    std::lock_guard<std::mutex> lock(record.mutex);
    EXPECT_EQ(record.runs, (std::vector<int>{1, 2, 3, 2}));
    EXPECT_EQ(record.done, (std::multiset<int>{1, 2, 3}));
    EXPECT_TRUE(record.dropped.empty());
}

TEST(AsyncDequeTest, RetriesAreBoundedThenTheItemIsDropped) {
    Record record;
    // Item 7 fails by returning false and item 8 by throwing. Item 9 is queued behind them to show
    // that neither failure ends the consumer.
    record.alwaysFail = {7};
    record.throwing = {8};
    CAsyncDeque<Item> queue;
    Wire(queue, record);
    queue.PushBack(MakeItem(7), false);
    queue.PushBack(MakeItem(8), false);
    queue.PushBack(MakeItem(9), false);
    queue.Start(QThread::LowPriority);
    ASSERT_TRUE(sxtest::WaitUntil([&] { return queue.IsDrained(); }));
    std::lock_guard<std::mutex> lock(record.mutex);
    EXPECT_EQ(std::count(record.runs.begin(), record.runs.end(), 7), 3);  // the retry limit
    EXPECT_EQ(record.dropped, (std::multiset<int>{7, 8}));  // a throwing item is dropped too
    EXPECT_EQ(record.done, (std::multiset<int>{9}));        // and the consumer went on
}

TEST(AsyncDequeTest, PushWithoutWaitOverfillsAndPushWithWaitBlocksForRoom) {
    Record record;
    CAsyncDeque<Item> queue;
    Wire(queue, record);
    queue.SetCapacity(1000);
    queue.PushBack(MakeItem(1, 900), false);
    queue.PushBack(MakeItem(2, 900), false);  // no wait: accepted at once
    EXPECT_EQ(queue.GetWeightSum(), 1800);

    // With 1800 queued against a capacity of 1000 there is no room, so this push has to block. The
    // short wait below is expected to run out; a push that did not block would set the flag within
    // it.
    std::atomic<bool> pushed{false};
    std::thread producer([&] {
        queue.PushBack(MakeItem(3), true);
        pushed = true;
    });
    // No consumer runs: the producer must still be waiting for room.
    EXPECT_FALSE(sxtest::WaitUntil([&] { return pushed.load(); }, 200));
    queue.Start(QThread::LowPriority);
    EXPECT_TRUE(sxtest::WaitUntil([&] { return pushed.load(); }));
    producer.join();
    ASSERT_TRUE(sxtest::WaitUntil([&] { return queue.IsDrained(); }));
    EXPECT_EQ(record.DoneCount(), 3);
}

TEST(AsyncDequeTest, StopReleasesAWaitingProducerAndKeepsQueuedItems) {
    CAsyncDeque<Item> queue;
    Record record;
    Wire(queue, record);
    queue.SetCapacity(100);
    queue.PushBack(MakeItem(1, 500), false);
    std::thread producer([&] { queue.PushBack(MakeItem(2), true); });
    // The producer may or may not have reached its wait when Stop comes, and the expected result
    // is the same: its push returns and item 2 is queued behind item 1. No consumer was started,
    // so nothing is done.
    queue.Stop();
    producer.join();
    EXPECT_EQ(queue.Size(), 2);
    EXPECT_EQ(record.DoneCount(), 0);
}

TEST(AsyncDequeTest, IsDrainedSeesTheItemBeingWorkedOn) {
    Record record;
    record.release = false;
    CAsyncDeque<Item> queue;
    Wire(queue, record);
    queue.PushBack(MakeItem(1), false);
    queue.Start(QThread::LowPriority);
    ASSERT_TRUE(sxtest::WaitUntil([&] { return record.running.load() == 1; }));
    // The only item has left the queue but is held in the callback. An empty queue is therefore
    // not enough for IsDrained, which also has to count the item in work.
    EXPECT_EQ(queue.Size(), 0);
    EXPECT_FALSE(queue.IsDrained());
    record.release = true;
    EXPECT_TRUE(sxtest::WaitUntil([&] { return queue.IsDrained(); }));
}

TEST(AsyncDequeTest, EndWhenEmptyCompletesTheItemsThenTheThreadEnds) {
    Record record;
    CAsyncDeque<Item> queue;
    Wire(queue, record);
    queue.PushBack(MakeItem(1), false);
    queue.PushBack(MakeItem(2), false);
    // Set while two items are already waiting, so the thread has to finish both before it ends.
    // Join returning true shows that it ended by itself, with no call to Stop.
    queue.SetEndWhenEmpty(true);
    queue.Start(QThread::LowPriority);
    ASSERT_TRUE(queue.Join(10000));
    EXPECT_EQ(record.DoneCount(), 2);
}

TEST(AsyncDequeOmpTest, TeamSizeBoundsTheItemsRunAtOnce) {
    struct Case {
        int teamSize;
        int expectedMax;
    };
    // With the callbacks held, the running count can reach the team size only if that many items
    // run in parallel. A team of 1 leaves 7 - 1 = 6 queued and a team of 3 leaves 4.
    for (const Case& c : {Case{1, 1}, Case{3, 3}}) {
        Record record;
        record.release = false;
        CAsyncDequeOmp<Item> queue;
        Wire(queue, record);
        queue.SetTeamSize(c.teamSize);
        for (int id = 0; id < 7; ++id) {
            queue.PushBack(MakeItem(id), false);
        }
        queue.Start();
        ASSERT_TRUE(sxtest::WaitUntil([&] { return record.running.load() == c.expectedMax; }));
        EXPECT_EQ(queue.Size(), 7 - c.expectedMax) << c.teamSize;
        record.release = true;
        ASSERT_TRUE(sxtest::WaitUntil([&] { return queue.IsDrained(); }));
        // Checked after the gate has opened, so it covers the later items as well and not just the
        // first team.
        EXPECT_EQ(record.maxRunning.load(), c.expectedMax) << c.teamSize;
        EXPECT_EQ(record.DoneCount(), 7);
    }
}

TEST(AsyncDequeThreadPoolTest, BacklogStaysInTheQueueNotInThePool) {
    Record record;
    record.release = false;
    CAsyncDequeThreadPool<Item> queue;
    Wire(queue, record);
    // Two of the ten items are held in the callback, so eight must still be counted by the queue,
    // with a weight of 8 * 384 = 3072.
    queue.SetMaxThreads(2);
    for (int id = 0; id < 10; ++id) {
        queue.PushBack(MakeItem(id), false);
    }
    queue.Start();
    ASSERT_TRUE(sxtest::WaitUntil([&] { return record.running.load() == 2; }));
    EXPECT_EQ(queue.InFlight(), 2);
    EXPECT_EQ(queue.Size(), 8);  // capacity and idleness still see the backlog
    EXPECT_EQ(queue.GetWeightSum(), 8 * 384);
    record.release = true;
    ASSERT_TRUE(sxtest::WaitUntil([&] { return queue.IsDrained(); }));
    EXPECT_EQ(record.DoneCount(), 10);
    EXPECT_EQ(record.maxRunning.load(), 2);
}

namespace {
// A worker of a full queue that pushes a follow-up item onto its own queue.
struct SelfFeeding {
    CAsyncDequeThreadPool<Item>* queue = nullptr;
    std::atomic<int> done{0};
};
// Ids 0 to 49 each push one child with an id from 100 to 149. Children are not below 50 and push
// nothing, so the chain ends after 50 + 50 = 100 runs.
bool PushChild(Item& item, void* user) {
    auto* feed = static_cast<SelfFeeding*>(user);
    if (item.id < 50) {
        feed->queue->PushFront(MakeItem(item.id + 100, 1000), true);  // must not wait
    }
    ++feed->done;
    return true;
}
}  // namespace

TEST(AsyncDequeThreadPoolTest, AWorkerNeverWaitsForRoomInItsOwnQueue) {
    SelfFeeding feed;
    CAsyncDequeThreadPool<Item> queue;
    // Has to be set before Start, because the callback pushes through this pointer.
    feed.queue = &queue;
    queue.SetCallback(&PushChild, &feed);
    queue.SetCapacity(500);  // always full once a child is queued
    queue.SetMaxThreads(2);
    for (int id = 0; id < 50; ++id) {
        queue.PushBack(MakeItem(id, 600), false);
    }
    queue.Start();
    ASSERT_TRUE(sxtest::WaitUntil([&] { return queue.IsDrained(); }));
    EXPECT_EQ(feed.done.load(), 100);
}

TEST(AsyncDequeThreadPoolTest, FailedItemIsDispatchedAgainWithoutAnotherPush) {
    Record record;
    record.failOnce = {1};
    CAsyncDequeThreadPool<Item> queue;
    Wire(queue, record);
    // This is the only push, so nothing but the queue itself can bring the failed item back. If it
    // did not, the item would stay queued and the wait for IsDrained would run out.
    queue.PushBack(MakeItem(1), false);
    queue.Start();
    ASSERT_TRUE(sxtest::WaitUntil([&] { return queue.IsDrained(); }));
    EXPECT_EQ(record.DoneCount(), 1);
}

TEST(AsyncDequeThreadPoolTest, DestroyingWithPendingWorkReportsNothingDone) {
    Record record;
    record.release = false;
    auto queue = std::make_unique<CAsyncDequeThreadPool<Item>>();
    Wire(*queue, record);
    queue->SetMaxThreads(1);
    for (int id = 0; id < 5; ++id) {
        queue->PushBack(MakeItem(id), false);
    }
    queue->Start();
    ASSERT_TRUE(sxtest::WaitUntil([&] { return record.running.load() == 1; }));
    // The releaser needs its own pointer because reset changes the unique_ptr on the main thread.
    // The queue stays valid during the loop: its destructor waits for the running item, which is
    // held until release is set after the last IsStopped call.
    CAsyncDequeThreadPool<Item>* raw = queue.get();
    std::thread releaser([&] {
        // Lets the one running item end once the destructor has signalled the stop.
        while (!raw->IsStopped()) {
            std::this_thread::yield();
        }
        record.release = true;
    });
    queue.reset();  // joins the dispatcher and waits for the running worker
    releaser.join();
    EXPECT_EQ(record.DoneCount(), 1);  // only the item that was running
    // Read without the lock, as the queue and its workers are gone by now. The size of 1 shows
    // that the four queued items were not even started.
    EXPECT_EQ(record.runs.size(), 1u);
}

TEST(WorkQueueStressTest, ManyProducersLoseAndDuplicateNothing) {
    constexpr int kProducers = 4;
    constexpr int kPerProducer = 1000;
    Record poolRecord, ompRecord, threadRecord;
    CAsyncDequeThreadPool<Item> pool;
    CAsyncDequeOmp<Item> omp;
    CAsyncDeque<Item> single;
    Wire(pool, poolRecord);
    Wire(omp, ompRecord);
    omp.SetTeamSize(2);  // OpenMP barriers spin: keep the test light on a busy machine
    Wire(single, threadRecord);
    for (auto* capacity :
         {static_cast<CSyncDeque<Item>*>(&pool), static_cast<CSyncDeque<Item>*>(&omp),
          static_cast<CSyncDeque<Item>*>(&single)}) {
        capacity->SetCapacity(384 * 50);  // producers really wait for room
    }
    pool.Start();
    omp.Start();
    single.Start(QThread::LowPriority);
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        // p is captured by value because the loop changes it while earlier threads still run.
        producers.emplace_back([&, p] {
            for (int i = 0; i < kPerProducer; ++i) {
                // Gives each item an id of its own from 0 to 3999; producer 2 makes 2005 for its
                // item 5. Each of the three queues receives the full range.
                const int id = p * kPerProducer + i;
                pool.PushBack(MakeItem(id), true);
                omp.PushFront(MakeItem(id), true);
                single.PushBack(MakeItem(id), true);
            }
        });
    }
    for (std::thread& producer : producers) {
        producer.join();
    }
    constexpr int kTotal = kProducers * kPerProducer;
    for (Record* record : {&poolRecord, &ompRecord, &threadRecord}) {
        ASSERT_TRUE(sxtest::WaitUntil([&] { return record->DoneCount() == kTotal; }, 60000));
        std::lock_guard<std::mutex> lock(record->mutex);
        // The count alone would miss a loss offset by a repeat: 4000 reports with one id lost and
        // one doubled hold only 3999 distinct ids.
        EXPECT_EQ(std::set<int>(record->done.begin(), record->done.end()).size(),
                  static_cast<size_t>(kTotal));
    }
    // A worker records its item before the queue counts it finished.
    EXPECT_TRUE(sxtest::WaitUntil([&] { return pool.IsDrained(); }, 10000));
    EXPECT_TRUE(sxtest::WaitUntil([&] { return omp.IsDrained(); }, 10000));
    EXPECT_TRUE(sxtest::WaitUntil([&] { return single.IsDrained(); }, 10000));
}
