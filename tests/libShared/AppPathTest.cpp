// Data root, sub-folders and path helpers.
#include "core/AppPath.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace {

// Checks the path helpers by calling them and comparing the result with a layout built by hand
// below the data root, and for the creating and removing helpers with the disk itself. DataHome
// reads XDG_DATA_HOME on each call, so the expected root follows the environment of the test run.
// Several tests write real files below that one root, so they share its folders. The remaining
// helpers are pure text or number conversions, checked by tables of cases.
QString DataHome() {
    return QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"));
}

TEST(AppPath, DataRootIsBelowTheGenericDataLocationAndOwnerOnly) {
    EXPECT_EQ(GetDataDir(), DataHome() + "/" + kDataFolderName);
    EXPECT_TRUE(QFileInfo(GetDataDir()).isDir());
    // Qt keeps one hex digit of permission bits per class of user, with others in the lowest digit
    // and the group in the next, so 0x0077 covers both.
    EXPECT_EQ(QFile::permissions(GetDataDir()) & 0x0077, 0);  // no group or other bits
}

TEST(AppPath, SubFoldersAreCreatedOnDemand) {
    struct Case {
        QString path;
        QString expected;
    };
    const QString root = GetDataDir();
    const Case cases[] = {
        {GetLogPath(), root + "/log"},
        {GetDataDirPath(), root + "/data"},
        {GetConfigPath("settings.db"), root + "/config/settings.db"},
        {GetPrivatePath(), root + "/private"},
        {GetRpcPath("SXRpcServer.GUI"), root + "/rpc/SXRpcServer.GUI"},
        {GetTempPath(), root + "/temp"},
        {GetLockPath(), root + "/lock"},
        {GetLockPath("x"), root + "/lock/x.lock"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.path, c.expected);
        // Looks at the parent of the expected path: for config/settings.db the config folder must
        // exist, but the file need not.
        EXPECT_TRUE(QFileInfo(QFileInfo(c.expected).path()).isDir()) << c.expected.toStdString();
    }
}

TEST(AppPath, JoinPathCleansAndAppends) {
    EXPECT_EQ(JoinPath("/a/", "b/", false), "/a/b");
    EXPECT_EQ(JoinPath("/a", "../b", false), "/b");
    // A leading slash in the second part does not make it absolute; it is still appended to the
    // first.
    EXPECT_EQ(JoinPath("/a", "/b", false), "/a/b");
    const QString made = JoinPath(sxtest::TestRoot(), "x/y/z", true);
    EXPECT_TRUE(QFileInfo(made).isDir());
}

TEST(AppPath, TempNamesNeverLeadOutOfTheTempFolder) {
    EXPECT_EQ(GetTempPath("a/b.txt"), GetDataDir() + "/temp/a/b.txt");
    // "a/../../x" enters a, returns to the temp folder and then climbs one level above it; a
    // refused name gives an empty string.
    for (const char* name : {"../x", "a/../../x", "/etc/passwd"}) {
        EXPECT_TRUE(GetTempPath(name).isEmpty()) << name;
    }
}

TEST(AppPath, RemoveTempFileRemovesOnlyInsideTheTempFolder) {
    const QString inside = GetTempPath("job/a/b.txt");
    ASSERT_TRUE(sxtest::WriteFile(inside, "x"));
    RemoveTempFile(inside, false);
    EXPECT_TRUE(QFile::exists(inside));
    RemoveTempFile(inside, true);
    EXPECT_FALSE(QFile::exists(inside));
    // Removing the only file also removes the emptied folders a and job above it.
    EXPECT_FALSE(QFileInfo::exists(GetDataDir() + "/temp/job"));

    const QString outsides[] = {
        GetDataDir() + "/tempo/b.txt",  // sibling whose name begins with "temp"
        GetDataDir() + "/log/b.txt",    // elsewhere in the data root
    };
    for (const QString& outside : outsides) {
        ASSERT_TRUE(sxtest::WriteFile(outside, "x"));
        RemoveTempFile(outside, true);
        EXPECT_TRUE(QFile::exists(outside)) << outside.toStdString();
    }
    // As text this path begins with the temp folder, yet it resolves to log/b.txt, which the loop
    // above has just written and left in place.
    const QString escaping = GetTempPath() + "/../log/b.txt";  // leads out through ".."
    RemoveTempFile(escaping, true);
    EXPECT_TRUE(QFile::exists(GetDataDir() + "/log/b.txt"));
}

TEST(AppPath, ArchiveExtensionsMatchWholeEntries) {
    for (const char* ext : {"ZIP", ".Zip", "zip", "001", ".tar", "7z", "z"}) {
        EXPECT_TRUE(IsArchiveExt(ext)) << ext;
    }
    for (const char* ext : {"", "tar.gz", "docx", ".zipp", "gz2"}) {
        EXPECT_FALSE(IsArchiveExt(ext)) << ext;
    }
}

TEST(AppPath, FormatByteSize) {
    struct Case {
        qint64 bytes;
        const char* text;
    };
    // Any size from 1 to 1023 bytes shows as 1.00 KB. The unit is chosen before rounding, so
    // 1048575 bytes, 1023.999 KB, gives 1024.00 KB rather than 1.00 MB. TB is the largest unit
    // here.
    const Case cases[] = {
        {0, "0.00 KB"},
        {1, "1.00 KB"},
        {500, "1.00 KB"},
        {1023, "1.00 KB"},
        {1024, "1.00 KB"},
        {1536, "1.50 KB"},
        {1048575, "1024.00 KB"},
        {1048576, "1.00 MB"},
        {1099511627776LL, "1.00 TB"},
        {1099511627776LL * 1024, "1024.00 TB"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatByteSize(c.bytes), c.text) << c.bytes;
    }
}

TEST(AppPath, PathDeviceUsesTheNearestExistingAncestor) {
    const QString folder = sxtest::MakeTempDir("dev");
    const QString expected = QString::fromUtf8(QStorageInfo(folder).device());
    EXPECT_EQ(GetPathDevice(folder + "/not/yet/there.txt"), expected);
    EXPECT_EQ(GetPathDevice(""), QString::fromUtf8(QStorageInfo::root().device()));
}

TEST(AppPath, PathPrefixMatchesWholeComponents) {
    struct Case {
        const char* prefix;
        const char* path;
        bool expected;
    };
    // A match must end at a separator, so "/dev" does not cover "/devel"; an empty prefix matches
    // nothing.
    const Case cases[] = {
        {"/dev", "/dev", true},      {"/dev", "/dev/sda", true}, {"/dev", "/devel", false},
        {"/dev/", "/dev/sda", true}, {"/", "/home", true},       {"/home", "/homework/a", false},
        {"/Home", "/home/a", false}, {"", "/home", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsPathPrefix(c.prefix, c.path), c.expected) << c.prefix << " " << c.path;
    }
    EXPECT_TRUE(IsPathPrefix("/Home", "/home/a", Qt::CaseInsensitive));
}

}  // namespace
