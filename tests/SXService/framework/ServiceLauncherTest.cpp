// The launcher: a start without option runs exactly one detached service process
// per user, and a process that inherits QTSERVICE_RUN runs the service itself.
#include "FakeServiceRunner.h"
#include "TestEnvironment.h"

#include "service/QtServiceController.h"

#include <gtest/gtest.h>

#include <QFileInfo>

using sxfwtest::FakeProgram;
using sxfwtest::FakeService;
using sxfwtest::IsProcessGone;
using sxfwtest::RunResult;

TEST(ServiceLauncherTest, StartsOneDetachedServiceAndRefusesASecond) {
    FakeService service("fwlaunch");
    // An unknown argument 1 is no option: it is handed on to the service.
    const RunResult first = service.run({"-x", "more"});
    EXPECT_TRUE(first.finished);
    EXPECT_EQ(first.exitCode, 0);
    EXPECT_EQ(first.err, QByteArray());
    ASSERT_TRUE(service.waitForHook("start"));
    ASSERT_TRUE(sxtest::WaitUntil([&] { return QtServiceController("fwlaunch").isRunning(); }));
    const QString start = service.hookLines("start").first();
    EXPECT_TRUE(start.contains(" run=1 ")) << start.toStdString();
    EXPECT_TRUE(start.contains(" cwd=" + QFileInfo(FakeProgram()).absolutePath() + " "))
        << start.toStdString();
    EXPECT_TRUE(start.endsWith(" args=" + FakeProgram() + "|-x|more")) << start.toStdString();

    const RunResult second = service.run({});
    EXPECT_EQ(second.exitCode, 252);
    EXPECT_EQ(second.out, QByteArray());
    EXPECT_EQ(second.err, "The service fwlaunch could not start\n");
    EXPECT_EQ(service.hookLines("start").size(), 1);

    const qint64 pid = service.startedPids().first();
    EXPECT_TRUE(QtServiceController("fwlaunch").stop());
    EXPECT_TRUE(sxtest::WaitUntil([&] { return IsProcessGone(pid); }));
    EXPECT_FALSE(QFileInfo::exists(service.socketPath()));
}

TEST(ServiceLauncherTest, InheritedRunVariableRunsTheServiceInPlace) {
    FakeService service("fwinherit");
    QProcessEnvironment env;
    env.insert("QTSERVICE_RUN", "from a service");
    env.insert("FAKE_SERVICE_QUIT_CODE", "3");
    const RunResult run = service.run({}, env);
    EXPECT_EQ(run.exitCode, 3);  // the service's own loop ran here
    const QStringList starts = service.hookLines("start");
    ASSERT_EQ(starts.size(), 1);
    EXPECT_TRUE(starts.first().contains(" run=from a service ")) << starts.first().toStdString();
}
