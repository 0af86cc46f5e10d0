// The cache of path devices: a path's device is looked up once while the mounts
// stay the same, again after its short life, and at once after a mount (a folder
// that becomes a mount point answers with the new volume's device on the next
// call); a full cache starts again empty; without the mount table the short life
// still bounds an answer's age. The mount case runs the test program again in a
// mount namespace of its own (unshare), where it mounts a tmpfs; without the right
// to do that it is skipped.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <atomic>

#include "TestEnvironment.h"
#include "core/AppPath.h"
#include "core/PathDeviceCache.h"

namespace {

constexpr int kHour = 3600000;
const char kMountChildDir[] = "SX_TEST_MOUNT_CHILD_DIR";
const char kMountUnavailable[] = "mount unavailable";

struct CountingLookup {
    std::atomic<int> calls{0};
    CPathDeviceCache::Lookup Lookup() {
        return [this](const QString& path) {
            ++calls;
            return "dev-of-" + path;
        };
    }
};

TEST(PathDeviceCache, APathIsLookedUpOnceWhileTheMountsStayTheSame) {
    CountingLookup counting;
    CPathDeviceCache cache(counting.Lookup(), "/proc/self/mountinfo", kHour, 16);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(cache.Device("/a"), "dev-of-/a");
        EXPECT_EQ(cache.Device("/b"), "dev-of-/b");
    }
    EXPECT_EQ(counting.calls, 2);
}

TEST(PathDeviceCache, AnAnswerLivesOnlyItsShortLifeAlsoWithoutTheMountTable) {
    for (const char* table : {"/proc/self/mountinfo", "/nonexistent/mountinfo"}) {
        CountingLookup counting;
        CPathDeviceCache cache(counting.Lookup(), table, 50, 16);
        cache.Device("/a");
        EXPECT_TRUE(sxtest::WaitUntil(
            [&] {
                cache.Device("/a");
                return counting.calls >= 2;
            },
            20000))
            << table;
    }
}

TEST(PathDeviceCache, AFullCacheStartsAgainEmpty) {
    CountingLookup counting;
    CPathDeviceCache cache(counting.Lookup(), "/proc/self/mountinfo", kHour, 2);
    cache.Device("/a");
    cache.Device("/b");
    cache.Device("/c");  // full: "/a" and "/b" forgotten
    cache.Device("/c");
    EXPECT_EQ(counting.calls, 3);
    cache.Device("/a");
    EXPECT_EQ(counting.calls, 4);
}

// With a tmpfs on dir: a file on it, a link beside dir to that file, and a file
// beside dir that the tmpfs file is mounted on each have the tmpfs's device,
// although the folder of the last two lies on another volume.
void ExpectFileDevicesAcrossTheMount(const QString& dir) {
    const QString inside = dir + "/inside.txt";
    const QString link = dir + ".link";
    const QString covered = dir + ".covered";
    sxtest::WriteFile(inside, "on the tmpfs");
    sxtest::WriteFile(covered, "below the mount");
    ASSERT_TRUE(QFile::link(inside, link));
    const bool bound = ::mount(inside.toUtf8().constData(), covered.toUtf8().constData(), nullptr,
                               MS_BIND, nullptr) == 0;
    for (const QString& path : {inside, link, covered}) {
        if (path != covered || bound) {
            EXPECT_EQ(CPathDeviceCache::CachedFileDevice(path), "sxtest-tmpfs")
                << path.toStdString();
        }
    }
    if (bound) {
        ::umount(covered.toUtf8().constData());
    }
    QFile::remove(link);
    QFile::remove(covered);
}

TEST(PathDeviceCache, AFilesDeviceIsThatGetPathDeviceFinds) {
    const QString dir = sxtest::MakeTempDir("filedevice");
    sxtest::WriteFile(dir + "/file.txt", "text");
    ASSERT_TRUE(QFile::link(dir + "/file.txt", dir + "/link.txt"));
    for (const QString& path : {dir + "/file.txt", dir + "/link.txt", dir, dir + "/missing/file",
                                QStringLiteral("/"), QStringLiteral("relative.txt")}) {
        EXPECT_EQ(CPathDeviceCache::CachedFileDevice(path), GetPathDevice(path))
            << path.toStdString();
    }
}

// Run in the child only: mounts a tmpfs on the folder between two calls.
int MountInChild(const QString& dir) {
    CPathDeviceCache cache(GetPathDevice, "/proc/self/mountinfo", kHour, 16);
    const QString below = dir + "/not/yet/made";
    const QString before = cache.Device(below);
    EXPECT_EQ(before, GetPathDevice(below));
    if (::mount("sxtest-tmpfs", dir.toUtf8().constData(), "tmpfs", 0, nullptr) != 0) {
        printf("%s\n", kMountUnavailable);
        return 0;
    }
    EXPECT_EQ(cache.Device(below), "sxtest-tmpfs");
    EXPECT_EQ(cache.Device(dir), "sxtest-tmpfs");
    ExpectFileDevicesAcrossTheMount(dir);
    ::umount(dir.toUtf8().constData());
    EXPECT_EQ(cache.Device(below), before);
    return 0;
}

TEST(PathDeviceCache, AVolumeMountedLaterIsSeenOnTheNextCall) {
    const QString childDir = qEnvironmentVariable(kMountChildDir);
    if (!childDir.isEmpty()) {
        MountInChild(childDir);
        return;
    }
    const QString dir = sxtest::MakeTempDir("mountpoint");
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kMountChildDir, dir);
    child.setProcessEnvironment(environment);
    child.start("unshare",
                {"--mount", "--propagation", "private", QCoreApplication::applicationFilePath(),
                 "--gtest_filter=PathDeviceCache.AVolumeMountedLaterIsSeenOnTheNextCall"});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    if (child.exitCode() != 0 && output.isEmpty()) {
        GTEST_SKIP() << "no mount namespace: "
                     << QString::fromUtf8(child.readAllStandardError()).toStdString();
    }
    if (output.contains(kMountUnavailable)) {
        GTEST_SKIP() << "mounting a tmpfs is not allowed here";
    }
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
}

}  // namespace
