// The service process's life: the launcher starts exactly one detached service,
// a second start is refused without disturbing it, commands reach it, "-t" stops
// it and leaves no process or socket behind, a restart hands over to exactly one
// new service, and the foreground run serves without command socket.
#include <QFile>
#include <QFileInfo>

#include "OcrHelperProcess.h"
#include "ServiceProgramTest.h"
#include "TestEnvironment.h"
#include "client/LocalServiceNames.h"
#include "service/QtServiceController.h"
#include "service/ServiceName.h"

namespace {

QString CommandSocket() {
    return QtServiceController::socketPath(IndexServiceName());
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
