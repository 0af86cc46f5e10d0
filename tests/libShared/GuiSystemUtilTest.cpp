// The search program's system helpers: trashing, moving and copying real files and
// folders with awkward names through the real gio, mv and cp (and fake ones on the
// search path for failures), starting a real detached program, and the address
// and main-mount choices fed with interface and mount tables.
#include "system/GuiSystemUtil.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>

#include "TestEnvironment.h"
#include "core/AppPath.h"

namespace {

using sxtest::ReadFile;
using sxtest::WriteFile;

// Names that a shell, an option parser or gio's URI reading would take apart.
const QStringList kAwkwardNames = {"plain.txt", "with space.txt", "quote'\"d.txt",  "-rf",
                                   "--",        "-n name",        "file:colon.txt", "$(touch x)"};

// The freedesktop trash keeps the files themselves under Trash/files in the data folder. That
// holds for files on the same file system as that folder; others may go to a trash on their own
// volume.
QString TrashFolder() {
    return qEnvironmentVariable("XDG_DATA_HOME") + "/Trash/files";
}

// The mask drops the file-type bits and keeps the permission, set-id and sticky bits. A failed
// stat gives -1, which equals no mode, so a missing path cannot pass a comparison.
int Mode(const QString& path) {
    struct stat info = {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 07777) : -1;
}

// Runs the rest of a test in another working folder.
class WorkingFolder {
public:
    // The old folder is read in the initializer, before the change. The working folder belongs to
    // the whole process, so the destructor puts it back even when a test returns early from a
    // failed assertion.
    explicit WorkingFolder(const QString& dir) : m_previous(QDir::currentPath()) {
        QDir::setCurrent(dir);
    }
    ~WorkingFolder() { QDir::setCurrent(m_previous); }

private:
    QString m_previous;
};

// Puts a fake program (a small script) first on the search path.
void InstallFake(const QString& name, const QByteArray& script) {
    const QString dir = sxtest::TestRoot() + "/fakebin";
    const QString path = dir + "/" + name;
    ASSERT_TRUE(WriteFile(path, "#!/bin/sh\n" + script));
    // Both bits are needed: the system must be allowed to execute the script, and /bin/sh must be
    // able to read it.
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner));
    // Put in front, the folder wins the lookup for the faked name, while the rest of the path
    // still finds the other programs.
    qputenv("PATH", (dir + ":" + qEnvironmentVariable("PATH")).toUtf8());
}

// A folder with each awkward name as a file holding its own name, plus a folder
// with a nested file.
QStringList MakeSources(const QString& dir) {
    // Gives absolute paths, so names such as -rf reach the commands behind a folder and not as a
    // bare option. Each file holds its own name, which lets a test tell that the right file
    // arrived and not just some file. With 8 names and one folder the list has 9 entries.
    QStringList paths;
    for (const QString& name : kAwkwardNames) {
        WriteFile(dir + "/" + name, name.toUtf8());
        paths.append(dir + "/" + name);
    }
    WriteFile(dir + "/folder one/inner/deep.txt", "deep");
    paths.append(dir + "/folder one");
    return paths;
}

}  // namespace

TEST(GuiSystemUtilTest, TrashTakesOddNamesAndSkipsMissingOnes) {
    const QString dir = sxtest::MakeTempDir("trash");
    // A file literally named "--" in the working folder must survive.
    WriteFile(dir + "/cwd/--", "keep");
    const WorkingFolder cwd(dir + "/cwd");
    QStringList paths = MakeSources(dir);
    // Placed second, so the paths after it show that a missing one does not stop the run.
    paths.insert(1, dir + "/missing.txt");
    // The target does not exist, so a check that follows the link finds nothing, although the link
    // itself is there.
    QFile::link(dir + "/nowhere", dir + "/dangling");
    paths.append(dir + "/dangling");

    // Of 11 paths, the 8 files and the folder are counted; the missing path and the dangling link
    // are not.
    EXPECT_EQ(MoveToTrash(paths), kAwkwardNames.size() + 1);
    for (const QString& name : kAwkwardNames) {
        EXPECT_FALSE(QFileInfo::exists(dir + "/" + name)) << name.toStdString();
        EXPECT_EQ(ReadFile(TrashFolder() + "/" + name), name.toUtf8()) << name.toStdString();
    }
    EXPECT_EQ(ReadFile(TrashFolder() + "/folder one/inner/deep.txt"), "deep");
    EXPECT_TRUE(QFileInfo(dir + "/dangling").isSymLink());  // counts as missing: left alone

    EXPECT_EQ(MoveToTrash({}), 0);
    EXPECT_EQ(MoveToTrash({dir + "/missing.txt"}), 0);
    // Relative paths are taken from the working folder.
    WriteFile(dir + "/cwd/-relative", "r");
    // Here the leading dash is not hidden behind a folder, so the name would be read as an option
    // if it were passed on as it stands. Trashing needs no destination.
    EXPECT_EQ(FileOperation(FileOperationTrash, {"-relative"}, QString()), 1);
    EXPECT_EQ(ReadFile(TrashFolder() + "/-relative"), "r");
    // Had the end-of-options mark been taken for a file name, it would have named this file.
    EXPECT_EQ(ReadFile(dir + "/cwd/--"), "keep");
}

TEST(GuiSystemUtilTest, TrashCountsOnlyWhatReallyWent) {
    const QString dir = sxtest::MakeTempDir("trashfail");
    const QStringList paths = {dir + "/a.txt", dir + "/b.txt"};
    for (const QString& path : paths) {
        WriteFile(path, "x");
    }
    // A gio that reports success but trashes nothing, then one that fails.
    InstallFake("gio", "exit 0\n");
    // Success is judged by whether the path is gone, not by the exit code alone.
    EXPECT_EQ(MoveToTrash(paths), 0);
    InstallFake("gio", "exit 2\n");
    EXPECT_EQ(MoveToTrash(paths), 0);
    for (const QString& path : paths) {
        EXPECT_TRUE(QFileInfo::exists(path));
    }
}

TEST(GuiSystemUtilTest, MoveIntoANewFolder) {
    const QString dir = sxtest::MakeTempDir("move");
    const QStringList paths = MakeSources(dir + "/from");
    const QString target = dir + "/to/new/folder";

    // The missing path is listed last and must not be counted: 10 paths go in, 9 are done.
    EXPECT_EQ(FileOperation(FileOperationMove, paths + QStringList{dir + "/missing"}, target),
              paths.size());
    // Folders made on the way are private to the user, the outer one as well as the last. A plain
    // mkdir under the common umask of 022 would give 0755.
    EXPECT_EQ(Mode(dir + "/to"), 0700);
    EXPECT_EQ(Mode(target), 0700);
    for (const QString& name : kAwkwardNames) {
        // Both halves are needed to prove a move: the source is gone and the content is at the
        // target.
        EXPECT_FALSE(QFileInfo::exists(dir + "/from/" + name)) << name.toStdString();
        EXPECT_EQ(ReadFile(target + "/" + name), name.toUtf8()) << name.toStdString();
    }
    EXPECT_EQ(ReadFile(target + "/folder one/inner/deep.txt"), "deep");
}

TEST(GuiSystemUtilTest, CopyTakesFoldersWhole) {
    const QString dir = sxtest::MakeTempDir("copy");
    const QStringList paths = MakeSources(dir + "/from");
    WriteFile(dir + "/real.txt", "real");
    // The link points out of the source folder, so a copy that kept it as a link would still read
    // "real". That is why the link test below is needed besides the content check.
    QFile::link(dir + "/real.txt", dir + "/from/link.txt");
    const QString target = dir + "/to";

    // The 9 sources and the link make 10.
    EXPECT_EQ(FileOperation(FileOperationCopy, paths + QStringList{dir + "/from/link.txt"}, target),
              paths.size() + 1);
    for (const QString& name : kAwkwardNames) {
        // Unlike a move, the sources must still be there with their content.
        EXPECT_EQ(ReadFile(dir + "/from/" + name), name.toUtf8()) << name.toStdString();
        EXPECT_EQ(ReadFile(target + "/" + name), name.toUtf8()) << name.toStdString();
    }
    EXPECT_EQ(ReadFile(target + "/folder one/inner/deep.txt"), "deep");
    // A listed link is copied as the file it points to.
    EXPECT_FALSE(QFileInfo(target + "/link.txt").isSymLink());
    EXPECT_EQ(ReadFile(target + "/link.txt"), "real");
}

TEST(GuiSystemUtilTest, NothingIsOverwritten) {
    for (const int operation : {FileOperationMove, FileOperationCopy}) {
        // Each operation gets its own folder, since the first round changes both sides.
        const QString dir = sxtest::MakeTempDir(QString("keep%1").arg(operation));
        WriteFile(dir + "/from/same.txt", "new");
        WriteFile(dir + "/from/dir/inside.txt", "new inside");
        WriteFile(dir + "/from/free.txt", "free");
        WriteFile(dir + "/from/link", "new link");
        WriteFile(dir + "/to/same.txt", "old");
        WriteFile(dir + "/to/dir/other.txt", "old inside");
        // An existence check that follows links would call this name free. The link must still
        // count as taken, or the new file would replace it or be written through it.
        QFile::link(dir + "/nowhere", dir + "/to/link");
        const QStringList paths = {dir + "/from/same.txt", dir + "/from/dir",
                                   dir + "/from/free.txt", dir + "/from/link"};

        // Only free.txt has no counterpart, so one of the four paths is done.
        EXPECT_EQ(FileOperation(operation, paths, dir + "/to"), 1) << operation;
        EXPECT_EQ(ReadFile(dir + "/to/same.txt"), "old");
        // A folder of the same name is left alone as a whole; its content is not merged into the
        // existing one.
        EXPECT_FALSE(QFileInfo::exists(dir + "/to/dir/inside.txt"));
        EXPECT_TRUE(QFileInfo(dir + "/to/link").isSymLink());
        EXPECT_EQ(ReadFile(dir + "/to/free.txt"), "free");
        // What was not done stays where it was.
        EXPECT_EQ(ReadFile(dir + "/from/same.txt"), "new");
        EXPECT_EQ(ReadFile(dir + "/from/dir/inside.txt"), "new inside");
        // Moving a file into the folder it is in is no move at all.
        EXPECT_EQ(FileOperation(operation, {dir + "/to/same.txt"}, dir + "/to"), 0);
        EXPECT_EQ(ReadFile(dir + "/to/same.txt"), "old");
    }
}

TEST(GuiSystemUtilTest, CodesAndDestinations) {
    const QString dir = sxtest::MakeTempDir("codes");
    WriteFile(dir + "/a.txt", "a");
    // These codes name no operation and must be turned down before the destination is made, which
    // the check after the loop shows.
    for (const int code : {0, 4, -1}) {
        EXPECT_EQ(FileOperation(code, {dir + "/a.txt"}, dir + "/made"), 0) << code;
    }
    EXPECT_FALSE(QFileInfo::exists(dir + "/made"));

    // The destination is made even when no path exists.
    EXPECT_EQ(FileOperation(FileOperationCopy, {dir + "/missing"}, dir + "/made"), 0);
    EXPECT_TRUE(QFileInfo(dir + "/made").isDir());

    // No destination, or one that is a file: nothing happens (never "/").
    EXPECT_EQ(FileOperation(FileOperationMove, {dir + "/a.txt"}, QString()), 0);
    WriteFile(dir + "/file", "file");
    EXPECT_EQ(FileOperation(FileOperationMove, {dir + "/a.txt"}, dir + "/file"), 0);
    EXPECT_EQ(ReadFile(dir + "/file"), "file");
    // Still here after all the calls, so none of the refused moves took it along.
    EXPECT_EQ(ReadFile(dir + "/a.txt"), "a");
}

TEST(GuiSystemUtilTest, CommandFailuresAreCounted) {
    const QString dir = sxtest::MakeTempDir("fail");
    WriteFile(dir + "/tree/leaf.txt", "leaf");
    WriteFile(dir + "/ok.txt", "ok");
    // A folder cannot go into itself; the other path still goes.
    EXPECT_EQ(FileOperation(FileOperationMove, {dir + "/tree", dir + "/ok.txt"}, dir + "/tree/sub"),
              1);
    EXPECT_EQ(ReadFile(dir + "/tree/leaf.txt"), "leaf");
    // A copy into itself counts as failed too. GNU cp can leave a partial folder behind when it
    // refuses, so something at the destination is no proof of success by itself.
    EXPECT_EQ(FileOperation(FileOperationCopy, {dir + "/tree"}, dir + "/tree/sub2"), 0);

    // A command that exits 0 without doing anything is not believed.
    WriteFile(dir + "/b.txt", "b");
    InstallFake("mv", "exit 0\n");
    InstallFake("cp", "exit 0\n");
    // The fakes leave the source in place and the destination without the file, so the exit code 0
    // must not be counted in either operation.
    EXPECT_EQ(FileOperation(FileOperationMove, {dir + "/b.txt"}, dir + "/out"), 0);
    EXPECT_EQ(FileOperation(FileOperationCopy, {dir + "/b.txt"}, dir + "/out"), 0);
    EXPECT_EQ(ReadFile(dir + "/b.txt"), "b");
}

TEST(GuiSystemUtilTest, StartDetachedPassesArgumentsVerbatim) {
    const QString dir = sxtest::MakeTempDir("detached");
    // Spaces, both kinds of quotes, a variable and a semicolon: a shell would split or expand
    // this, and the file of exactly this name would not appear.
    const QString made = dir + "/made by 'touch' \"$HOME\" ;x";
    ASSERT_TRUE(StartDetached("touch", {"--", made}));
    // The program runs on its own and its end is not awaited, so the file may appear only after
    // the call has returned.
    EXPECT_TRUE(sxtest::WaitUntil([&] { return QFileInfo::exists(made); }));
    // A program that cannot be started is reported by the return value.
    EXPECT_FALSE(StartDetached(dir + "/no such program", {}));
}

TEST(GuiSystemUtilTest, HostNameAndLocalAddress) {
    EXPECT_FALSE(GetLocalHostName().isEmpty());
    EXPECT_EQ(GetLocalHostName(), QHostInfo::localHostName());
    const QString ip = GetLocalIp();
    const QHostAddress address(ip);
    // Text that is no address parses to a null address without the IPv4 protocol, so a host name
    // makes this false.
    const bool isAddress = address.protocol() == QAbstractSocket::IPv4Protocol &&
                           address != QHostAddress(QHostAddress::LocalHost);
    // A machine without a usable network must pass too; there the host name takes the place of the
    // address.
    EXPECT_TRUE(isAddress || ip == GetLocalHostName()) << ip.toStdString();
}

TEST(GuiSystemUtilTest, LocalAddressChoice) {
    using Flags = QNetworkInterface::InterfaceFlags;
    // An interface needs both flags; the "not running" case gives only the first and gets no
    // address.
    const Flags up = QNetworkInterface::IsUp | QNetworkInterface::IsRunning;
    const QHostAddress lan("192.168.1.20"), other("10.0.0.7"), v6("fe80::1");
    const QHostAddress loop(QHostAddress::LocalHost), any(QHostAddress::AnyIPv4);
    struct Case {
        const char* name;
        QList<InterfaceFacts> interfaces;
        const char* expected;
    };
    const Case kCases[] = {
        {"first usable address", {{"eth0", true, up, {v6, loop, any, lan, other}}}, "192.168.1.20"},
        {"loopback interface",
         {{"lo", true, up | QNetworkInterface::IsLoopBack, {lan}}, {"eth0", true, up, {other}}},
         "10.0.0.7"},
        {"point-to-point",
         {{"tun0", true, up | QNetworkInterface::IsPointToPoint, {lan}},
          {"eth0", true, up, {other}}},
         "10.0.0.7"},
        {"not running", {{"eth0", true, QNetworkInterface::IsUp, {lan}}}, ""},
        {"not valid", {{"eth0", false, up, {lan}}}, ""},
        {"virtual machine adapters",
         {{"VMnet8", true, up, {lan}}, {"vmbr0", true, up, {other}}},
         "10.0.0.7"},
        {"interface without IPv4",
         {{"eth0", true, up, {v6}}, {"eth1", true, up, {lan}}},
         "192.168.1.20"},
        {"nothing", {}, ""},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(PickLocalIp(c.interfaces), QString(c.expected)) << c.name;
    }
}

namespace {

// The parameters put type before ready because more rows change the type; in the returned facts
// ready comes first. Swapping the last two values there would break the initialization.
VolumeFacts Volume(const char* device, const char* root, const char* subvolume,
                   const char* type = "ext4", bool ready = true) {
    return {device, root, subvolume, true, ready, type};
}

}  // namespace

TEST(GuiSystemUtilTest, MainMountChoice) {
    // The second row shows the whole of /dev/sdb1 and is its main mount. The two below show
    // folders inside it, and one mount lies within the other, so the deepest fitting mount has to
    // win.
    const QList<VolumeFacts> example = {
        Volume("/dev/sda1", "/", ""),
        Volume("/dev/sdb1", "/mnt/data", ""),
        Volume("/dev/sdb1", "/home/user/photos", "/photos"),
        Volume("/dev/sdb1", "/home/user/photos/best", "/best"),
    };
    // The main mount need not be at "/" nor come first. For /home/ann/x the mount point /home is
    // replaced by /mnt/top plus /@home, which gives /mnt/top/@home/ann/x.
    const QList<VolumeFacts> btrfs = {
        Volume("/dev/sdc1", "/", "/@"),
        Volume("/dev/sdc1", "/home", "/@home"),
        Volume("/dev/sdc1", "/mnt/top", ""),
    };
    // The main mount is the root itself, and joining must not double the slash: /srv/a/b becomes
    // /photos/b, not //photos/b.
    const QList<VolumeFacts> rootMain = {Volume("/dev/sdd1", "/", ""),
                                         Volume("/dev/sdd1", "/srv/a", "/photos")};
    // Rows with an empty subvolume that still are no main mount, because of their type or because
    // they are not ready. For /dev/sde1 two such rows come before the usable one, so taking the
    // first empty subvolume would give /media/tmp/z/f instead of /media/main/z/f.
    const QList<VolumeFacts> notMain = {
        Volume("tmpfs", "/run", ""),
        Volume("tmpfs", "/srv/t", "/x"),
        Volume("/dev/loop0", "/snap/app", "", "squashfs"),
        Volume("/dev/loop0", "/srv/s", "/y"),
        Volume("/dev/sde1", "/media/tmp", "", "devtmpfs"),
        Volume("/dev/sde1", "/media/late", "", "ext4", false),  // not ready
        Volume("/dev/sde1", "/media/main", ""),
        Volume("/dev/sde1", "/srv/e", "/z"),
    };
    // No mount shows the whole device, so there is nothing to map to and the path stays as it is.
    const QList<VolumeFacts> subvolumesOnly = {Volume("/dev/sdf1", "/srv/a", "/a"),
                                               Volume("/dev/sdf1", "/srv/b", "/b")};
    struct Case {
        QString path;
        QString device;
        // A reference, so the lists above must live as long as the table of cases.
        const QList<VolumeFacts>& volumes;
        QString expected;
    };
    // For /home/user/photos/best/b.jpg the deepest mount gives /mnt/data + /best + /b.jpg; the
    // outer one would wrongly give /mnt/data/photos/best/b.jpg. photosX shares the letters of a
    // mount point but not a whole path component, so it stays. A path given with another device,
    // an empty path and a relative one come back unchanged. Mapping "/" itself adds no slash at
    // the end.
    const Case kCases[] = {
        {"/home/user/photos/2020/a.jpg", "/dev/sdb1", example, "/mnt/data/photos/2020/a.jpg"},
        {"/home/user/photos", "/dev/sdb1", example, "/mnt/data/photos"},
        {"/home/user/photos/best/b.jpg", "/dev/sdb1", example, "/mnt/data/best/b.jpg"},
        {"/home/user/photosX/a.jpg", "/dev/sdb1", example, "/home/user/photosX/a.jpg"},
        {"/mnt/data/photos/a.jpg", "/dev/sdb1", example, "/mnt/data/photos/a.jpg"},
        {"/home/user/photos/a.jpg", "/dev/sda1", example, "/home/user/photos/a.jpg"},
        {"/etc/hosts", "/dev/sda1", example, "/etc/hosts"},
        {"/home/ann/x", "/dev/sdc1", btrfs, "/mnt/top/@home/ann/x"},
        {"/usr/bin", "/dev/sdc1", btrfs, "/mnt/top/@/usr/bin"},
        {"/", "/dev/sdc1", btrfs, "/mnt/top/@"},
        {"/srv/a/b", "/dev/sdd1", rootMain, "/photos/b"},
        {"/srv/t/f", "tmpfs", notMain, "/srv/t/f"},
        {"/srv/s/f", "/dev/loop0", notMain, "/srv/s/f"},
        {"/srv/e/f", "/dev/sde1", notMain, "/media/main/z/f"},
        {"/srv/a/f", "/dev/sdf1", subvolumesOnly, "/srv/a/f"},
        {"", "/dev/sdb1", example, ""},
        {"home/user/photos/a", "/dev/sdb1", example, "home/user/photos/a"},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(MapToMainMount(c.path, c.device, c.volumes), c.expected) << c.path.toStdString();
    }
}

TEST(GuiSystemUtilTest, MainMountPathNamesTheSamePlace) {
    EXPECT_EQ(GetMainMountPath(QString()), QString());
    const QString dir = sxtest::MakeTempDir("mount");
    WriteFile(dir + "/probe.txt", "probe");
    // Whatever the machine's mounts, the mapped path reaches the same file, and a
    // path that does not exist yet keeps its missing tail.
    EXPECT_EQ(ReadFile(GetMainMountPath(dir + "/probe.txt")), "probe");
    // Only the end is compared, since the front may be replaced by the main mount of the machine
    // running the test.
    EXPECT_TRUE(GetMainMountPath(dir + "/not/yet").endsWith("/not/yet"));
}
