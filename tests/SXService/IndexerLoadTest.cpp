// Index loading, the file-stat sync and configuration reloads with the real index
// store: one index per mounted drive, deleted files marked removed and restored
// ones returned, rule changes and excluded types, syncs by folder, cancelling, and
// reloads that add new drives, keep old ones and forget dropped work.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "DocFile.h"
#include "IndexerTestTree.h"
#include "TestEnvironment.h"
#include "core/AppPath.h"
#include "rules/IndexRule.h"
#include "settings/SettingAccess.h"
#include "store/Index.h"

namespace {

// More than ten files, so the index counts as populated and the sync runs.
constexpr int kTreeFiles = 12;

}  // namespace

class IndexerLoadTest : public CIndexerTestTree {
protected:
    // Writes the tree and stores every file in the drive's index directly, as an
    // earlier run of the service would have; then loads a fresh indexer on it.
    void IndexTree(int count = kTreeFiles) {
        for (int i = 0; i < count; ++i) {
            m_files << MakeFile(QString("docs/f%1.txt").arg(i),
                                "file text " + QByteArray::number(i));
        }
        m_files << MakeFile("docs/sub.data/g.txt", "below a dotted folder");
        m_files << MakeFile("docsx/h.txt", "beside the docs folder");
        ASSERT_TRUE(m_indexer->LoadIndexes());
        const QSharedPointer<CIndex> index = m_indexer->GetIndex(m_drive);
        ASSERT_TRUE(index);
        for (const QString& file : m_files) {
            boost::shared_ptr<CDocFile> doc(new CDocFile(file));
            doc->ExtractText(false);
            ASSERT_TRUE(index->AddFile(doc, true)) << file.toStdString();
        }
        index->FlushAndSync();
        Reload();
    }

    // A new indexer over the same index files, started (its start runs the sync).
    void Reload() {
        m_indexer.reset(new CIndexer());
        ASSERT_TRUE(m_indexer->LoadIndexes());
    }

    bool WaitForRemoved(const QStringList& paths, int timeoutMs = 20000) {
        QSet<qint64> wanted;
        for (const QString& path : paths) {
            wanted.insert(GetPathFileId(path));
        }
        return sxtest::WaitUntil([&] { return RemovedIds() == wanted; }, timeoutMs);
    }

    QStringList m_files;
};

TEST_F(IndexerLoadTest, LoadsOneIndexPerMountedDrive) {
    const QString second = "sxtest-second-drive";
    m_drives << second << m_drive;  // a drive met twice gets one index
    EXPECT_TRUE(m_indexer->LoadIndexes());
    EXPECT_EQ(m_indexer->GetDrives(), (QStringList{m_drive, second}));
    QString indexDir;
    ASSERT_TRUE(GetSettingValue("IndexDbDir", indexDir));
    EXPECT_TRUE(QFileInfo(indexDir).isDir());
    EXPECT_FALSE(QDir(indexDir).entryList(QDir::Files).isEmpty());

    m_drives.clear();
    EXPECT_FALSE(m_indexer->LoadIndexes());
    EXPECT_TRUE(m_indexer->GetDrives().isEmpty());
}

TEST_F(IndexerLoadTest, LoadedStatsDecideWhatChanged) {
    IndexTree();
    const QFileInfo info(m_files.first());
    EXPECT_EQ(m_indexer->CompareFileStat(GetPathFileId(m_files.first()),
                                         info.lastModified().toSecsSinceEpoch(), info.size()),
              0);
    EXPECT_EQ(m_indexer->CompareFileStat(GetPathFileId(m_files.first()), 1, info.size()), 2);
    EXPECT_EQ(m_indexer->CompareFileStat(GetPathFileId(m_root + "/docs/new.txt"), 1, 1), 1);
}

TEST_F(IndexerLoadTest, StartSyncMarksDeletedFilesRemovedAndReturnsRestoredOnes) {
    IndexTree();
    const QString gone = m_files[0];
    const QString back = m_files[1];
    ASSERT_TRUE(QFile::remove(gone));
    ASSERT_TRUE(QFile::remove(back));
    m_indexer->Start();
    EXPECT_TRUE(WaitForRemoved({gone, back}));

    ASSERT_TRUE(sxtest::WriteFile(back, "restored"));
    m_indexer->SyncFileStat(true, QString());
    EXPECT_TRUE(WaitForRemoved({gone}));
    EXPECT_EQ(IndexPaths().size(), m_files.size());  // nothing is deleted, only marked
}

TEST_F(IndexerLoadTest, IndexOfTenFilesOrFewerIsNotSynced) {
    IndexTree(8);  // with the two extra files: ten in all
    ASSERT_TRUE(QFile::remove(m_files[0]));
    m_indexer->Start();  // its sync runs before Start returns
    ASSERT_TRUE(sxtest::WaitUntil([&] { return m_indexer->IsIdle(); }, 20000));
    EXPECT_TRUE(RemovedIds().isEmpty());
}

TEST_F(IndexerLoadTest, RuleChangesRemoveAndReturnFiles) {
    IndexTree();
    m_indexer->Start();
    // Only files below docsx stay covered.
    SetRule(".txt", IndexRuleInclude, {m_root + "/docsx"});
    m_indexer->SyncFileStat(true, QString());
    QStringList outside = m_files;
    outside.removeAll(m_root + "/docsx/h.txt");
    EXPECT_TRUE(WaitForRemoved(outside));

    SetRule(".txt", IndexRuleAll, {});
    m_indexer->SyncFileStat(true, QString());
    EXPECT_TRUE(WaitForRemoved({}));
}

TEST_F(IndexerLoadTest, ExcludedTypeIsRemovedAsAWhole) {
    IndexTree();
    m_indexer->Start();
    ASSERT_TRUE(SetFileTypeStat(".txt", 5));
    m_indexer->SyncFileStat(true, QString());
    EXPECT_TRUE(WaitForRemoved(m_files));
    // Taken back in: the next sync returns every file that still exists.
    ASSERT_TRUE(SetFileTypeStat(".txt", 0));
    ASSERT_TRUE(QFile::remove(m_files[3]));
    m_indexer->SyncFileStat(true, QString());
    EXPECT_TRUE(WaitForRemoved({m_files[3]}));
}

TEST_F(IndexerLoadTest, SyncByFolderChecksOnlyThatFolder) {
    IndexTree();
    m_indexer->Start();
    for (const QString& file : m_files) {
        ASSERT_TRUE(QFile::remove(file));
    }
    // "docs" covers its dotted sub-folder but not its neighbour "docsx".
    m_indexer->SyncFileStat(true, m_root + "/docs");
    QStringList inDocs = m_files;
    inDocs.removeAll(m_root + "/docsx/h.txt");
    EXPECT_TRUE(WaitForRemoved(inDocs));

    m_indexer->SyncFileStat(true, "/sxtest-no-such-drive-folder");
    m_indexer->SyncFileStat(true, m_root + "/docsx");
    EXPECT_TRUE(WaitForRemoved(m_files));
}

TEST_F(IndexerLoadTest, ReloadAddsNewDrivesAndKeepsUnmountedOnes) {
    ASSERT_TRUE(m_indexer->LoadIndexes());
    m_drives << "sxtest-drive-b"
             << "sxtest-drive-c";
    m_indexer->ReloadCfg();
    EXPECT_EQ(m_indexer->GetDrives().size(), 3);
    const QSharedPointer<CIndex> held = m_indexer->GetIndex(m_drive);
    m_drives = QStringList{"sxtest-drive-c"};
    m_indexer->ReloadCfg();
    EXPECT_EQ(m_indexer->GetDrives().size(), 3);
    EXPECT_EQ(m_indexer->GetIndex(m_drive), held);  // not reopened
}

TEST_F(IndexerLoadTest, ReloadForgetsDroppedWork) {
    IndexTree();
    // Not started: the posted update waits in a queue until the reload drops it.
    const QString changed = m_files[2];
    ASSERT_TRUE(sxtest::WriteFile(changed, "changed text, longer than before"));
    const QFileInfo info(changed);
    m_indexer->Update(boost::shared_ptr<CDocFile>(new CDocFile(changed)), false);
    EXPECT_NE(m_indexer->CompareFileStat(GetPathFileId(changed),
                                         info.lastModified().toSecsSinceEpoch(), info.size()),
              1);
    m_indexer->ReloadCfg();
    // Forgotten, so the next report of the file posts it again.
    EXPECT_EQ(m_indexer->CompareFileStat(GetPathFileId(changed),
                                         info.lastModified().toSecsSinceEpoch(), info.size()),
              1);
}
