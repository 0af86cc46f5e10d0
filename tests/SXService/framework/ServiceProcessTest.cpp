// How a service process runs: the file-creation mask, taking the command socket's
// name (a stale file is replaced, a live service keeps its own), the single-instance
// hook, the foreground run, and a run without application object. Where the
// framework makes the application, it does so from the arguments it runs with.
#include "FakeServiceRunner.h"
#include "TestEnvironment.h"

#include "service/QtServiceController.h"
#include "service/UnixAddress.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

using sxfwtest::Ask;
using sxfwtest::Env;
using sxfwtest::FakeService;
using sxfwtest::RunResult;

namespace {

// Leaves a socket file at path that nothing listens on, as a killed service does.
bool LeaveStaleSocket(const QString& path) {
    sockaddr_un address{};
    socklen_t length = 0;
    if (!MakeUnixAddress(path, address, length)) {
        return false;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0;
    ::close(fd);
    return bound;
}

QString Umask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return QString::number(mask, 8).rightJustified(4, '0');
}

}  // namespace

TEST(ServiceProcessTest, ServesWithMask027AndStartsAsTheFirstEvent) {
    FakeService service("fwmask");
    ASSERT_NE(service.startService(Env({{"FAKE_SERVICE_FRAMEWORK_APP", "1"}})), nullptr);
    const QStringList starts = service.hookLines("start");
    ASSERT_EQ(starts.size(), 1);
    EXPECT_TRUE(starts.first().contains(" run=1 umask=0027 ")) << starts.first().toStdString();
    const QFileInfo socket(service.socketPath());
    EXPECT_EQ(socket.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther |
                                      QFile::WriteOther | QFile::ExeGroup | QFile::ExeOther),
              QFile::Permissions());
}

TEST(ServiceProcessTest, ReplacesAStaleSocketFile) {
    FakeService service("fwstale");
    ASSERT_TRUE(LeaveStaleSocket(service.socketPath()));
    ASSERT_TRUE(QFileInfo::exists(service.socketPath()));
    ASSERT_NE(service.startService(), nullptr);
    EXPECT_EQ(Ask(service.socketPath(), "alive\r\n", 4), QByteArray("true"));
}

TEST(ServiceProcessTest, ANewcomerLeavesARunningServiceItsSocket) {
    struct Case {
        const char* name;
        QProcessEnvironment env;
        bool starts;  // whether the newcomer's start hook runs
    };
    const Case kCases[] = {
        {"newcomer that runs", Env({{"FAKE_SERVICE_QUIT_CODE", "0"}}), true},
        {"newcomer refused by the single-instance hook", Env({{"FAKE_SERVICE_REFUSE", "1"}}),
         false},
    };
    FakeService service("fwnewcomer");
    ASSERT_NE(service.startService(), nullptr);
    for (const Case& c : kCases) {
        QProcessEnvironment env = c.env;
        env.insert("QTSERVICE_RUN", "1");
        const RunResult newcomer = service.run({}, env);
        EXPECT_TRUE(newcomer.finished) << c.name;
        EXPECT_EQ(newcomer.exitCode, 0) << c.name;
        EXPECT_TRUE(QFileInfo::exists(service.socketPath())) << c.name;
        EXPECT_EQ(Ask(service.socketPath(), "alive\r\n", 4), QByteArray("true")) << c.name;
    }
    EXPECT_EQ(service.hookLines("start").size(), 2);
}

TEST(ServiceProcessTest, RefusedInstanceEndsWithoutServing) {
    FakeService service("fwrefused");
    QProcessEnvironment env = Env({{"FAKE_SERVICE_REFUSE", "1"}, {"QTSERVICE_RUN", "1"}});
    const RunResult refused = service.run({}, env);
    EXPECT_TRUE(refused.finished);
    EXPECT_EQ(refused.exitCode, 0);
    EXPECT_TRUE(service.hookLines().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(service.socketPath()));
}

TEST(ServiceProcessTest, ForegroundRunHasNoCommandSocket) {
    FakeService service("fwforeground");
    const RunResult run =
        service.run({"-exec_debug", "extra"},
                    Env({{"FAKE_SERVICE_QUIT_CODE", "7"}, {"FAKE_SERVICE_FRAMEWORK_APP", "1"}}));
    EXPECT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 7);  // the loop's result
    const QStringList starts = service.hookLines("start");
    ASSERT_EQ(starts.size(), 1);
    EXPECT_TRUE(starts.first().contains(" run=- umask=" + Umask() + " "))
        << starts.first().toStdString();
    EXPECT_TRUE(starts.first().endsWith(" args=" + sxfwtest::FakeProgram() + "|extra"))
        << starts.first().toStdString();
    EXPECT_FALSE(QFileInfo::exists(service.socketPath()));
}

// A stop asked for from a thread (which the main thread may be joining) runs the
// stop hook once and ends the loop, also in the foreground run without command
// socket; a loop that ends by itself still runs the stop hook before exec returns.
TEST(ServiceProcessTest, StopRequestOrALoopEndingByItselfRunsTheStopHookOnce) {
    struct Case {
        const char* name;
        QStringList args;
        QProcessEnvironment env;
        int exitCode;
    };
    const Case kCases[] = {
        {"request, service process",
         {},
         Env({{"FAKE_SERVICE_REQUEST_STOP", "1"}, {"QTSERVICE_RUN", "1"}}),
         0},
        {"request, foreground run", {"-exec_debug"}, Env({{"FAKE_SERVICE_REQUEST_STOP", "1"}}), 0},
        {"loop quit by the service, service process",
         {},
         Env({{"FAKE_SERVICE_QUIT_CODE", "3"}, {"QTSERVICE_RUN", "1"}}),
         3},
        {"loop quit by the service, foreground run",
         {"-exec_debug"},
         Env({{"FAKE_SERVICE_QUIT_CODE", "3"}}),
         3},
    };
    for (const Case& c : kCases) {
        FakeService service("fwstoprequest");
        const RunResult run = service.run(c.args, c.env);
        EXPECT_TRUE(run.finished) << c.name;
        EXPECT_EQ(run.exitCode, c.exitCode) << c.name << run.err.toStdString();
        EXPECT_EQ(service.hooksAfterStart(), QStringList{"stop"}) << c.name;
        EXPECT_FALSE(QFileInfo::exists(service.socketPath())) << c.name;
    }
}

TEST(ServiceProcessTest, RunWithoutApplicationFails) {
    struct Case {
        QStringList args;
        const char* runEnv;  // QTSERVICE_RUN, or null
        const char* warning;
    };
    const Case kCases[] = {
        {{}, "1", "The service failed to run."},
        {{"-exec_debug"}, nullptr, "The service could not be executed."},
    };
    for (const Case& c : kCases) {
        FakeService service("fwnoapp");
        QProcessEnvironment env = Env({{"FAKE_SERVICE_NO_APP", "1"}});
        if (c.runEnv != nullptr) {
            env.insert("QTSERVICE_RUN", c.runEnv);
        }
        const RunResult run = service.run(c.args, env);
        EXPECT_TRUE(run.finished) << c.warning;
        EXPECT_EQ(run.exitCode, 255) << c.warning;
        EXPECT_TRUE(run.err.contains(c.warning)) << run.err.toStdString();
        EXPECT_TRUE(service.hookLines().isEmpty()) << c.warning;
        EXPECT_FALSE(QFileInfo::exists(service.socketPath())) << c.warning;
    }
}
