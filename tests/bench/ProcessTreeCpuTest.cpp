// The CPU time of a tree of processes: a child and a grandchild each burn CPU
// time and report what their own clock says just before they end; the tree's
// figure holds both once, whether the child waits for the grandchild or leaves
// it behind as an orphan.
#include "ProcessTreeCpu.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "ForkedChild.h"

namespace {

constexpr double kBurnSeconds = 0.2;
// What a process spends between its report and its end: a write and an exit.
constexpr double kUnreportedSeconds = 0.05;

double OwnCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + now.tv_nsec / 1e9;
}

// Burns CPU time, writes this process's own CPU seconds to fd and ends
// (async-signal-safe calls only: it runs in a forked child).
void BurnReportAndExit(int fd) {
    volatile unsigned long spin = 0;
    while (OwnCpuSeconds() < kBurnSeconds) {
        ++spin;
    }
    const double own = OwnCpuSeconds();
    const ssize_t written = write(fd, &own, sizeof(own));
    _exit(written == ssize_t(sizeof(own)) ? 0 : 1);
}

// The child: starts a grandchild, waits for it or not, then burns its own time.
int Child(int fd, bool waitForGrandchild) {
    const pid_t grandchild = fork();
    if (grandchild == 0) {
        BurnReportAndExit(fd);
    }
    if (grandchild < 0 || (waitForGrandchild && waitpid(grandchild, nullptr, 0) != grandchild)) {
        return 1;
    }
    BurnReportAndExit(fd);
    return 1;
}

// The summed reports of the two processes, read until both have closed the pipe.
double ReadReports(int fd) {
    double sum = 0;
    double report = 0;
    while (read(fd, &report, sizeof(report)) == ssize_t(sizeof(report))) {
        sum += report;
    }
    return sum;
}

TEST(ProcessTreeCpu, CountsEveryProcessOfTheTreeOnce) {
    for (const bool waitForGrandchild : {true, false}) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        CProcessTreeCpu cpu;
        cpu.Start();
        sxtest::CForkedChild child([&] { return Child(fds[1], waitForGrandchild); });
        close(fds[1]);
        ASSERT_GT(child.Pid(), 0);
        const double reported = ReadReports(fds[0]);
        close(fds[0]);
        ASSERT_TRUE(child.WaitEnded());
        EXPECT_EQ(child.ExitCode(), 0);
        EXPECT_TRUE(cpu.Finish(30000));
        EXPECT_GE(reported, 2 * kBurnSeconds) << waitForGrandchild;
        EXPECT_GE(cpu.Seconds(), reported - 0.001) << waitForGrandchild;
        EXPECT_LT(cpu.Seconds(), reported + 2 * kUnreportedSeconds) << waitForGrandchild;
    }
}

TEST(ProcessTreeCpu, SaysWhenAProcessStillRuns) {
    CProcessTreeCpu cpu;
    cpu.Start();
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    sxtest::CForkedChild child([&] {
        close(fds[1]);
        char byte = 0;
        return int(read(fds[0], &byte, 1));  // until the test closes the pipe
    });
    EXPECT_FALSE(cpu.Finish(0));
    close(fds[1]);
    close(fds[0]);
    ASSERT_TRUE(child.WaitEnded());
}

}  // namespace
