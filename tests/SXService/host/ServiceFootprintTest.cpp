// The service's own files: a recorded file or folder that is removed, or removed
// and made anew under its name, is named by FindGone; untouched ones are not, and
// a path that did not exist when recorded is never named.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <cstdio>
#include <functional>

#include "TestEnvironment.h"
#include "host/ServiceFootprint.h"

namespace {

// Replaces to with from. Both exist until then, so the new one cannot reuse the
// old one's inode number.
bool MoveOver(const QString& from, const QString& to) {
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

TEST(ServiceFootprintTest, NamesARecordedFileThatIsGoneOrReplaced) {
    struct Case {
        const char* name;
        std::function<bool(const QString& folder, const QString& file)> change;
        bool folderGone;  // the folder is named, not the file in it
        bool fileGone;
    };
    const Case kCases[] = {
        {"untouched", [](const QString&, const QString&) { return true; }, false, false},
        {"file removed", [](const QString&, const QString& file) { return QFile::remove(file); },
         false, true},
        {"file made anew",
         [](const QString&, const QString& file) {
             return sxtest::WriteFile(file + ".new", "x") && MoveOver(file + ".new", file);
         },
         false, true},
        {"folder removed",
         [](const QString& folder, const QString&) { return QDir(folder).removeRecursively(); },
         true, true},
        {"folder made anew",
         [](const QString& folder, const QString&) {
             return QDir().mkpath(folder + ".new") && QDir(folder).removeRecursively() &&
                    MoveOver(folder + ".new", folder);
         },
         true, true},
    };
    for (const Case& c : kCases) {
        const QString folder = sxtest::MakeTempDir("footprint");
        const QString file = folder + "/lock";
        ASSERT_TRUE(sxtest::WriteFile(file, "1\n"));
        CServiceFootprint::Record({folder, folder + "/not-there", file});
        ASSERT_TRUE(c.change(folder, file)) << c.name;
        const QString expected = c.folderGone ? folder : c.fileGone ? file : QString();
        EXPECT_EQ(CServiceFootprint::FindGone(), expected) << c.name;
    }
    CServiceFootprint::Record({});
    EXPECT_EQ(CServiceFootprint::FindGone(), QString());
}

}  // namespace
