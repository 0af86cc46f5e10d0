// The settings lock: exclusion within and across processes, the bounded wait,
// release by a holder that dies, and the lock-file fallback when the semaphore's
// name is taken by a semaphore that is not ours.
#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <atomic>
#include <thread>

#include "ChildProcess.h"
#include "TestEnvironment.h"
#include "core/AppPath.h"
#include "settings/CrossProcessLock.h"

namespace {

// A key of this test process only, so parallel tests never share a semaphore.
QString TestKey() {
    return QString("SXT%1").arg(getpid());
}

// Semaphores outlive processes: every test removes the one its key made.
class CrossProcessLockTest : public ::testing::Test {
protected:
    void TearDown() override {
        const int id = semget(CCrossProcessLock::SemaphoreKey(m_key), 0, 0);
        if (id >= 0) {
            semctl(id, 0, IPC_RMID);
        }
    }

    const QString m_key = TestKey();
};

int FileMode(const QString& path) {
    struct stat info = {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 07777) : -1;
}

}  // namespace

TEST_F(CrossProcessLockTest, SemaphoreExcludesUntilReleased) {
    {
        CCrossProcessLock first(m_key);
        EXPECT_TRUE(first.IsLocked());
        EXPECT_TRUE(first.UsesSemaphore());
        EXPECT_FALSE(first.UsesLockFile());

        // A second taker gives up after its time-out and holds nothing.
        CCrossProcessLock second(m_key, 100);
        EXPECT_FALSE(second.IsLocked());
        EXPECT_TRUE(second.UsesSemaphore());
    }
    // The timed-out taker gave nothing back: exactly one count is free again.
    CCrossProcessLock third(m_key, 100);
    EXPECT_TRUE(third.IsLocked());
    CCrossProcessLock fourth(m_key, 100);
    EXPECT_FALSE(fourth.IsLocked());
}

TEST_F(CrossProcessLockTest, WaiterGetsTheLockWhenTheHolderReleasesIt) {
    auto holder = std::make_unique<CCrossProcessLock>(m_key);
    ASSERT_TRUE(holder->IsLocked());
    std::atomic<int> waiterResult{-1};
    std::thread waiter([&] { waiterResult = CCrossProcessLock(m_key, 20000).IsLocked() ? 1 : 0; });
    holder.reset();
    waiter.join();
    EXPECT_EQ(waiterResult, 1);
}

TEST_F(CrossProcessLockTest, ForeignSemaphoreFallsBackToTheLockFile) {
    // Someone made a semaphore of that name that others may use: not ours.
    const int squatter = semget(CCrossProcessLock::SemaphoreKey(m_key), 1, IPC_CREAT | 0666);
    ASSERT_GE(squatter, 0);
    const QString lockFile = GetLockPath(m_key);
    {
        CCrossProcessLock first(m_key);
        EXPECT_TRUE(first.UsesLockFile());
        EXPECT_FALSE(first.UsesSemaphore());
        EXPECT_TRUE(first.IsLocked());
        EXPECT_EQ(FileMode(lockFile), 0600);

        // The lock file is tried once, without waiting.
        CCrossProcessLock second(m_key);
        EXPECT_TRUE(second.UsesLockFile());
        EXPECT_FALSE(second.IsLocked());
    }
    EXPECT_FALSE(QFileInfo::exists(lockFile));
    CCrossProcessLock third(m_key);
    EXPECT_TRUE(third.IsLocked());
}

// Child: increments a counter file under the lock, many times.
TEST(CrossProcessLockChild, IncrementCounter) {
    const QString counter = qEnvironmentVariable("SX_CHILD_COUNTER");
    if (counter.isEmpty()) {
        GTEST_SKIP() << "run by CrossProcessLockTest.ProcessesExcludeEachOther";
    }
    const QString key = qEnvironmentVariable("SX_CHILD_KEY");
    for (int i = 0; i < 200; ++i) {
        CCrossProcessLock lock(key, 20000);
        ASSERT_TRUE(lock.IsLocked());
        const int value = sxtest::ReadFile(counter).toInt();
        ASSERT_TRUE(sxtest::WriteFile(counter, QByteArray::number(value + 1)));
    }
}

TEST_F(CrossProcessLockTest, ProcessesExcludeEachOther) {
    const QString counter = sxtest::MakeTempDir("counter") + "/count";
    ASSERT_TRUE(sxtest::WriteFile(counter, "0"));
    QProcessEnvironment env;
    env.insert("SX_CHILD_COUNTER", counter);
    env.insert("SX_CHILD_KEY", m_key);
    std::vector<std::unique_ptr<QProcess>> children;
    for (int i = 0; i < 3; ++i) {
        children.push_back(sxtest::StartSelf("CrossProcessLockChild.IncrementCounter", env));
    }
    for (auto& child : children) {
        EXPECT_TRUE(sxtest::FinishedWell(*child));
    }
    // Any unguarded read-modify-write between two processes would lose counts.
    EXPECT_EQ(sxtest::ReadFile(counter).toInt(), 600);
}

// Child: takes the lock and dies without giving it back.
TEST(CrossProcessLockChild, DieHoldingTheLock) {
    const QString key = qEnvironmentVariable("SX_CHILD_KEY");
    if (key.isEmpty()) {
        GTEST_SKIP() << "run by CrossProcessLockTest.HolderThatDiesReleasesTheLock";
    }
    auto* lock = new CCrossProcessLock(key);
    _exit(lock->IsLocked() ? 0 : 1);
}

TEST_F(CrossProcessLockTest, HolderThatDiesReleasesTheLock) {
    QProcessEnvironment env;
    env.insert("SX_CHILD_KEY", m_key);
    auto child = sxtest::StartSelf("CrossProcessLockChild.DieHoldingTheLock", env);
    ASSERT_TRUE(sxtest::FinishedWell(*child));
    CCrossProcessLock lock(m_key, 2000);
    EXPECT_TRUE(lock.UsesSemaphore());
    EXPECT_TRUE(lock.IsLocked());
}
