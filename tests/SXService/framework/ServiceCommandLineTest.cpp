// The service program's options, run as real processes: texts on stdout and
// stderr, exit statuses, and what each option does to the unit file and to a
// running service.
#include "../ServiceHelpText.h"
#include "ChildProcess.h"
#include "FakeServiceRunner.h"
#include "TestEnvironment.h"

#include "core/AppPath.h"
#include "service/QtServiceController.h"
#include "service/ServiceUnitFile.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

using sxfwtest::FakeProgram;
using sxfwtest::FakeService;
using sxfwtest::Flags;
using sxfwtest::IsProcessGone;
using sxfwtest::RunResult;

namespace {

// Runs the fake service program as a child process with one option at a time and compares the exit
// status, stdout and stderr with fixed texts. The name given to a FakeService ties the steps of a
// test together: the unit file, the command socket and the hook log are looked up through it.
// Where an option needs an installed or running service, the test brings that state about first,
// with -i or startService, and then sends the option. What the option did is read from outside the
// child, from the unit file, the socket file or the logged hooks.
QByteArray Program() {
    return FakeProgram().toLocal8Bit();
}

// The path is worked out in the test's own process, so test and child must resolve the same
// configuration folder.
QString UnitFile(const QString& name) {
    return GetConfigPath(name + ".service");
}

// Stops the service that a launcher started and waits until its process is gone.
bool StopDetached(FakeService& service) {
    // The service is no child of this test, so its end is found by polling process ids. With an
    // empty list the condition below holds at once.
    const QList<qint64> pids = service.startedPids();
    QtServiceController(service.name()).stop();
    return sxtest::WaitUntil([&] {
        for (const qint64 pid : pids) {
            if (!IsProcessGone(pid)) {
                return false;
            }
        }
        return true;
    });
}

}  // namespace

TEST(ServiceCommandLineTest, HelpPrintsTheUsageWithTheProgramName) {
    const QByteArray expected = sxtest::ServiceHelpText(Program());
    FakeService service("fwhelp");
    // The short and the long spelling must give the same bytes, with nothing on stderr.
    for (const char* option : {"-h", "-help"}) {
        const RunResult run = service.run({option});
        EXPECT_EQ(run.exitCode, 0) << option;
        EXPECT_EQ(run.out, expected) << option;
        EXPECT_EQ(run.err, QByteArray()) << option;
    }
}

TEST(ServiceCommandLineTest, VersionReportsInstalledAndRunning) {
    FakeService service("fwversion");
    // Both answers share this head, so the two comparisons differ in the state line alone.
    const QByteArray head = "The service\n\tfwversion\n\t" + Program() + "\n\n";
    RunResult run = service.run({"-v"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, head + "is not installed and not running\n\n");
    // Installing comes before starting because the second answer must report both states at once;
    // startService by itself would leave the service uninstalled.
    ASSERT_EQ(service.run({"-i"}).exitCode, 0);
    ASSERT_NE(service.startService(), nullptr);
    run = service.run({"-version"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, head + "is installed and running\n\n");
}

TEST(ServiceCommandLineTest, InstallWritesTheUnitFileAndNeverShowsThePassword) {
    FakeService service("fwinstall");
    const RunResult run = service.run({"-i", "someone", "s3cretPw"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "The service fwinstall has been installed under: " + Program() + "\n");
    EXPECT_EQ(run.err, QByteArray());
    // The unit file is read as INI text, where "Unit/SourcePath" means the key SourcePath in the
    // section [Unit].
    QSettings unit(UnitFile("fwinstall"), QSettings::IniFormat);
    EXPECT_EQ(unit.value("Unit/SourcePath").toString(), FakeProgram());
    EXPECT_EQ(unit.value("Service/ExecStart").toString(), FakeProgram() + " > /dev/null");

    // A repeated install is no failure: the status stays 0, but the message moves from stdout to
    // stderr.
    const RunResult again = service.run({"-install", "someone", "s3cretPw"});
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_EQ(again.out, QByteArray());
    EXPECT_EQ(again.err, "The service fwinstall is already installed\n");
    // The refused second install received the password too, so its output is searched along with
    // that of the first.
    for (const QByteArray& text : {run.out, run.err, again.out, again.err}) {
        EXPECT_FALSE(text.contains("s3cretPw"));
    }
}

TEST(ServiceCommandLineTest, InstallFailureEndsWith255) {
    // Nothing below removes the blocking file, so in a shared process it would stay in the way of
    // later tests that install something.
    SX_RUN_IN_OWN_PROCESS();
    FakeService service("fwbadinstall");
    // The configuration folder's name is taken by a file: no unit file can be made.
    ASSERT_TRUE(sxtest::WriteFile(GetDataDir() + "/" + kConfigFolderName, "in the way"));
    const RunResult run = service.run({"-i"});
    // A process hands on the low eight bits of its result, so a result of -1 also arrives as 255.
    EXPECT_EQ(run.exitCode, 255);
    EXPECT_EQ(run.out, QByteArray());
    // The text is checked up to the error number, which is left open and shown if the check fails.
    EXPECT_TRUE(run.err.contains("The service fwbadinstall could not be installed, error "))
        << run.err.toStdString();
}

TEST(ServiceCommandLineTest, UninstallRemovesTheUnitFileAndStopsTheService) {
    FakeService service("fwuninstall");
    // Uninstalling what is not installed still ends with 0; the message on stderr is what tells
    // the two outcomes apart.
    RunResult run = service.run({"-u"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "The service fwuninstall is not installed\n");

    ASSERT_EQ(service.run({"-i"}).exitCode, 0);
    QProcess* process = service.startService();
    ASSERT_NE(process, nullptr);
    // No -t is sent before this, so the end of the process and its stop hook below are the work of
    // the uninstall itself.
    run = service.run({"-uninstall"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "The service fwuninstall has been uninstalled.\n");
    EXPECT_FALSE(QFileInfo::exists(UnitFile("fwuninstall")));
    EXPECT_TRUE(process->waitForFinished(10000));
    EXPECT_EQ(service.hookLines("stop").size(), 1);
}

TEST(ServiceCommandLineTest, UninstallFailureEndsWith255) {
    FakeService service("fwbaduninstall");
    // A folder that cannot be removed like a file stands where the unit file goes.
    ASSERT_TRUE(sxtest::WriteFile(UnitFile("fwbaduninstall") + "/inside", "x"));
    const RunResult run = service.run({"-u"});
    EXPECT_EQ(run.exitCode, 255);
    EXPECT_EQ(run.err, "The service fwbaduninstall could not be uninstalled\n");
}

TEST(ServiceCommandLineTest, ControlOptionsReportFailureInTheExitStatus) {
    struct Case {
        QStringList args;
        int flags;  // of the running service; -1: none runs
        int exitCode;
        const char* hook;  // the hook that must run, or null
    };
    // A code of 17 reaches the hook as "command 17", while a missing code and the non-number "abc"
    // both arrive as 0. The flags decide what a running service accepts: pause and resume fail
    // with 4 and reach their hooks with 1, and terminate fails with 2. A refused request must end
    // with 255 and run no hook.
    const Case kCases[] = {
        {{"-c", "17"}, 4, 0, "command 17"}, {{"-command"}, 4, 0, "command 0"},
        {{"-c", "abc"}, 4, 0, "command 0"}, {{"-c", "1"}, -1, 255, nullptr},
        {{"-p"}, 4, 255, nullptr},          {{"-pause"}, 1, 0, "pause"},
        {{"-r"}, 4, 255, nullptr},          {{"-resume"}, 1, 0, "resume"},
        {{"-p"}, -1, 255, nullptr},         {{"-t"}, 2, 255, nullptr},
        {{"-s"}, -1, 255, nullptr},  // not installed
    };
    for (const Case& c : kCases) {
        const std::string label =
            c.args.join(' ').toStdString() + " flags " + std::to_string(c.flags);
        // A new object for each row keeps the hooks of one case apart from those of the next,
        // although the service name is the same.
        FakeService service("fwcontrol");
        // Flags of -1 leave the service unstarted, so the option meets nobody who could answer.
        if (c.flags >= 0) {
            ASSERT_NE(service.startService(Flags(c.flags)), nullptr) << label;
        }
        const RunResult run = service.run(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << label;
        EXPECT_EQ(run.out, QByteArray()) << label;
        // The whole list is compared, so an additional hook fails the case just as a missing one
        // does.
        EXPECT_EQ(service.hooksAfterStart(), c.hook ? QStringList{c.hook} : QStringList{}) << label;
    }
}

TEST(ServiceCommandLineTest, TerminateStopsTheRunningService) {
    FakeService service("fwstop");
    // Without a running service the same option must fail, which shows that the 0 further down
    // comes from a real stop.
    RunResult run = service.run({"-t"});
    EXPECT_EQ(run.exitCode, 255);
    EXPECT_TRUE(run.err.contains("The service could not be stopped.")) << run.err.toStdString();

    QProcess* process = service.startService();
    ASSERT_NE(process, nullptr);
    run = service.run({"-terminate"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, QByteArray());
    // The exit code is meaningful once the process has ended, so the wait has to come before it is
    // read.
    ASSERT_TRUE(process->waitForFinished(10000));
    EXPECT_EQ(process->exitCode(), 0);
    EXPECT_EQ(service.hookLines("stop").size(), 1);
    EXPECT_FALSE(QFileInfo::exists(service.socketPath()));
}

TEST(ServiceCommandLineTest, StartRunsTheInstalledServiceOnce) {
    FakeService service("fwstart");
    ASSERT_EQ(service.run({"-i"}).exitCode, 0);
    EXPECT_EQ(service.run({"-s"}).exitCode, 0);
    // The launching command can return before the detached service has logged anything, so the
    // test waits for the start hook and then for the service to answer as running.
    ASSERT_TRUE(service.waitForHook("start"));
    EXPECT_TRUE(sxtest::WaitUntil([&] { return QtServiceController("fwstart").isRunning(); }));
    // The blanks on both sides make the match exact: " run=1 " does not match a value such as 10.
    EXPECT_TRUE(service.hookLines("start").first().contains(" run=1 "));
    EXPECT_EQ(service.run({"-start"}).exitCode, 255);  // runs already
    // The detached service would outlive the test if it were not stopped here. The start lines are
    // counted afterwards, so a second service launched by -start would show up as a second line.
    EXPECT_TRUE(StopDetached(service));
    EXPECT_EQ(service.hookLines("start").size(), 1);
}

TEST(ServiceCommandLineTest, NameIsCutAndCleanedWithAWarning) {
    struct Case {
        QString name;
        const char* warning;
        QByteArray printedName;
    };
    // The first two rows stand on either side of the limit: 300 letters are cut to 255 with a
    // warning, and exactly 255 pass without one.
    const Case kCases[] = {
        {QString(300, 'a'), "QtService: 'name' is longer than 255 characters.",
         QByteArray(255, 'a')},
        {QString(255, 'b'), nullptr, QByteArray(255, 'b')},
        // The backslash becomes a NUL character, where the printed name ends.
        {"fw\\name", "QtService: 'name' contains backslashes '\\'.", "fw"},
    };
    for (const Case& c : kCases) {
        FakeService service(c.name);
        const RunResult run = service.run({"-v"});
        EXPECT_EQ(run.exitCode, 0);
        // The line break right after the name makes its length exact, so a name cut to 256 letters
        // would not match.
        EXPECT_TRUE(run.out.contains("The service\n\t" + c.printedName + "\n\t" + Program()))
            << run.out.toStdString();
        if (c.warning != nullptr) {
            EXPECT_TRUE(run.err.contains(c.warning)) << run.err.toStdString();
        } else {
            EXPECT_FALSE(run.err.contains("QtService:")) << run.err.toStdString();
        }
    }
}

// Only root can hand a program to another owner; the test binary's folder must
// honour set-user-id bits.
TEST(ServiceCommandLineTest, RefusesToRunWithBorrowedIds) {
    const QString folder = sxtest::MakeTempDir("setid");
    struct statvfs volume {};
    // The order of the conditions matters: statvfs must have filled the structure before its flags
    // are read.
    if (::geteuid() != 0 || ::statvfs(QFile::encodeName(folder).constData(), &volume) != 0 ||
        (volume.f_flag & ST_NOSUID) != 0) {
        GTEST_SKIP() << "needs root on a volume that honours set-user-id";
    }
    struct Case {
        const char* name;
        uid_t owner;
        gid_t group;
        mode_t mode;
    };
    // Run by root, each copy gets one effective id that differs from the real one: the user id in
    // the first row, the group id in the second.
    const Case kCases[] = {
        {"set-user-id", 65534, 0, 04755},
        {"set-group-id", 0, 65534, 02755},
    };
    for (const Case& c : kCases) {
        const QString copy = folder + "/" + c.name;
        ASSERT_TRUE(QFile::copy(FakeProgram(), copy));
        const QByteArray path = QFile::encodeName(copy);
        ASSERT_EQ(::chown(path.constData(), c.owner, c.group), 0);
        // Changing the owner can clear the set-id bits, so the mode is set after chown.
        ASSERT_EQ(::chmod(path.constData(), c.mode), 0);
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The copy is started directly and not through FakeService, so the service name has to be
        // put into the environment by hand.
        env.insert("SX_SERVICE_NAME", "fwsetid");
        // Qt refuses a set-user-id application object by itself; the framework's
        // own check comes before any application exists.
        env.insert("FAKE_SERVICE_FRAMEWORK_APP", "1");
        process.setProcessEnvironment(env);
        // Unrefused, -h would print the usage and end with 0, so status 255 with empty stdout
        // shows that the check comes before the options are handled.
        process.start(copy, {"-h"});
        ASSERT_TRUE(process.waitForFinished(10000)) << c.name;
        EXPECT_EQ(process.exitCode(), 255) << c.name;
        EXPECT_EQ(process.readAllStandardOutput(), QByteArray()) << c.name;
        EXPECT_TRUE(process.readAllStandardError().contains("refuses to run")) << c.name;
    }
}
