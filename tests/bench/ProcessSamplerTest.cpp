// The peak memory of a group of processes: a child of this test holds a large
// touched buffer and starts a second process sharing it, either in the same
// address space (as a spawned child runs until its exec) or copy-on-write after a
// fork. The high-water sum counts the buffer in both; the proportional sum once.
// The child is this program started again (its environment, as /proc shows it,
// then holds the group's entry).
#include "ProcessSampler.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <cstring>

#include "ChildProcess.h"

namespace {

constexpr size_t kBufferBytes = size_t(48) << 20;
constexpr size_t kStackBytes = 64 * 1024;
constexpr int kReadyMs = 30000;

// Blocks until standard input has a byte or closes.
int WaitForInputEnd(void*) {
    char byte = 0;
    while (read(STDIN_FILENO, &byte, 1) == 1) {
    }
    return 0;
}

// The second process of the group: in this process's address space, or forked.
pid_t StartSharer(bool sameAddressSpace, char* stack) {
    if (sameAddressSpace) {
        return clone(WaitForInputEnd, stack + kStackBytes, CLONE_VM | SIGCHLD, nullptr);
    }
    const pid_t pid = fork();
    if (pid == 0) {
        _exit(WaitForInputEnd(nullptr));
    }
    return pid;
}

void* MapTouched(size_t bytes) {
    void* area = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area != MAP_FAILED) {
        std::memset(area, 1, bytes);
    }
    return area;
}

bool WaitForFile(const QString& path) {
    QDeadlineTimer deadline(kReadyMs);
    while (!QFile::exists(path)) {
        if (deadline.hasExpired()) {
            return false;
        }
        QThread::msleep(10);
    }
    return true;
}

}  // namespace

TEST(ProcessSampler, BufferHolderChild) {
    const QByteArray ready = qgetenv("SX_SAMPLER_READY");
    if (ready.isEmpty()) {
        GTEST_SKIP() << "runs as a child of SharedPagesCountOnceInTheProportionalPeakOnly";
    }
    void* buffer = MapTouched(kBufferBytes);
    void* stack = MapTouched(kStackBytes);
    ASSERT_NE(buffer, MAP_FAILED);
    ASSERT_NE(stack, MAP_FAILED);
    const pid_t sharer =
        StartSharer(qgetenv("SX_SAMPLER_SHARE") == "vm", static_cast<char*>(stack));
    ASSERT_GT(sharer, 0);
    QFile(QString::fromLocal8Bit(ready)).open(QIODevice::WriteOnly);
    WaitForInputEnd(nullptr);
    kill(sharer, SIGKILL);
    waitpid(sharer, nullptr, 0);
}

TEST(ProcessSampler, SharedPagesCountOnceInTheProportionalPeakOnly) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* share : {"vm", "fork"}) {
        const QString ready = dir.filePath(QString::fromLatin1(share));
        const QByteArray entry = "SX_SAMPLER_READY=" + QFile::encodeName(ready);
        QProcessEnvironment env;
        env.insert(QStringLiteral("SX_SAMPLER_READY"), ready);
        env.insert(QStringLiteral("SX_SAMPLER_SHARE"), QString::fromLatin1(share));
        auto child = sxtest::StartSelf(QStringLiteral("ProcessSampler.BufferHolderChild"), env);
        ASSERT_TRUE(WaitForFile(ready)) << share;

        CProcessSampler sampler(entry);
        sampler.Start();
        sampler.Stop();
        const qint64 buffer = qint64(kBufferBytes);
        EXPECT_GE(sampler.PeakBytes(), 2 * buffer) << share;
        EXPECT_GE(sampler.ProportionalPeakBytes(), buffer) << share;
        EXPECT_LT(sampler.ProportionalPeakBytes(), buffer * 3 / 2) << share;

        child->closeWriteChannel();
        EXPECT_TRUE(sxtest::FinishedWell(*child)) << share;
    }
}
