// The service's names and files: the socket path rules, the unit file's values read
// back through QSettings, install failures, uninstall, and how the program's own
// path is found from its argument 0.
#include "service/QtServiceController.h"
#include "service/ServiceName.h"
#include "service/ServiceUnitFile.h"
#include "service/UnixAddress.h"

#include "TestEnvironment.h"
#include "core/AppPath.h"
#include "system/SystemUtil.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <iterator>

namespace {

// Named after the application id and not after a service, so the differently named services in
// these tests share a single autostart entry.
QString AutostartEntryPath() {
    return GetAutostartDir() + "/" + GetAppId() + ".desktop";
}

// Gives -1 when the file cannot be examined, which no expected mode can equal.
int ModeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// The program is never run, so its content does not matter. setPermissions replaces the mode as a
// whole, so the file ends as 0600 or 0700 whatever it was created with.
QString MakeProgram(const QString& folder, const QString& name, bool executable) {
    const QString path = folder + "/" + name;
    sxtest::WriteFile(path, "program");
    QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
    if (executable) {
        permissions |= QFile::ExeOwner;
    }
    QFile::setPermissions(path, permissions);
    return path;
}

// Restores the working folder and PATH a test changed.
class PathScope {
public:
    PathScope() : m_folder(QDir::currentPath()), m_path(qgetenv("PATH")) {}
    ~PathScope() {
        QDir::setCurrent(m_folder);
        qputenv("PATH", m_path);
    }

private:
    QString m_folder;
    QByteArray m_path;
};

}  // namespace

// ---- Names and the socket path

TEST(ServiceNameTest, FilterKeepsLowerCaseLettersAndDigits) {
    // Upper case is lowered, while anything outside a-z and 0-9 is dropped rather than replaced:
    // "a_b/c\d.e:f" becomes "abcdef". Letters beyond ASCII go as well, so "Grüße" gives "gre", and
    // a name made of hyphens alone ends up empty.
    const struct {
        const char* name;
        const char* filtered;
    } cases[] = {
        {"sxservice", "sxservice"},
        {"SXService", "sxservice"},
        {"Serlix Index-Service 2.0!", "serlixindexservice20"},
        {"a_b/c\\d.e:f", "abcdef"},
        {"Grüße", "gre"},
        {"---", ""},
    };
    for (const auto& item : cases) {
        EXPECT_EQ(FilterServiceName(QString::fromUtf8(item.name)), item.filtered) << item.name;
    }
}

TEST(ServiceNameTest, SocketPathIsInRpcFolderWithFilteredNameAndAccount) {
    // The account name is looked up here independently, to compare with what AccountNameOrUid
    // finds.
    const struct passwd* entry = ::getpwuid(::getuid());
    ASSERT_NE(entry, nullptr);
    const QString account = QString::fromLocal8Bit(entry->pw_name);
    EXPECT_EQ(AccountNameOrUid(::getuid()), account);
    EXPECT_EQ(QtServiceController::socketPath("My Service-1"),
              GetRpcPath() + "/myservice1." + account);
    // The unit file keeps the name as given.
    EXPECT_EQ(UnitFilePath("My Service-1"), GetConfigPath() + "/My Service-1.service");
    // Private to the user: no one else can enter the folder that holds the command sockets.
    EXPECT_EQ(ModeOf(GetRpcPath()), 0700);
}

TEST(ServiceNameTest, UidWithoutAccountIsWrittenInDecimal) {
    // Above 2147483647 on purpose: a uid printed as a signed 32-bit number would come out as
    // -294967297. The loop steps down in case an account uses the value.
    uid_t unknown = 3999999999U;
    while (::getpwuid(unknown) != nullptr) {
        --unknown;
    }
    EXPECT_EQ(AccountNameOrUid(unknown), QString::number(unknown));
}

TEST(ServiceNameTest, IndexServiceNameIsBuildNameUnlessOverridden) {
    // Whoever runs the tests may have set the override, so the expected name follows the
    // environment instead of assuming that it is unset.
    const QString overridden = qEnvironmentVariable("SX_SERVICE_NAME");
    EXPECT_EQ(IndexServiceName(), overridden.isEmpty() ? QString("sxservice") : overridden);
}

TEST(ServiceNameTest, SocketAddressMustFitWithItsTerminatingZero) {
    sockaddr_un address{};
    socklen_t length = 0;
    // sun_path holds 108 bytes on Linux, so 107 is the longest path that leaves room for the
    // terminating zero.
    const QString fits = "/" + QString(106, 'a');  // 107 bytes
    ASSERT_TRUE(MakeUnixAddress(fits, address, length));
    // The length covers the family field and the 107 path bytes but not the zero after them,
    // although that zero is present, as the next check relies on.
    EXPECT_EQ(length, socklen_t(sizeof(address.sun_family) + 107));
    EXPECT_EQ(QByteArray(address.sun_path), QFile::encodeName(fits));
    // One byte more, 108 in all, would fill the field with no room for the zero, so it is refused
    // and not shortened.
    EXPECT_FALSE(MakeUnixAddress("/" + QString(107, 'a'), address, length));
    EXPECT_FALSE(MakeUnixAddress(QString(), address, length));
}

TEST(ServiceNameTest, TooLongSocketPathIsNeverCut) {
    const QString name(120, 'x');
    // Makes sure that the name really gives an overlong path on this machine; otherwise the two
    // refusals below could simply mean that nothing is listening.
    ASSERT_GT(QFile::encodeName(QtServiceController::socketPath(name)).size(), 107);
    // A server on the path cut to the field's size must not be reached.
    QtServiceController controller(name);
    EXPECT_FALSE(controller.isRunning());
    EXPECT_FALSE(QtServiceController::sendRawCommand(name, "alive"));
}

// ---- Unit file

TEST(UnitFileTest, InstallWritesTheTenValuesAndTheAutostartEntry) {
    // The name and the program path both contain spaces, and the name a dot as well, to show that
    // they come back unchanged in the file name and in the values.
    const QString name = "Unit Test.Svc";
    const QString program = "/opt/serlix dir/bin/sxservice";
    ASSERT_TRUE(WriteUnitFile(name, program));

    const QString path = GetConfigPath() + "/Unit Test.Svc.service";
    ASSERT_TRUE(QFileInfo(path).isFile());
    EXPECT_EQ(ModeOf(path), 0600);
    QSettings unit(path, QSettings::IniFormat);
    const struct {
        const char* key;
        QString value;
    } values[] = {
        {"Unit/Description", name},
        {"Unit/SourcePath", program},
        {"Service/Type", "idle"},
        {"Service/ExecStart", program + " > /dev/null"},
        {"Service/ExecReload", program + " -t && " + program + " > /dev/null"},
        {"Service/ExecStop", program + " -t > /dev/null"},
        {"Service/RemainAfterExit", "True"},
        {"Service/Restart", "on-failure"},
        {"Service/RestartSec", "10min"},
        {"Install/WantedBy", "multi-user.target"},
    };
    // Together with the comparisons below, the count rules out any key beyond the ten listed.
    EXPECT_EQ(unit.allKeys().size(), int(std::size(values)));
    for (const auto& item : values) {
        EXPECT_EQ(unit.value(item.key).toString(), item.value) << item.key;
    }
    EXPECT_TRUE(QFileInfo(AutostartEntryPath()).isFile());

    QtServiceController controller(name);
    EXPECT_TRUE(controller.isInstalled());
    // Gives back the bare program path, without the redirection that ExecStart carries.
    EXPECT_EQ(controller.serviceFilePath(), program);
}

// The install message goes to standard error, so the failing install runs in a
// copy of this program whose error output the test reads.
TEST(UnitFileTest, InstallThatCannotWriteReportsAndStillWritesAutostart) {
    const QString name = "blockedsvc";
    // The variable marks the child copy: it performs the blocked install and returns, while the
    // parent skips this block and goes on to start the child.
    if (qEnvironmentVariableIsSet("SX_TEST_BLOCKED_INSTALL")) {
        // A folder in the unit file's place makes the write fail even for root.
        ASSERT_TRUE(QDir().mkpath(UnitFilePath(name)));
        EXPECT_FALSE(WriteUnitFile(name, "/usr/bin/sxservice"));
        // A failed unit file does not stop the install from writing the autostart entry, even
        // though the result is false.
        EXPECT_TRUE(QFileInfo(AutostartEntryPath()).isFile());
        EXPECT_EQ(QtServiceController(name).serviceFilePath(), QString());
        return;
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("SX_TEST_BLOCKED_INSTALL", "1");
    child.setProcessEnvironment(env);
    // The filter limits the child to this one test.
    child.start(
        QCoreApplication::applicationFilePath(),
        {"--gtest_filter=UnitFileTest.InstallThatCannotWriteReportsAndStillWritesAutostart"});
    ASSERT_TRUE(child.waitForFinished(60000));
    // The exit code is 0 only if the child's own expectations held; its standard output, with any
    // failures, is shown otherwise.
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
    const QString errors = QString::fromLatin1(child.readAllStandardError());
    // The folder differs between machines, so any path without blanks is accepted there. The text
    // is searched for and not compared whole, since other output may surround it.
    EXPECT_TRUE(errors.contains(QRegularExpression(
        "Cannot install \"blockedsvc\"\\. Cannot write to: /\\S+/blockedsvc\\.service\\. "
        "Please check permissions\\.\n")))
        << errors.toStdString();
}

TEST(UnitFileTest, UninstallRemovesAutostartEntryWithOrWithoutUnitFile) {
    QtServiceController controller("uninstalled");
    // Puts the entry in place without a unit file, for the first half of the test.
    WriteAutostartEntry(true, QString());
    ASSERT_TRUE(QFileInfo(AutostartEntryPath()).isFile());
    EXPECT_FALSE(controller.isInstalled());
    // Nothing is installed, yet uninstall reports success and still clears the autostart entry.
    EXPECT_TRUE(controller.uninstall());
    EXPECT_FALSE(QFileInfo::exists(AutostartEntryPath()));
    EXPECT_EQ(controller.serviceFilePath(), QString());

    // Installing writes the unit file and the autostart entry together, so the second round starts
    // with both present.
    ASSERT_TRUE(WriteUnitFile("uninstalled", "/usr/bin/sxservice"));
    ASSERT_TRUE(controller.isInstalled());
    EXPECT_TRUE(controller.uninstall());
    EXPECT_FALSE(controller.isInstalled());
    EXPECT_FALSE(QFileInfo::exists(UnitFilePath("uninstalled")));
    EXPECT_FALSE(QFileInfo::exists(AutostartEntryPath()));
}

TEST(UnitFileTest, UninstallThatCannotDeleteFails) {
    // A non-empty folder in the unit file's place cannot be removed as a file.
    ASSERT_TRUE(sxtest::WriteFile(UnitFilePath("stuck") + "/inner", "x"));
    QtServiceController controller("stuck");
    WriteAutostartEntry(true, QString());
    EXPECT_FALSE(controller.uninstall());
    // The entry is removed although the unit file could not be; the failure shows in the result
    // alone.
    EXPECT_FALSE(QFileInfo::exists(AutostartEntryPath()));
}

// ---- The program's own path

TEST(ProgramPathTest, ResolvesArgumentZero) {
    PathScope restore;
    // The temporary folder may be reached through a symbolic link, while the current folder is
    // reported with links resolved; without canonicalPath the expected paths might not match.
    const QString work = QDir(sxtest::MakeTempDir("work")).canonicalPath();
    ASSERT_TRUE(QDir().mkpath(work + "/sub"));
    ASSERT_TRUE(QDir::setCurrent(work));
    // An empty argument stays empty and an absolute one is returned as it is, without being looked
    // for. A relative path is resolved if its folder exists: sub does, although no sxservice is in
    // it. For "missing/sxservice" the folder does not exist, so only the file name is kept and
    // joined to the working folder.
    const struct {
        QString argv0;
        QString expected;
    } cases[] = {
        {"", ""},
        {"/opt/serlix/bin/sxservice", "/opt/serlix/bin/sxservice"},
        {"sub/sxservice", work + "/sub/sxservice"},
        {"./sub/sxservice", work + "/sub/sxservice"},
        {"missing/sxservice", work + "/sxservice"},
    };
    for (const auto& item : cases) {
        EXPECT_EQ(ResolveProgramPath(item.argv0), item.expected) << item.argv0.toStdString();
    }
}

TEST(ProgramPathTest, BareNameIsLookedUpAlongPath) {
    PathScope restore;
    const QString work = QDir(sxtest::MakeTempDir("cwd")).canonicalPath();
    const QString notRunnable = QDir(sxtest::MakeTempDir("plain")).canonicalPath();
    const QString runnable = QDir(sxtest::MakeTempDir("bin")).canonicalPath();
    // The same name in two folders, executable in the second alone, so the result shows which
    // entry of PATH was taken.
    MakeProgram(notRunnable, "sxprog", false);
    MakeProgram(runnable, "sxprog", true);
    MakeProgram(work, "sxlocal", true);
    ASSERT_TRUE(QDir::setCurrent(work));

    // A file that cannot run is not what the shell started.
    qputenv("PATH", QFile::encodeName("/nonexistent:" + notRunnable + ":" + runnable));
    // The first entry does not exist and the second holds a file without execute permission; the
    // search has to pass over both and take the third.
    EXPECT_EQ(ResolveProgramPath("sxprog"), runnable + "/sxprog");
    // An empty entry stands for the working folder.
    qputenv("PATH", QFile::encodeName(runnable + "::/usr/bin"));
    EXPECT_EQ(ResolveProgramPath("sxlocal"), work + "/sxlocal");
    // Nowhere on PATH, or no PATH: the working folder.
    EXPECT_EQ(ResolveProgramPath("sxnowhere"), work + "/sxnowhere");
    qunsetenv("PATH");
    // No sxprog exists in the working folder: the fallback path is put together without checking
    // that a file is there.
    EXPECT_EQ(ResolveProgramPath("sxprog"), work + "/sxprog");
}

TEST(ProgramPathTest, InstalledPathFromPathIsAbsoluteInEveryKey) {
    // Restores PATH at the end, which this test cuts down to a single folder.
    PathScope restore;
    const QString runnable = QDir(sxtest::MakeTempDir("bin")).canonicalPath();
    MakeProgram(runnable, "sxbare", true);
    qputenv("PATH", QFile::encodeName(runnable));
    // Follows an install started by bare name: the name is resolved along PATH before it is
    // recorded, so the unit file does not depend on the PATH or folder of a later start.
    ASSERT_TRUE(WriteUnitFile("bare", ResolveProgramPath("sxbare")));
    const std::unique_ptr<QSettings> unit = OpenUnitFile("bare");
    const QString program = runnable + "/sxbare";
    EXPECT_EQ(unit->value("Unit/SourcePath").toString(), program);
    // The command values are built from the same resolved path, so the stop command is absolute
    // too.
    EXPECT_EQ(unit->value("Service/ExecStop").toString(), program + " -t > /dev/null");
}
