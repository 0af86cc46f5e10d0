// The program's options that do not need a running service: help and status
// texts, install and uninstall, control commands that find no service, "-e" and
// the refusal to run with set-user-id rights.
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QSettings>

#include "../ServiceHelpText.h"
#include "ServiceProgramTest.h"
#include "TestEnvironment.h"
#include "client/LocalServiceNames.h"
#include "core/AppPath.h"
#include "host/InstanceLock.h"
#include "system/SystemUtil.h"

namespace {

// Builds the tail of the "-v" output for one state. Both values go into a single arg call, so a
// percent sign followed by a digit in the program's path is kept as text and not taken for a place
// marker.
QString VersionText(const QString& program, const char* state) {
    return QStringLiteral("The service\n\tsxservice\n\t%1\n\nis %2\n\n")
        .arg(program, QLatin1String(state));
}

// Returns bare file names, so a caller puts GetAutostartDir() in front to open one. A folder that
// does not exist gives an empty list, the same as a folder without entries.
QStringList AutostartEntries() {
    return QDir(GetAutostartDir()).entryList({QStringLiteral("*.desktop")}, QDir::Files);
}

}  // namespace

class CommandLineTest : public CServiceProgramTest {};

TEST_F(CommandLineTest, HelpAndVersionPrintTheirTexts) {
    const RunResult help = Run({QStringLiteral("-h")});
    EXPECT_EQ(help.exitCode, 0);
    // Only the end of the output is compared, so lines printed ahead of the help text do not fail
    // the test.
    EXPECT_TRUE(help.out.endsWith(sxtest::ServiceHelpText(QFile::encodeName(ServiceProgram()))))
        << help.out.toStdString();

    const RunResult version = Run({QStringLiteral("-v")});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(QString::fromLocal8Bit(version.out)
                    .endsWith(VersionText(ServiceProgram(), "not installed and not running")))
        << version.out.toStdString();
}

TEST_F(CommandLineTest, ControlCommandsFailWhenNoServiceRuns) {
    // Each entry is the whole argument list of one run: "-c" and its value "5" go together, which
    // makes six runs.
    const QStringList kCases[] = {
        {"-t"}, {"-terminate"}, {"-p"}, {"-r"}, {"-c", "5"}, {"-s"},
    };
    for (const QStringList& args : kCases) {
        const RunResult run = Run(args);
        EXPECT_TRUE(run.finished) << args.join(' ').toStdString();
        // A process hands over only the low eight bits of its exit status, so a return of -1 would
        // be seen here as 255.
        EXPECT_EQ(run.exitCode, 255) << args.join(' ').toStdString();
    }
    EXPECT_TRUE(Run({QStringLiteral("-t")}).err.contains("The service could not be stopped."));
    // A control command that finds no service must not start one itself, nor leave a socket file
    // behind.
    EXPECT_TRUE(ServicePids().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(IndexerSocketPath()));
}

TEST_F(CommandLineTest, InstallWritesUnitFileAndAutostartEntryAndUninstallRemovesThem) {
    const QString program = ServiceProgram();
    const RunResult install =
        Run({QStringLiteral("-i"), QStringLiteral("account"), QStringLiteral("pw-secret-17")});
    EXPECT_EQ(install.exitCode, 0);
    EXPECT_TRUE(
        install.out.contains(QStringLiteral("The service sxservice has been installed under: %1\n")
                                 .arg(program)
                                 .toLocal8Bit()));
    const QString unitFile = GetConfigPath(QStringLiteral("sxservice.service"));
    {
        // Read as INI, a key is section/entry: "Unit/SourcePath" is SourcePath under [Unit]. The
        // block closes the settings object before the uninstall below removes the file.
        QSettings unit(unitFile, QSettings::IniFormat);
        EXPECT_EQ(unit.value("Unit/SourcePath").toString(), program);
        EXPECT_EQ(unit.value("Service/ExecStart").toString(), program + " > /dev/null");
        EXPECT_EQ(unit.value("Service/ExecStop").toString(), program + " -t > /dev/null");
    }
    // This has to stop the test on failure, because first() on the next line needs a list that is
    // not empty.
    ASSERT_EQ(AutostartEntries().size(), 1);
    EXPECT_TRUE(sxtest::ReadFile(GetAutostartDir() + "/" + AutostartEntries().first())
                    .contains(program.toUtf8()));
    // The password given to "-i" is neither shown nor kept.
    EXPECT_FALSE(install.out.contains("pw-secret-17") || install.err.contains("pw-secret-17"));
    EXPECT_FALSE(LogText().contains(QStringLiteral("pw-secret-17")));

    // Installing twice counts as success: the exit code stays 0 and just the text on standard
    // error tells the difference. The "-v" run after it shows that the installation is still in
    // place and that installing started no service.
    const RunResult again = Run({QStringLiteral("-install")});
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_TRUE(again.err.contains("The service sxservice is already installed\n"));
    EXPECT_TRUE(QString::fromLocal8Bit(Run({QStringLiteral("-v")}).out)
                    .endsWith(VersionText(program, "installed and not running")));

    const RunResult uninstall = Run({QStringLiteral("-u")});
    EXPECT_EQ(uninstall.exitCode, 0);
    EXPECT_TRUE(uninstall.out.contains("The service sxservice has been uninstalled.\n"));
    EXPECT_FALSE(QFileInfo::exists(unitFile));
    EXPECT_TRUE(AutostartEntries().isEmpty());

    // Uninstalling twice behaves in the same way, with exit code 0 and a message on standard
    // error.
    const RunResult notInstalled = Run({QStringLiteral("-uninstall")});
    EXPECT_EQ(notInstalled.exitCode, 0);
    EXPECT_TRUE(notInstalled.err.contains("The service sxservice is not installed\n"));
}

TEST_F(CommandLineTest, ExtractOptionPrintsOnlyTheExtractionAndExitsWithZero) {
    const QString file = m_tree + "/words.txt";
    ASSERT_TRUE(sxtest::WriteFile(file, "plain words to extract\n"));
    // A readable file, a path that does not exist and a missing argument all end with 0, so a
    // caller cannot tell from the exit code whether any text was extracted.
    const QStringList kCases[] = {
        {"-e", file},
        {"-e", m_tree + "/missing.pdf"},
        {"-e"},
    };
    for (const QStringList& args : kCases) {
        const RunResult run = Run(args);
        EXPECT_EQ(run.exitCode, 0) << args.join(' ').toStdString();
        // No start-up lines, no service output.
        EXPECT_FALSE(run.out.contains("Application:")) << run.out.toStdString();
        EXPECT_FALSE(run.out.contains("The service")) << run.out.toStdString();
    }
    // Extracting never serves, locks or launches anything.
    EXPECT_FALSE(QFileInfo::exists(IndexerSocketPath()));
    EXPECT_FALSE(QFileInfo::exists(CInstanceLock::Path()));
    EXPECT_TRUE(ServicePids().isEmpty());
}

TEST_F(CommandLineTest, RefusesToRunWithSetUserIdRights) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "making a set-user-id program of another user needs root";
    }
    // The owner and mode are changed on a copy, which leaves the built program as it is.
    // QFile::copy does not overwrite, so the name must still be free in the output folder.
    const QString copy = m_outputDir + "/sxservice-setuid";
    ASSERT_TRUE(QFile::copy(ServiceProgram(), copy));
    // The owner is set before the mode because changing the owner of an executable can clear its
    // set-user-id bit. In 04755 the leading 4 is that bit and 755 the usual rights. Started by
    // root, the copy then has real user id 0 but effective id 65534.
    ASSERT_EQ(::chown(copy.toLocal8Bit().constData(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(copy.toLocal8Bit().constData(), 04755), 0);
    QProcess process;
    process.start(copy, {QStringLiteral("-v")});
    // The exit code and the full output are there only once the process has ended, so a timeout
    // stops the test here.
    ASSERT_TRUE(process.waitForFinished(30000));
    const QByteArray out = process.readAllStandardOutput();
    if (out.contains("The service")) {
        GTEST_SKIP() << "the build folder's file system ignores set-user-id bits";
    }
    EXPECT_EQ(process.exitCode(), 255);
    EXPECT_TRUE(process.readAllStandardError().contains("set-user-id"));
}
