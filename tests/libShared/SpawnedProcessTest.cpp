// Starting a child program without copying this process's address space: exit
// codes, crashes, a missing program, the kill at a deadline and by PID from another
// thread, what the child inherits (arguments, environment, working folder, signal
// state, no stray descriptors), the child's CPU time, and a launch that costs the
// same from a process holding 500 MB as from one holding 5 MB.
#include "system/SpawnedProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

constexpr int kGenerousWaitMs = 60000;

struct OutcomeCase {
    const char* name;
    QString program;
    QStringList arguments;
    bool started;
    int startError;
    int exitCode;
    int signal;
};

TEST(SpawnedProcess, EndsAsTheChildEnded) {
    const QString plainFile = sxtest::MakeTempDir("spawn-outcome") + "/not-a-program";
    ASSERT_TRUE(sxtest::WriteFile(plainFile, "no program"));
    const OutcomeCase kCases[] = {
        {"exit 0", "/bin/sh", {"-c", "exit 0"}, true, 0, 0, 0},
        {"exit 3", "/bin/sh", {"-c", "exit 3"}, true, 0, 3, 0},
        {"searched in PATH", "sh", {"-c", "exit 7"}, true, 0, 7, 0},
        {"crash", "/bin/sh", {"-c", "kill -SEGV $$"}, true, 0, -1, SIGSEGV},
        {"missing program", "/nonexistent/sxextractor", {}, false, ENOENT, -1, 0},
        {"missing in PATH", "sx-no-such-program", {}, false, ENOENT, -1, 0},
        {"not executable", plainFile, {}, false, EACCES, -1, 0},
    };
    for (const OutcomeCase& c : kCases) {
        CSpawnedProcess process;
        EXPECT_EQ(process.Start(c.program, c.arguments), c.started) << c.name;
        EXPECT_EQ(process.StartError(), c.startError) << c.name;
        if (!c.started) {
            EXPECT_EQ(process.ProcessId(), 0) << c.name;
            EXPECT_FALSE(process.WaitForFinished(10)) << c.name;
            continue;
        }
        EXPECT_GT(process.ProcessId(), 0) << c.name;
        ASSERT_TRUE(process.WaitForFinished(kGenerousWaitMs)) << c.name;
        EXPECT_EQ(process.ExitCode(), c.exitCode) << c.name;
        EXPECT_EQ(process.Signal(), c.signal) << c.name;
        EXPECT_EQ(process.Crashed(), c.signal != 0) << c.name;
    }
}

// What the benchmarks read: the CPU the child used, from its reaping, in microseconds.
TEST(SpawnedProcess, ReportsTheCpuTimeOfTheEndedChild) {
    CSpawnedProcess process;
    EXPECT_EQ(process.CpuMicroseconds(), 0);
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(
        process.Start("/bin/sh", {"-c", "i=0; while [ $i -lt 300000 ]; do i=$((i+1)); done"}));
    ASSERT_TRUE(process.WaitForFinished(kGenerousWaitMs));
    const qint64 wallMicroseconds = clock.nsecsElapsed() / 1000;
    // A one-threaded busy child: some CPU, never more than the time it ran for.
    EXPECT_GE(process.CpuMicroseconds(), 20000);
    EXPECT_LE(process.CpuMicroseconds(), wallMicroseconds + 10000);
}

bool IsReaped(qint64 pid) {
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

TEST(SpawnedProcess, KillsAChildStillRunningAtTheDeadline) {
    CSpawnedProcess process;
    ASSERT_TRUE(process.Start("/bin/sh", {"-c", "exec sleep 600"}));
    const qint64 pid = process.ProcessId();
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(process.WaitForFinished(200));
    EXPECT_GE(clock.elapsed(), 190);
    EXPECT_FALSE(process.HasEnded());
    process.Kill();
    EXPECT_TRUE(process.HasEnded());
    EXPECT_TRUE(process.Crashed());
    EXPECT_EQ(process.Signal(), SIGKILL);
    EXPECT_TRUE(IsReaped(pid));  // no zombie left
}

TEST(SpawnedProcess, LeavesNoChildBehindWhenDestroyed) {
    qint64 pid = 0;
    {
        CSpawnedProcess process;
        ASSERT_TRUE(process.Start("/bin/sh", {"-c", "exec sleep 600"}));
        pid = process.ProcessId();
    }
    EXPECT_TRUE(IsReaped(pid));
}

// As the service's stop does: another thread ends the child by its PID.
TEST(SpawnedProcess, AWaitEndsWhenAnotherThreadKillsTheChild) {
    CSpawnedProcess process;
    ASSERT_TRUE(process.Start("/bin/sh", {"-c", "exec sleep 600"}));
    const pid_t pid = pid_t(process.ProcessId());
    std::thread stopper([pid] { ::kill(pid, SIGKILL); });
    EXPECT_TRUE(process.WaitForFinished(kGenerousWaitMs));
    stopper.join();
    EXPECT_TRUE(process.Crashed());
    EXPECT_EQ(process.Signal(), SIGKILL);
}

// Ignored SIGPIPE and a blocked signal in this thread, as the service may have them.
class SignalStateGuard {
public:
    SignalStateGuard() {
        m_oldPipe = ::signal(SIGPIPE, SIG_IGN);
        sigset_t blocked;
        sigemptyset(&blocked);
        sigaddset(&blocked, SIGUSR1);
        ::pthread_sigmask(SIG_BLOCK, &blocked, &m_oldMask);
    }
    ~SignalStateGuard() {
        ::pthread_sigmask(SIG_SETMASK, &m_oldMask, nullptr);
        ::signal(SIGPIPE, m_oldPipe);
    }

private:
    sighandler_t m_oldPipe;
    sigset_t m_oldMask;
};

// The script writes what it was given and what it holds into the file "$1". Its
// own status is read with built-ins: while the shell forks a program it blocks
// every signal for a moment, which such a program could read as the mask.
constexpr char kReportScript[] =
    "{ pwd; printf '%s\\n' \"$2\" \"$SX_SPAWN_PROBE\";"
    " if [ -e /proc/$$/fd/$3 ]; then echo leaked; else echo clean; fi;"
    " while read -r key value; do case $key in SigBlk:|SigIgn:) echo \"$key $value\";;"
    " esac; done < /proc/$$/status; } > \"$1\"";

TEST(SpawnedProcess, ChildGetsItsArgumentsEnvironmentFolderAndNothingElse) {
    const QString folder = sxtest::MakeTempDir("spawn-folder");
    const QString report = folder + "/report";
    // Neither close-on-exec nor wanted by the child: a stand-in for a lock or socket.
    const int stray = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(stray, 3);
    ::qputenv("SX_SPAWN_PROBE", "environment reached");
    CSpawnedProcess process;
    {
        const SignalStateGuard guard;
        ASSERT_TRUE(process.Start(
            "/bin/sh", {"-c", kReportScript, "sh", report, "two words / ü", QString::number(stray)},
            folder));
    }
    ::close(stray);
    ::qunsetenv("SX_SPAWN_PROBE");
    ASSERT_TRUE(process.WaitForFinished(kGenerousWaitMs));
    EXPECT_EQ(process.ExitCode(), 0);
    const QStringList lines = QString::fromUtf8(sxtest::ReadFile(report)).split('\n');
    ASSERT_GE(lines.size(), 6) << lines.join('|').toStdString();
    EXPECT_EQ(lines[0], QDir(folder).canonicalPath());
    EXPECT_EQ(lines[1], QString("two words / ü"));
    EXPECT_EQ(lines[2], QString("environment reached"));
    EXPECT_EQ(lines[3], QString("clean"));
    EXPECT_EQ(lines[4].simplified(), QString("SigBlk: 0000000000000000"));
    // glibc's spawn leaves only its own two internal signals (32 and 33) ignored.
    ASSERT_TRUE(lines[5].startsWith("SigIgn:"));
    EXPECT_EQ(lines[5].mid(7).trimmed().toULongLong(nullptr, 16) & 0x7fffffffULL, 0ULL);
}

constexpr char kProbeMegabytes[] = "SX_SPAWN_PROBE_MB";
constexpr char kProbeReport[] = "SX_SPAWN_PROBE_REPORT";
constexpr int kProbeLaunches = 21;

// The CPU time this thread has used, in microseconds: a fork's page-table copy is
// charged to it, while wall time on a loaded machine says more about the load.
qint64 ThreadCpuMicros() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// Run as a child process by the test below: holds the given amount of touched
// memory and writes the median CPU time, in microseconds, that a start costs the
// launching thread.
TEST(SpawnedProcessProbe, MedianLaunchTime) {
    const int megabytes = qEnvironmentVariableIntValue(kProbeMegabytes);
    const QString reportPath = qEnvironmentVariable(kProbeReport);
    if (megabytes <= 0 || reportPath.isEmpty()) {
        GTEST_SKIP() << "runs as a child of SpawnedProcess.LaunchCostDoesNotGrowWithMemory";
    }
    std::vector<char> held(size_t(megabytes) << 20);
    std::memset(held.data(), 1, held.size());
    std::vector<qint64> micros;
    for (int launch = 0; launch < kProbeLaunches; ++launch) {
        CSpawnedProcess process;
        const qint64 before = ThreadCpuMicros();
        ASSERT_TRUE(process.Start("/bin/true", {}));
        micros.push_back(ThreadCpuMicros() - before);
        ASSERT_TRUE(process.WaitForFinished(kGenerousWaitMs));
    }
    std::nth_element(micros.begin(), micros.begin() + kProbeLaunches / 2, micros.end());
    ASSERT_TRUE(sxtest::WriteFile(reportPath, QByteArray::number(micros[kProbeLaunches / 2])));
    EXPECT_EQ(held[held.size() / 2], 1);
}

qint64 MedianLaunchMicros(int megabytes) {
    const QString report =
        sxtest::MakeTempDir(QString("spawn-probe-%1").arg(megabytes)) + "/median";
    QProcessEnvironment env;
    env.insert(kProbeMegabytes, QString::number(megabytes));
    env.insert(kProbeReport, report);
    const auto child = sxtest::StartSelf("SpawnedProcessProbe.MedianLaunchTime", env);
    if (!sxtest::FinishedWell(*child)) {
        return -1;
    }
    bool ok = false;
    const qint64 micros = sxtest::ReadFile(report).toLongLong(&ok);
    return ok ? micros : -1;
}

// A fork copies the page tables of the memory held and grows with it;
// a spawn does not, so the medians stay within 1 ms of each other.
TEST(SpawnedProcess, LaunchCostDoesNotGrowWithMemory) {
    const qint64 small = MedianLaunchMicros(5);
    const qint64 large = MedianLaunchMicros(500);
    ASSERT_GE(small, 0);
    ASSERT_GE(large, 0);
    EXPECT_LT(large - small, 1000) << "5 MB: " << small << " us, 500 MB: " << large << " us";
}

}  // namespace
