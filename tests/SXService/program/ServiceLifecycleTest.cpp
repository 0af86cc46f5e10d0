// The service process's life: the launcher starts exactly one detached service,
// a second start is refused without disturbing it, commands reach it, "-t" stops
// it and leaves no process or socket behind, a restart hands over to exactly one
// new service, the foreground run serves without command socket, and the detached
// service lets go of its starter's terminal and pipes.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <vector>

#include "OcrHelperProcess.h"
#include "QtPrinters.h"
#include "ServiceProgramTest.h"
#include "TestEnvironment.h"
#include "client/LocalServiceNames.h"
#include "service/QtServiceController.h"
#include "service/ServiceName.h"

namespace {

QString CommandSocket() {
    return QtServiceController::socketPath(IndexServiceName());
}

// What a script that captures a program's output sees: the program runs with a
// pipe as standard input and one pipe as standard output and error, and its
// output is read until every writer has closed that pipe.
struct CapturedRun {
    bool reachedEnd = false;  // end of file within the bound
    QByteArray output;
    int status = -1;  // exit status of the program itself
};

CapturedRun RunCapturingOutput(const QString& program, const QProcessEnvironment& env,
                               int boundMs) {
    int in[2];
    int out[2];
    CapturedRun run;
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    const QByteArray path = QFile::encodeName(program);
    std::vector<QByteArray> envText;
    for (const QString& entry : env.toStringList()) {
        envText.push_back(entry.toLocal8Bit());
    }
    std::vector<char*> envp;
    for (QByteArray& entry : envText) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(path.constData()), nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, path.constData(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    const QDeadlineTimer deadline(boundMs);
    while (spawned == 0 && !deadline.hasExpired()) {
        pollfd entry{out[0], POLLIN, 0};
        if (poll(&entry, 1, int(deadline.remainingTime())) <= 0) {
            continue;
        }
        char buffer[4096];
        const ssize_t got = read(out[0], buffer, sizeof buffer);
        if (got <= 0) {
            run.reachedEnd = got == 0;
            break;
        }
        run.output.append(buffer, int(got));
    }
    close(out[0]);
    close(in[1]);
    if (spawned == 0) {
        sxtest::WaitUntil([&] { return waitpid(pid, &run.status, WNOHANG) == pid; });
    }
    return run;
}

QString FdTarget(qint64 pid, int fd) {
    return QFileInfo(QStringLiteral("/proc/%1/fd/%2").arg(pid).arg(fd)).symLinkTarget();
}

}  // namespace

class ServiceLifecycleTest : public CServiceProgramTest {};

TEST_F(ServiceLifecycleTest, LaunchRunsOneServiceThatASecondStartLeavesAlone) {
    ASSERT_TRUE(LaunchService());
    const qint64 service = LockPid();
    EXPECT_EQ(ServicePids(), QList<qint64>{service});
    EXPECT_TRUE(QString::fromLocal8Bit(Run({QStringLiteral("-v")}).out)
                    .endsWith(QStringLiteral("is not installed and running\n\n")));

    const RunResult second = Run({});
    EXPECT_EQ(second.exitCode, 252);
    EXPECT_EQ(second.err, QByteArray("The service sxservice could not start\n"));

    // A foreground copy meets the lock and ends without touching the sockets.
    const RunResult foreground = Run({QStringLiteral("-exec_debug")});
    EXPECT_EQ(foreground.exitCode, 0);
    EXPECT_TRUE(foreground.out.contains("Serlix indexer cannot run multiple instances per user."));

    EXPECT_EQ(ServicePids(), QList<qint64>{service});
    EXPECT_EQ(LockPid(), service);
    EXPECT_EQ(Result(QStringLiteral("IsInited")), QJsonValue(true));
    EXPECT_TRUE(QtServiceController(IndexServiceName()).isRunning());
}

TEST_F(ServiceLifecycleTest, CommandsReachTheServiceAndTerminateLeavesNothingBehind) {
    ASSERT_TRUE(LaunchService());
    const RunResult command = Run({QStringLiteral("-c"), QStringLiteral("17")});
    EXPECT_EQ(command.exitCode, 0);
    EXPECT_TRUE(sxtest::WaitUntil([this] { return LogCount("Service get code 17.") == 1; }));
    // The service accepts "terminate" only: pause and resume are refused.
    EXPECT_EQ(Run({QStringLiteral("-p")}).exitCode, 255);
    EXPECT_EQ(Run({QStringLiteral("-r")}).exitCode, 255);

    const RunResult stop = Run({QStringLiteral("-t")});
    EXPECT_EQ(stop.exitCode, 0) << stop.err.toStdString();
    EXPECT_TRUE(WaitForNoServiceLeft());
    EXPECT_FALSE(QFileInfo::exists(CommandSocket()));
    EXPECT_FALSE(QFileInfo::exists(IndexerSocketPath()));
    EXPECT_EQ(LockPid(), 0);
    EXPECT_GE(LogCount(QStringLiteral("IndexMgr stop.")), 1);

    const RunResult again = Run({QStringLiteral("-t")});
    EXPECT_EQ(again.exitCode, 255);
    EXPECT_TRUE(again.err.contains("The service could not be stopped."));
}

TEST_F(ServiceLifecycleTest, StartOptionStartsTheInstalledServiceOnce) {
    ASSERT_EQ(Run({QStringLiteral("-i")}).exitCode, 0);
    EXPECT_EQ(Run({QStringLiteral("-s")}).exitCode, 0);
    ASSERT_TRUE(WaitForRpc());
    ASSERT_TRUE(sxtest::WaitUntil([this] { return LockPid() != 0; }));
    const qint64 service = LockPid();
    // Running already: nothing is started.
    EXPECT_EQ(Run({QStringLiteral("-start")}).exitCode, 255);
    EXPECT_EQ(ServicePids(), QList<qint64>{service});

    // Uninstalling stops the service first.
    EXPECT_EQ(Run({QStringLiteral("-u")}).exitCode, 0);
    EXPECT_TRUE(WaitForNoServiceLeft());
}

TEST_F(ServiceLifecycleTest, RestartHandsOverToExactlyOneNewService) {
    ASSERT_TRUE(LaunchService());
    const qint64 old = LockPid();
    EXPECT_EQ(Result(QStringLiteral("Restart")), QJsonValue(true));
    // The old process still answers right after: the restart waits a second.
    EXPECT_EQ(LockPid(), old);

    EXPECT_TRUE(sxtest::WaitUntil(
        [&] {
            const qint64 current = LockPid();
            return current != 0 && current != old && !IsPidAlive(old) &&
                   ServicePids() == QList<qint64>{current};
        },
        30000));
    EXPECT_TRUE(WaitForRpc());
    EXPECT_TRUE(QtServiceController(IndexServiceName()).isRunning());
    EXPECT_EQ(LogCount(QStringLiteral("Restart %1").arg(ServiceProgram())), 1);

    EXPECT_EQ(Run({QStringLiteral("-t")}).exitCode, 0);
    EXPECT_TRUE(WaitForNoServiceLeft());
}

TEST_F(ServiceLifecycleTest, RestartThatCannotStartASuccessorKeepsTheServiceRunning) {
    const QString copy = sxtest::MakeTempDir(QStringLiteral("copy")) + "/sxservice";
    ASSERT_TRUE(QFile::copy(ServiceProgram(), copy));
    auto service = StartForeground(copy);
    // Without its program file the service cannot start a successor.
    ASSERT_TRUE(QFile::remove(copy));
    EXPECT_EQ(Result(QStringLiteral("Restart")), QJsonValue(true));
    EXPECT_TRUE(
        sxtest::WaitUntil([this] { return LogCount(QStringLiteral("Could not start ")) == 1; }));
    EXPECT_EQ(service->state(), QProcess::Running);
    EXPECT_EQ(LockPid(), service->processId());
    EXPECT_EQ(Result(QStringLiteral("IsInited")), QJsonValue(true));
    EXPECT_EQ(LogCount(QStringLiteral("IndexMgr stop.")), 0);
}

TEST_F(ServiceLifecycleTest, ForegroundRunServesJsonRpcWithoutCommandSocket) {
    auto foreground = StartForeground();
    EXPECT_EQ(LockPid(), foreground->processId());
    EXPECT_FALSE(QtServiceController(IndexServiceName()).isRunning());
    EXPECT_FALSE(QFileInfo::exists(CommandSocket()));
    foreground->kill();
    foreground->waitForFinished();
}

TEST_F(ServiceLifecycleTest, DetachedServiceLetsGoOfTheCallersTerminalAndPipes) {
    // A settings lock of its own: another test program's settings writes must
    // not eat into the 5 s this start has.
    m_env.insert(QStringLiteral("SX_SETTINGS_LOCK_KEY"),
                 QStringLiteral("sxdetach%1").arg(QCoreApplication::applicationPid()));
    const CapturedRun start = RunCapturingOutput(ServiceProgram(), m_env, 5000);
    // The launcher's own lines may be there; nothing holds the pipe after it ends.
    EXPECT_TRUE(start.reachedEnd) << "the captured output did not end within 5 s: "
                                  << start.output.toStdString();
    EXPECT_TRUE(WIFEXITED(start.status) && WEXITSTATUS(start.status) == 0) << start.status;

    ASSERT_TRUE(WaitForRpc());
    ASSERT_TRUE(sxtest::WaitUntil([this] { return LockPid() != 0; }));
    const qint64 service = LockPid();
    for (int fd = 0; fd <= 2; ++fd) {
        EXPECT_EQ(FdTarget(service, fd), QStringLiteral("/dev/null")) << fd;
    }
    EXPECT_NE(getsid(pid_t(service)), getsid(0));
    EXPECT_FALSE(LogText().isEmpty());  // its log went to its log file

    EXPECT_EQ(Run({QStringLiteral("-t")}).exitCode, 0);
    EXPECT_TRUE(WaitForNoServiceLeft());
}
