// System utilities: the autostart entry on disk and its Exec quoting, the sandbox
// test, real child processes (arguments, time-outs, finding and killing by name,
// never another user's), the volume filter on given data and the small probes.
#include "system/SystemUtil.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <cstdlib>
#include <thread>

namespace {

// A copy of sleep under a name no other test process uses (at most 15 bytes,
// the length Linux keeps of a process name).
QString MakeUniqueSleeper(const QString& tag) {
    // The tags used here have four letters and a Linux pid has at most seven digits, so the name
    // stays within 11 bytes. A longer one would be cut by the kernel and an exact comparison would
    // miss it.
    const QString name = tag + QString::number(::getpid());
    const QString path = sxtest::MakeTempDir("bin") + "/" + name;
    if (!QFile::copy("/bin/sleep", path)) {
        return QString();
    }
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// Waits until the program is really running, because a look-up by process name straight after
// start() could come too early.
bool StartChild(QProcess& process, const QString& program, const QStringList& arguments) {
    process.start(program, arguments);
    return process.waitForStarted(10000);
}

int ModeOf(const QString& path) {
    struct stat info {};
    // The mask keeps the set-id and sticky bits, so an unexpected one shows up too. A failed stat
    // gives -1, which equals no mode.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

QString ExpectedAutostartPath() {
    return GetAutostartDir() + "/" + QFileInfo(QCoreApplication::applicationFilePath()).fileName() +
           ".desktop";
}

}  // namespace

// ---- Autostart entry

TEST(SystemUtilTest, AutostartEntryIsWrittenPrivateAndRemoved) {
    const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    // Stops the test before anything is written, or later removed with its whole folder, if the
    // autostart folder is not the one under the configured path.
    ASSERT_EQ(GetAutostartDir(), QDir::cleanPath(configHome + "/autostart"));
    const QString path = ExpectedAutostartPath();
    const QString exe = QCoreApplication::applicationFilePath();

    WriteAutostartEntry(true, QString());
    // With no arguments the space after the quoted program remains, hence the blank before the
    // line break.
    EXPECT_EQ(sxtest::ReadFile(path),
              ("[Desktop Entry]\nExec=\"" + exe + "\" \nType=Application\n").toUtf8());
    EXPECT_EQ(ModeOf(path), 0600);
    EXPECT_EQ(ModeOf(GetAutostartDir()), 0700);

    WriteAutostartEntry(true, "-s --quiet");  // replaces the entry
    EXPECT_EQ(sxtest::ReadFile(path),
              ("[Desktop Entry]\nExec=\"" + exe + "\" -s --quiet\nType=Application\n").toUtf8());

    WriteAutostartEntry(false, QString());
    EXPECT_FALSE(QFileInfo::exists(path));
    // With the folder gone as well, the next call shows that switching autostart off does not
    // create it again.
    ASSERT_TRUE(QDir(GetAutostartDir()).removeRecursively());
    WriteAutostartEntry(false, QString());  // creates nothing
    EXPECT_FALSE(QFileInfo::exists(GetAutostartDir()));
}

TEST(SystemUtilTest, AutostartFolderRules) {
    const QString home = sxtest::MakeTempDir("home");
    const QString config = sxtest::MakeTempDir("cfg");
    // The last two cases fall back to this folder, so the real home must not show through.
    qputenv("HOME", home.toUtf8());
    struct Case {
        QString configHome;
        QString expected;
    };
    // An existing folder is used and its path cleaned, so "cfg/../cfg/" comes out as "cfg". A
    // missing folder or an empty value falls back to .config in the home folder.
    const Case kCases[] = {
        {config, config + "/autostart"},
        {config + "/../cfg/", config + "/autostart"},
        {home + "/missing", home + "/.config/autostart"},
        {QString(), home + "/.config/autostart"},
    };
    for (const Case& c : kCases) {
        qputenv("XDG_CONFIG_HOME", c.configHome.toUtf8());
        EXPECT_EQ(GetAutostartDir(), c.expected) << c.configHome.toStdString();
    }
}

TEST(SystemUtilTest, ExecWordsAreQuotedAndEscaped) {
    struct Case {
        QString word;
        QString expected;  // as it stands in the file
    };
    // Two layers of escaping add up. Quoting puts a backslash before a double quote, backslash,
    // dollar or backtick, and the file format then doubles each backslash: a"b becomes a\"b and
    // then a\\"b, while a single backslash ends as four. A line break or tab is escaped by the
    // file format alone, so it has one backslash. A percent sign is doubled because it would
    // otherwise start a field code.
    const Case kCases[] = {
        {"/usr/bin/sxservice", R"("/usr/bin/sxservice")"},
        {"/opt/my app/sx", R"("/opt/my app/sx")"},
        {R"(/a"b)", R"("/a\\"b")"},
        {R"(/a\b)", R"("/a\\\\b")"},
        {"/a$HOME", R"("/a\\$HOME")"},
        {"/a`id`", R"("/a\\`id\\`")"},
        {"/100%u", R"("/100%%u")"},
        {"/it's", R"("/it's")"},
        {"/a\nb\tc", R"("/a\nb\tc")"},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(QuoteExecWord(c.word), c.expected) << c.word.toStdString();
    }
}

// ---- Sandbox

TEST(SystemUtilTest, FlatpakSandboxNeedsMarkerFileAndId) {
    // The marker's path is a parameter, so both outcomes can be tested without running in a
    // sandbox.
    const QString dir = sxtest::MakeTempDir("sandbox");
    const QString marker = dir + "/.flatpak-info";
    ASSERT_TRUE(sxtest::WriteFile(marker, "[Application]\n"));
    EXPECT_TRUE(IsFlatpakSandbox(marker, "org.serlix.Serlix"));
    EXPECT_FALSE(IsFlatpakSandbox(marker, QString()));
    EXPECT_FALSE(IsFlatpakSandbox(dir, "org.serlix.Serlix"));  // a folder is no marker
    EXPECT_FALSE(IsFlatpakSandbox(dir + "/missing", "org.serlix.Serlix"));
}

TEST(SystemUtilTest, SandboxedEntryStartsFlatpak) {
    const LaunchIdentity sandboxed =
        DescribeLaunch(true, "org.serlix.Serlix", "/app/bin/sxservice");
    EXPECT_EQ(sandboxed.appId, "org.serlix.Serlix");
    EXPECT_EQ(sandboxed.launchWords, QStringList({"flatpak", "run", "org.serlix.Serlix"}));
    // Each launch word is quoted separately; one pair of quotes around all three would name a
    // single program.
    EXPECT_EQ(FormatAutostartEntry(sandboxed.launchWords, QString()),
              QByteArray("[Desktop Entry]\nExec=\"flatpak\" \"run\" \"org.serlix.Serlix\" \n"
                         "Type=Application\n"));

    // The same id is passed again, but outside the sandbox it is ignored and the program's file
    // name serves as the id.
    const LaunchIdentity plain = DescribeLaunch(false, "org.serlix.Serlix", "/opt/sx/sxservice");
    EXPECT_EQ(plain.appId, "sxservice");
    EXPECT_EQ(plain.launchWords, QStringList({"/opt/sx/sxservice"}));
}

TEST(SystemUtilTest, OutsideASandboxTheProgramIsItsOwnLaunchCommand) {
    qputenv("FLATPAK_ID", "org.serlix.Serlix");  // an id alone makes no sandbox
    // Inside a real sandbox the expectations below would not hold, so the test stops here.
    ASSERT_FALSE(QFileInfo::exists("/.flatpak-info"));
    EXPECT_FALSE(IsFlatpak());
    EXPECT_EQ(GetLaunchCommand(), QCoreApplication::applicationFilePath());
    EXPECT_EQ(GetAppId(), QFileInfo(QCoreApplication::applicationFilePath()).fileName());
}

// ---- Running processes

TEST(SystemUtilTest, RunProcessPassesArgumentsLiterally) {
    struct Case {
        QString program;
        QStringList arguments;
        QByteArray expected;
    };
    // The quoted blank, the dollar sign and the backticks must arrive unchanged, which shows that
    // no shell sits in between. A program that cannot be started yields empty output, just like
    // one that prints nothing.
    const Case kCases[] = {
        {"printf", {"%s|%s", "a b", "$HOME;`id`"}, "a b|$HOME;`id`"},
        {"sh", {"-c", "echo out; echo err >&2"}, "out\n"},  // standard output only
        {"echo hello", {}, ""},                             // never split into words
        {"/nonexistent/program", {"x"}, ""},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(RunProcess(c.program, c.arguments, 10000), c.expected) << c.program.toStdString();
    }
}

TEST(SystemUtilTest, RunProcessTimeOutKeepsOutputAndEndsTheChild) {
    QElapsedTimer timer;
    timer.start();
    // With exec the shell turns into sleep, so the process ended at the time-out is the one
    // holding the output pipe. A separate sleep would outlive the shell and keep the pipe open.
    EXPECT_EQ(RunProcess("sh", {"-c", "echo partial; exec sleep 30"}, 300), "partial\n");
    // A wide margin for a loaded machine, yet well below the 30 seconds the child would take by
    // itself.
    EXPECT_LT(timer.elapsed(), 10000);

    const QString sleeper = MakeUniqueSleeper("sxrp");
    ASSERT_FALSE(sleeper.isEmpty());
    EXPECT_EQ(RunProcess(sleeper, {"30"}, 200), QByteArray());
    // The copy's name is unique to this test, so finding it now would mean that the timed-out
    // child was still there.
    EXPECT_FALSE(IsProcessRunning(QFileInfo(sleeper).fileName()));
}

TEST(SystemUtilTest, FindsOwnProcessByExactName) {
    const QString sleeper = MakeUniqueSleeper("sxkp");
    ASSERT_FALSE(sleeper.isEmpty());
    const QString name = QFileInfo(sleeper).fileName();
    QProcess child;
    ASSERT_TRUE(StartChild(child, sleeper, {"30"}));

    EXPECT_TRUE(IsProcessRunning(name));
    // Without its last digit the name is only a prefix: "sxkp432" must not find "sxkp4321".
    EXPECT_FALSE(IsProcessRunning(name.left(name.size() - 1)));  // exact names only
    child.kill();  // by the pid this test started, never by name
    // kill() only sends the signal; waiting makes sure that the child has ended and been reaped
    // before the name is looked up again.
    ASSERT_TRUE(child.waitForFinished(10000));
    EXPECT_FALSE(IsProcessRunning(name));
}

TEST(SystemUtilTest, NoSuchProcess) {
    EXPECT_FALSE(IsProcessRunning("sxnone" + QString::number(::getpid())));
}

TEST(SystemUtilTest, OtherUsersProcessesAreNotSeen) {
    if (::getuid() != 0) {
        GTEST_SKIP() << "needs root to start a process as another user";
    }
    const QString name = "sxou" + QString::number(::getpid());
    // A shell of user "nobody" renames itself and waits for its standard input.
    QProcess other;
    // printf is built into the shell, so /proc/self is the shell itself and the write changes its
    // own process name. The read then keeps it alive until its input is closed.
    ASSERT_TRUE(StartChild(other, "setpriv",
                           {"--reuid=65534", "--regid=65534", "--clear-groups", "--", "/bin/sh",
                            "-c", "printf %s " + name + " > /proc/self/comm; read line; exit 0"}));
    // A successful start does not mean that the shell has renamed itself yet. pgrep also lists
    // other users' processes, so waiting for it proves that the name exists; otherwise the check
    // below could pass merely by being early.
    ASSERT_TRUE(sxtest::WaitUntil([&] {
        return !RunProcess("pgrep", {"-x", "--", name}, 10000).isEmpty();
    }));

    EXPECT_FALSE(IsProcessRunning(name));
    // End of input finishes the read and the script goes on to exit 0. The normal exit checked
    // below also shows that nothing killed the process in the meantime.
    other.closeWriteChannel();  // lets it end by itself
    ASSERT_TRUE(other.waitForFinished(10000));
    EXPECT_EQ(other.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(other.exitCode(), 0);
}

TEST(SystemUtilTest, CurrentUserName) {
    const passwd* entry = ::getpwuid(::getuid());
    // An account without a password entry gives null, which the next line would dereference.
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(GetCurrentUserName(), QString::fromUtf8(entry->pw_name));
}

// ---- Probes

TEST(SystemUtilTest, CoreCountIsAtLeastFour) {
    // Four is a floor, so machines with fewer cores must report it too.
    EXPECT_GE(GetCoreCount(), 4);
    // The standard library may return 0 when it cannot tell the number of cores, and then this
    // check holds trivially.
    EXPECT_GE(GetCoreCount(), static_cast<int>(std::thread::hardware_concurrency()));
}

TEST(SystemUtilTest, MachineIdIsStableLowerCaseHex) {
    const QString id = GetMachineId();
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{32}$").match(id).hasMatch()) << id.toStdString();
    EXPECT_EQ(GetMachineId(), id);
}

TEST(SystemUtilTest, SyncToDiskTakesAnyPath) {
    const QString dir = sxtest::MakeTempDir("sync");
    ASSERT_TRUE(sxtest::WriteFile(dir + "/file", "data"));
    for (const QString& path : {dir + "/file", dir, dir + "/missing", QString()}) {
        SyncToDisk(path);  // returns; there is nothing to report
    }
    // Syncing must leave the file's content as it was.
    EXPECT_EQ(sxtest::ReadFile(dir + "/file"), "data");
}

// ---- Volumes

TEST(SystemUtilTest, VolumeFilter) {
    // The type comes third here but last in VolumeFacts. The defaults describe a valid, ready
    // volume that is no sub-volume, so a row spells out only what it is testing.
    auto volume = [](const QByteArray& device, const char* root, const char* type,
                     const char* subvolume = "", bool valid = true, bool ready = true) {
        return VolumeFacts{device, QString(root), QByteArray(subvolume),
                           valid,  ready,         QByteArray(type)};
    };
    // A rejected row does not use up its device: /dev/sdb1 fails in rows 6 to 9 and is still
    // accepted in row 10. Row 11 gives its length explicitly, nine characters, a NUL and four more
    // making 14, because the text would otherwise end at the NUL. Row 12 then counts as the same
    // device.
    const QList<VolumeFacts> volumes = {
        volume("/dev/sda1", "/", "ext4"),                            // 0 kept
        volume("tmpfs", "/run", "tmpfs"),                            // device and type tmpfs
        volume("/dev/shm", "/dev/shm", "TMPFS"),                     // type, any case
        volume("none", "/x", "devtmpfs"),                            // type ends in tmpfs
        volume("/dev/loop0", "/snap/a", "SquashFS"),                 // squashfs, any case
        volume("/dev/sda1", "/home", "ext4"),                        // device already taken
        volume("/dev/sdb1", "/data", "btrfs", "/@data"),             // sub-volume
        volume("/dev/sdb1", "", "btrfs"),                            // no root path
        volume("/dev/sdb1", "/mnt/b", "btrfs", "", false),           // not valid
        volume("/dev/sdb1", "/mnt/c", "btrfs", "", true, false),     // not ready
        volume("/dev/sdb1", "/mnt/d", "btrfs"),                      // 10 kept: first that passes
        volume(QByteArray("/dev/sdc1\0junk", 14), "/mnt/e", "xfs"),  // 11 kept
        volume("/dev/sdc1", "/mnt/f", "xfs"),                        // same device before the NUL
        volume("ramtmpfs", "/mnt/g", "ext4"),                        // device ends in tmpfs
    };
    // The result holds positions in the given list, in its order, and not the volumes themselves.
    EXPECT_EQ(SelectIndexableVolumes(volumes), QList<int>({0, 10, 11}));
}

TEST(SystemUtilTest, MountedVolumesHaveNoTmpfsAndNoDuplicateDevice) {
    QSet<QByteArray> devices;
    // These are the machine's real mounts, so only properties that hold for each entry can be
    // checked, and an empty list passes.
    for (const QStorageInfo& volume : GetMountedVolumes()) {
        EXPECT_FALSE(volume.fileSystemType().toLower().endsWith("tmpfs"));
        EXPECT_NE(volume.fileSystemType().toLower(), "squashfs");
        EXPECT_FALSE(devices.contains(volume.device())) << volume.device().toStdString();
        devices.insert(volume.device());
    }
}
