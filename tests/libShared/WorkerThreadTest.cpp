// Worker thread: every type and schedule, waits that begin after the task ended,
// self-deletion only after the constructor returned, exceptions in tasks, and use
// from a thread that is not the main thread.
#include "thread/WorkerThread.h"

#include "TestEnvironment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QTimer>
#include <atomic>
#include <future>
#include <stdexcept>

namespace {

// Bounded so that a broken worker fails the test instead of hanging it.
bool WaitForFlag(const std::atomic<bool>& flag, int timeoutMs = 10000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!flag.load()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QThread::yieldCurrentThread();
    }
    return true;
}

bool WaitDeleted(const QPointer<CWorkerThread>& worker) {
    return sxtest::WaitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return worker.isNull();
    });
}

// Counts done() and notes whether it came on the creating (main) thread.
struct DoneProbe : QObject {
    int count = 0;
    bool onCreatorThread = true;
    void Watch(CWorkerThread* worker) {
        connect(worker, &CWorkerThread::done, this, [this] {
            ++count;
            onCreatorThread = onCreatorThread && QThread::currentThread() == thread();
        });
    }
};

// Notes whether a worker was destroyed before its constructor had returned.
struct LifetimeProbe : CWorkerThread {
    template <class Task>
    LifetimeProbe(Type type, Schedule schedule, Task&& task, const bool* constructed, bool* early)
        : CWorkerThread(type, schedule, std::forward<Task>(task)),
          m_constructed(constructed),
          m_early(early) {}
    ~LifetimeProbe() override { *m_early = !*m_constructed; }
    const bool* m_constructed;
    bool* m_early;
};

}  // namespace

TEST(WorkerThreadTest, StartOnlyReturnsAtOnce) {
    for (auto type : {CWorkerThread::OwnedByCreator, CWorkerThread::DeleteWhenDone}) {
        std::atomic<bool> release{false};
        std::atomic<bool> ran{false};
        DoneProbe probe;
        QPointer<CWorkerThread> worker(new CWorkerThread(type, CWorkerThread::StartOnly, [&] {
            WaitForFlag(release);
            ran = true;
        }));
        probe.Watch(worker);
        EXPECT_FALSE(ran.load()) << "type " << type;
        release = true;
        ASSERT_TRUE(sxtest::WaitUntil([&] { return probe.count == 1; })) << "type " << type;
        EXPECT_TRUE(ran.load());
        EXPECT_TRUE(probe.onCreatorThread);
        if (type == CWorkerThread::DeleteWhenDone) {
            EXPECT_TRUE(WaitDeleted(worker));
        } else {
            ASSERT_FALSE(worker.isNull());  // the creator owns it
            delete worker.data();
        }
    }
}

TEST(WorkerThreadTest, BlockUntilDoneReturnsAfterTheTask) {
    for (auto type : {CWorkerThread::OwnedByCreator, CWorkerThread::DeleteWhenDone}) {
        bool ran = false;
        DoneProbe probe;
        QPointer<CWorkerThread> worker(
            new CWorkerThread(type, CWorkerThread::BlockUntilDone, [&] { ran = true; }));
        EXPECT_TRUE(ran) << "type " << type;
        probe.Watch(worker);
        ASSERT_TRUE(sxtest::WaitUntil([&] { return probe.count == 1; })) << "type " << type;
        if (type == CWorkerThread::DeleteWhenDone) {
            EXPECT_TRUE(WaitDeleted(worker));
        } else {
            delete worker.data();
        }
    }
}

TEST(WorkerThreadTest, LocalLoopServesEventsUntilTheTaskEnds) {
    for (auto type : {CWorkerThread::OwnedByCreator, CWorkerThread::DeleteWhenDone}) {
        std::atomic<bool> timerFired{false};
        std::atomic<bool> sawTimer{false};
        // The task can only end once the creator's thread handled this timer.
        QTimer::singleShot(0, [&] { timerFired = true; });
        bool constructed = false;
        bool deletedEarly = false;
        QPointer<CWorkerThread> worker(new LifetimeProbe(
            type, CWorkerThread::WaitInLocalLoop, [&] { sawTimer = WaitForFlag(timerFired); },
            &constructed, &deletedEarly));
        constructed = true;
        EXPECT_TRUE(sawTimer.load()) << "type " << type;
        if (type == CWorkerThread::DeleteWhenDone) {
            ASSERT_TRUE(WaitDeleted(worker));
            EXPECT_FALSE(deletedEarly) << "deleted while its constructor still ran";
        } else {
            ASSERT_FALSE(worker.isNull());
            delete worker.data();
        }
    }
}

TEST(WorkerThreadTest, LocalLoopEndsForATaskThatEndsAtOnce) {
    for (int i = 0; i < 200; ++i) {
        int runs = 0;
        new CWorkerThread(CWorkerThread::DeleteWhenDone, CWorkerThread::WaitInLocalLoop,
                          [&] { ++runs; });
        ASSERT_EQ(runs, 1);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(WorkerThreadTest, WaitReturnsWhenTheTaskEnds) {
    std::atomic<bool> release{false};
    std::atomic<bool> ran{false};
    DoneProbe probe;
    QPointer<CWorkerThread> worker(
        new CWorkerThread(CWorkerThread::OwnedByCreator, CWorkerThread::WaitLater, [&] {
            WaitForFlag(release);
            ran = true;
        }));
    probe.Watch(worker);
    // Released by the creator's thread while it waits in Wait().
    QTimer::singleShot(10, [&] { release = true; });
    worker->Wait();
    EXPECT_TRUE(ran.load());
    EXPECT_EQ(probe.count, 1);  // done() went out before Wait() returned
    EXPECT_TRUE(probe.onCreatorThread);
    EXPECT_TRUE(WaitDeleted(worker));
}

TEST(WorkerThreadTest, WaitAfterTheTaskEndedReturns) {
    // Many quick tasks: the thread regularly ends before Wait() begins, also
    // between Wait()'s check and its loop. Each wait returns after its task ran,
    // with done() sent once, and the worker goes afterwards.
    for (int i = 0; i < 2000; ++i) {
        std::atomic<bool> ran{false};
        DoneProbe probe;
        QPointer<CWorkerThread> worker(new CWorkerThread(
            CWorkerThread::OwnedByCreator, CWorkerThread::WaitLater, [&] { ran = true; }));
        probe.Watch(worker);
        if (i % 2 == 0) {
            ASSERT_TRUE(WaitForFlag(ran)) << "round " << i;
        }
        worker->Wait();
        ASSERT_TRUE(ran.load()) << "round " << i;
        ASSERT_EQ(probe.count, 1) << "round " << i;
        ASSERT_TRUE(probe.onCreatorThread) << "round " << i;
        ASSERT_TRUE(WaitDeleted(worker)) << "round " << i;
    }
}

TEST(WorkerThreadTest, UnknownTypeRunsNothing) {
    std::atomic<bool> ran{false};
    DoneProbe probe;
    auto* worker = new CWorkerThread(static_cast<CWorkerThread::Type>(7), CWorkerThread::WaitLater,
                                     [&] { ran = true; });
    probe.Watch(worker);
    worker->Wait();  // nothing runs, so nothing to wait for
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran.load());
    EXPECT_EQ(probe.count, 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(WorkerThreadTest, ExceptionInTaskIsContained) {
    struct Case {
        const char* name;
        std::function<void()> task;
        const char* logged;
    };
    const Case kCases[] = {
        {"std::exception", [] { throw std::runtime_error("task failed"); }, "task failed"},
        {"other", [] { throw 42; }, "unknown exception"},
    };
    for (const Case& c : kCases) {
        DoneProbe probe;
        testing::internal::CaptureStdout();
        auto* worker =
            new CWorkerThread(CWorkerThread::OwnedByCreator, CWorkerThread::WaitLater, c.task);
        probe.Watch(worker);
        worker->Wait();
        EXPECT_THAT(testing::internal::GetCapturedStdout(), testing::HasSubstr(c.logged));
        EXPECT_EQ(probe.count, 1) << c.name;
        new CWorkerThread(CWorkerThread::DeleteWhenDone, CWorkerThread::WaitInLocalLoop, c.task);
        delete new CWorkerThread(CWorkerThread::OwnedByCreator, CWorkerThread::BlockUntilDone,
                                 c.task);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(WorkerThreadTest, WorksFromAThreadWithoutARunningLoop) {
    // Like the search thread: it hands batches to workers one after the other and
    // waits for each with Wait(), without ever running an event loop of its own.
    std::atomic<int> tasks{0};
    std::atomic<int> destroyed{0};
    QThread* creator = QThread::create([&] {
        for (int i = 0; i < 50; ++i) {
            auto* worker = new CWorkerThread(CWorkerThread::OwnedByCreator,
                                             CWorkerThread::WaitLater, [&] { ++tasks; });
            QObject::connect(worker, &QObject::destroyed, [&] { ++destroyed; });
            worker->Wait();
        }
    });
    creator->start();
    ASSERT_TRUE(creator->wait(30000));
    delete creator;
    EXPECT_EQ(tasks.load(), 50);
    // Deferred deletions run at the latest when the creating thread ends.
    EXPECT_EQ(destroyed.load(), 50);
}
