// The index manager's request thread: jobs run in order on one thread away from
// the caller, and a stop drops what waits while the running job finishes.
#include <gtest/gtest.h>

#include <QThread>
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "TestEnvironment.h"
#include "host/RequestWorker.h"

namespace {

TEST(RequestWorkerTest, JobsRunInOrderOnTheWorkerThread) {
    CRequestWorker worker;
    EXPECT_FALSE(worker.Post([] {}));  // not started: refused
    worker.Start();
    std::mutex mutex;
    std::vector<int> order;
    std::vector<QThread*> threads;
    // The number is captured by value so each job records its own; the mutex and vectors are
    // shared by reference and must outlive the jobs.
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(worker.Post([&, i] {
            std::lock_guard<std::mutex> lock(mutex);
            order.push_back(i);
            threads.push_back(QThread::currentThread());
        }));
    }
    worker.Post([] { throw std::runtime_error("bad request"); });  // logged, not fatal
    // Stop drops waiting jobs, so the queue has to drain first. Reaching idle also shows that the
    // throwing job did not block the worker.
    ASSERT_TRUE(sxtest::WaitUntil([&] { return worker.IsIdle(); }));
    worker.Stop();
    std::vector<int> expected(20);
    for (int i = 0; i < 20; ++i) {
        expected[i] = i;
    }
    EXPECT_EQ(order, expected);
    for (QThread* thread : threads) {
        EXPECT_NE(thread, QThread::currentThread());
        EXPECT_EQ(thread, threads.front());
    }
}

TEST(RequestWorkerTest, StopLetsTheRunningJobFinishAndDropsTheRest) {
    CRequestWorker worker;
    worker.Start();
    std::atomic<bool> running{false};
    std::atomic<bool> release{false};
    std::atomic<bool> finished{false};
    std::atomic<int> laterRuns{0};
    worker.Post([&] {
        running = true;
        while (!release) {
            QThread::msleep(1);
        }
        finished = true;
    });
    worker.Post([&] { ++laterRuns; });
    // Without this wait, the stop could come before the first job starts and drop it too, leaving
    // finished false.
    ASSERT_TRUE(sxtest::WaitUntil([&] { return running.load(); }));
    EXPECT_FALSE(worker.IsIdle());
    // Stop waits for the running job, which itself waits for release; calling it on this thread
    // would hang the test.
    std::thread stopper([&] { worker.Stop(); });
    // A refused Post shows that the stop has begun. Releasing earlier could let the worker reach
    // the counting job; empty jobs accepted meanwhile do not affect the count.
    ASSERT_TRUE(sxtest::WaitUntil([&] { return !worker.Post([] {}); }));  // stopping
    release = true;
    stopper.join();
    EXPECT_TRUE(finished);
    EXPECT_EQ(laterRuns, 0);
}

}  // namespace
