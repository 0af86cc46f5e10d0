// Moving the index databases to another folder: renamed within one file system,
// copied and checked across file systems (to /dev/shm), the new folder stored only
// then and the old files deleted only after that; every failure (a short or
// failed copy, a file already at the target, the same folder again) keeps the old
// files and the stored folder. Also which files of an index folder count.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include "TestEnvironment.h"
#include "desktop/IndexDataFiles.h"
#include "desktop/IndexFolderMove.h"
#include "settings/SettingAccess.h"
#include "settings/SettingNames.h"

namespace {

// An index folder with the files of two volumes (the root's index is ".sxi"),
// and files that are no index data.
const QStringList kIndexFiles = {".sxi", ".sxc", ".sxi-shm", "home.sxi", "home.sxc", "old.DBI"};
const QStringList kOtherFiles = {"notes.txt", "home.sxi.bak"};

class IndexFolderMoveTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitSettings();
        m_old = sxtest::MakeTempDir("index-old") + "/data";
        for (const QString& name : kIndexFiles + kOtherFiles) {
            ASSERT_TRUE(sxtest::WriteFile(m_old + "/" + name, Content(name)));
        }
        ASSERT_TRUE(SetSettingValue(kSettingIndexDir, m_old));
    }

    void TearDown() override {
        if (!m_shm.isEmpty()) {
            QDir(m_shm).removeRecursively();
        }
    }

    static QByteArray Content(const QString& name) {
        return name.toUtf8().repeated(1000 + name.size());
    }

    static QString Stored() {
        QString value;
        GetSettingValue(kSettingIndexDir, value);
        return value;
    }

    // Every index file is in folder with its content.
    static bool HoldsTheIndex(const QString& folder) {
        for (const QString& name : kIndexFiles) {
            if (sxtest::ReadFile(folder + "/" + name) != Content(name)) {
                return false;
            }
        }
        return true;
    }

    QString ShmFolder() {
        m_shm = "/dev/shm/sxtest-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
        return m_shm + "/Serlix";
    }

    QString m_old;
    QString m_shm;
};

TEST_F(IndexFolderMoveTest, ListsOnlyTheIndexDataFiles) {
    ASSERT_TRUE(QFile::link(m_old + "/home.sxi", m_old + "/link.sxi"));
    QStringList names;
    for (const QString& path : IndexDataFiles(m_old)) {
        names << QFileInfo(path).fileName();
    }
    EXPECT_EQ(names, QStringList({".sxc", ".sxi", ".sxi-shm", "home.sxc", "home.sxi", "old.DBI"}));
    EXPECT_TRUE(IndexDataFiles(QString()).isEmpty());
    EXPECT_EQ(RemoveIndexDataFiles(m_old), 6);
    EXPECT_TRUE(QFileInfo::exists(m_old + "/notes.txt"));
    EXPECT_TRUE(QFileInfo(m_old + "/link.sxi").isSymLink());
}

TEST_F(IndexFolderMoveTest, RenamesWithinOneFileSystem) {
    const QString target = QFileInfo(m_old).path() + "/moved/Serlix";
    struct stat before {};
    ASSERT_EQ(stat(QFile::encodeName(m_old + "/home.sxi").constData(), &before), 0);
    CIndexFolderMove move(m_old, target);
    ASSERT_TRUE(move.Run()) << move.Error().toStdString();
    EXPECT_TRUE(move.Renamed());
    EXPECT_TRUE(HoldsTheIndex(target));
    struct stat after {};
    ASSERT_EQ(stat(QFile::encodeName(target + "/home.sxi").constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);  // the same file, not a copy
    EXPECT_EQ(Stored(), target);
    EXPECT_TRUE(IndexDataFiles(m_old).isEmpty());
    // The old folder keeps what is not index data, so it stays.
    EXPECT_TRUE(QFileInfo::exists(m_old + "/notes.txt"));
    EXPECT_EQ(QFileInfo(target).permissions() & 0x0077, 0);
}

TEST_F(IndexFolderMoveTest, CopiesAndChecksAcrossFileSystemsThenDeletesTheOld) {
    for (const QString& name : kOtherFiles) {
        QFile::remove(m_old + "/" + name);
    }
    const QString target = ShmFolder();
    CIndexFolderMove move(m_old, target);
    ASSERT_TRUE(move.Run()) << move.Error().toStdString();
    EXPECT_FALSE(move.Renamed());
    EXPECT_TRUE(HoldsTheIndex(target));
    EXPECT_EQ(Stored(), target);
    // Nothing else was in the old folder: it is gone with its files.
    EXPECT_FALSE(QFileInfo::exists(m_old));
}

TEST_F(IndexFolderMoveTest, AFailedOrShortCopyKeepsEverything) {
    const struct {
        const char* name;
        CIndexFolderMove::Copier copier;
    } cases[] = {
        {"the third copy fails",
         [calls = 0](const QString& from, const QString& to) mutable {
             return ++calls < 3 && QFile::copy(from, to);
         }},
        {"a copy comes out short",
         [](const QString& from, const QString& to) {
             return QFile::copy(from, to) && QFile(to).resize(QFileInfo(to).size() / 2);
         }},
        {"a failed copy leaves a piece behind",
         [](const QString& from, const QString& to) {
             return !sxtest::WriteFile(to, sxtest::ReadFile(from).left(10));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = ShmFolder();
        CIndexFolderMove move(m_old, target);
        move.SetCopier(c.copier);
        EXPECT_FALSE(move.Run());
        EXPECT_FALSE(move.Error().isEmpty());
        EXPECT_TRUE(HoldsTheIndex(m_old));
        EXPECT_EQ(Stored(), m_old);
        EXPECT_TRUE(QDir(target).isEmpty()) << QDir(target).entryList().join(",").toStdString();
        QDir(m_shm).removeRecursively();
    }
}

TEST_F(IndexFolderMoveTest, NeverOverwritesNorMovesOntoItself) {
    const QString target = QFileInfo(m_old).path() + "/taken";
    ASSERT_TRUE(sxtest::WriteFile(target + "/home.sxc", "someone else's"));
    for (const QString& to :
         {target, m_old, m_old + "/", QString(m_old).replace("/data", "//data")}) {
        SCOPED_TRACE(to.toStdString());
        CIndexFolderMove move(m_old, to);
        EXPECT_FALSE(move.Run());
        EXPECT_TRUE(HoldsTheIndex(m_old));
        EXPECT_EQ(Stored(), m_old);
    }
    EXPECT_EQ(sxtest::ReadFile(target + "/home.sxc"), "someone else's");
    EXPECT_FALSE(QFileInfo::exists(target + "/home.sxi"));
}

}  // namespace
