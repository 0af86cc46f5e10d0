// Whole-file replacement and keeping damaged files aside: a saved file is
// owner-only and holds exactly the new bytes; a write that fails (the file-size
// limit standing in for a full disk) is reported and leaves the old content; a
// damaged file moves to a dated name beside it, a second one in the same second
// to the next free name.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDateTime>
#include <QDir>
#include <QFile>

#include "FileSizeLimit.h"
#include "TestEnvironment.h"
#include "system/PrivateFileSave.h"

namespace {

mode_t ModeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 0777 : 0;
}

TEST(PrivateFileSaveTest, SavedFileIsOwnerOnlyAndHoldsTheNewBytes) {
    const QString folder = sxtest::MakeTempDir("save");
    const QString path = folder + "/list.xml";
    for (const QByteArray& bytes : {QByteArray("first, longer content"), QByteArray("second")}) {
        QString error;
        ASSERT_TRUE(SavePrivateFile(path, bytes, &error)) << error.toStdString();
        EXPECT_EQ(sxtest::ReadFile(path), bytes);
        EXPECT_EQ(ModeOf(path), 0600u);
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList({"list.xml"}));
}

TEST(PrivateFileSaveTest, FailedWriteIsReportedAndKeepsTheOldContent) {
    const QString path = sxtest::MakeTempDir("full") + "/list.xml";
    ASSERT_TRUE(SavePrivateFile(path, "old"));
    QString error;
    bool saved = true;
    {
        const sxtest::FileSizeLimit full(8);
        ASSERT_TRUE(full.IsSet());
        saved = SavePrivateFile(path, QByteArray(4096, 'x'), &error);
    }
    EXPECT_FALSE(saved);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(sxtest::ReadFile(path), "old");
}

TEST(PrivateFileSaveTest, DamagedFileMovesToADatedNameThenToTheNextFree) {
    const QString folder = sxtest::MakeTempDir("aside");
    const QString path = folder + "/bookmark.xml";
    const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7));
    const QString expected[] = {path + ".broken-20260304-050607",
                                path + ".broken-20260304-050607-2"};
    for (const QString& aside : expected) {
        ASSERT_TRUE(sxtest::WriteFile(path, aside.toUtf8()));
        EXPECT_EQ(MoveBrokenFileAside(path, when), aside);
        EXPECT_EQ(sxtest::ReadFile(aside), aside.toUtf8());
        EXPECT_FALSE(QFile::exists(path));
    }
    QString error;
    EXPECT_TRUE(MoveBrokenFileAside(path, when, &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
}

}  // namespace
