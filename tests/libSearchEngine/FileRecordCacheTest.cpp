// The file-record cache over a real index written by the index writer: the
// getters for a file on disk and for an archive member, the refresh when a
// getter meets an unknown id (all rows when documents were added, else one),
// a busy database mutex, and lookups on several threads while refreshes rewrite
// the records.
#include "search/FileRecordCache.h"

#include <gtest/gtest.h>

#include <QMutex>
#include <atomic>
#include <thread>
#include <vector>

#include "IndexWriterFixture.h"
#include "store/IdxSQLite3DB.h"
#include "store/IndexFormat.h"
#include "store/IndexSchema.h"

namespace {

// Fixture with two views of one index: the tests change it through Index(), while the cache reads
// it through the separate connection m_db. The cache is loaded once in SetUp, so a document that a
// test adds later is unknown to it until a refresh.
class FileRecordCacheTest : public sxtest::IndexWriterTest {
protected:
    void SetUp() override {
        IndexWriterTest::SetUp();
        ASSERT_TRUE(MakeIndex().Open());
        m_disk = MakeDoc("a.txt", "Hello", 1700000001);
        m_archive = MakeDoc("x.zip", "", 1700000002);
        // The archive has to be made before its member, which stores the archive's id. The last
        // argument, 2, is the member's archive index, which the getter test reads back.
        m_member = MakeDoc("x.zip/dir/m.txt", "inner", 1700000003, m_archive->GetFileId(), 2);
        for (const auto& doc : {m_disk, m_archive, m_member}) {
            ASSERT_TRUE(Index().AddFile(doc, true));
        }
        OpenIndexDatabase(m_db, IndexFile(), true, true);
        m_db.ExecSql(kSqlReaderSetUp);
        m_cache = std::make_unique<CFileRecordCache>(m_dbMutex, m_db, IndexFile());
        // Load runs under the database mutex, and the locker frees it when SetUp ends. A refresh
        // gives up while the mutex is held, so no test may keep it locked and expect one to work.
        QMutexLocker locker(&m_dbMutex);
        m_cache->Load();
    }
    void TearDown() override {
        // The cache was built over m_db, so it goes before the connection is closed.
        m_cache.reset();
        m_db.Close();
        IndexWriterTest::TearDown();
    }

    QMutex m_dbMutex;
    CIdxSQLite3DB m_db;
    std::unique_ptr<CFileRecordCache> m_cache;
    boost::shared_ptr<CDocFile> m_disk, m_archive, m_member;
};

TEST_F(FileRecordCacheTest, GettersAnswerForAFileOnDiskAndAnArchiveMember) {
    EXPECT_EQ(m_cache->FileCount(), 3);
    QString path;
    EXPECT_TRUE(m_cache->GetFilePath(m_disk->GetFileId(), path, false, true));
    EXPECT_EQ(path, PathOf("a.txt"));
    // Cleared so that the path checked after the next call, which returns false, can't be left
    // over from the previous one.
    path.clear();
    EXPECT_FALSE(m_cache->GetFilePath(m_disk->GetFileId(), path, false, false));
    EXPECT_EQ(path, PathOf("a.txt"));  // the whole path all the same
    EXPECT_TRUE(m_cache->GetFilePath(m_member->GetFileId(), path, false, true));
    EXPECT_EQ(path, PathOf("x.zip/dir/m.txt"));
    // With the last argument false the getter gives the path inside the archive, and its result
    // tells whether there is one. That is why the disk file above returned false.
    EXPECT_TRUE(m_cache->GetFilePath(m_member->GetFileId(), path, false, false));
    EXPECT_EQ(path, "dir/m.txt");

    qint64 containerId = 0;
    QString containerPath;
    EXPECT_TRUE(
        m_cache->GetContainer(m_member->GetFileId(), containerId, containerPath, false, true));
    EXPECT_EQ(containerId, m_archive->GetFileId());
    EXPECT_EQ(containerPath, PathOf("x.zip"));
    EXPECT_FALSE(
        m_cache->GetContainer(m_disk->GetFileId(), containerId, containerPath, false, true));

    qint64 value = 0;
    EXPECT_TRUE(m_cache->GetFileSize(m_disk->GetFileId(), value, false));
    EXPECT_EQ(value, 5);
    EXPECT_TRUE(m_cache->GetModifyTime(m_member->GetFileId(), value, false));
    EXPECT_EQ(value, 1700000003);
    // A start value that no check expects shows that both calls write to item: 2 for the member,
    // and -1 even when the result is false.
    int item = -5;
    EXPECT_TRUE(m_cache->GetArchiveIndex(m_member->GetFileId(), item));
    EXPECT_EQ(item, 2);
    EXPECT_FALSE(m_cache->GetArchiveIndex(m_disk->GetFileId(), item));
    EXPECT_EQ(item, -1);
}

TEST_F(FileRecordCacheTest, AnUnknownIdIsFetchedOnlyWhenReloadAllows) {
    const auto added = MakeDoc("b.txt", "later", 1700000009);
    ASSERT_TRUE(Index().AddFile(added, true));
    const qint64 id = added->GetFileId();
    QString path;
    qint64 size = 0;
    // The row is already in the database, but with reload false the getters answer only from the
    // loaded records.
    EXPECT_FALSE(m_cache->GetFilePath(id, path, false, true));
    EXPECT_FALSE(m_cache->GetFileSize(id, size, false));
    EXPECT_TRUE(m_cache->GetFilePath(id, path, true, true));  // the count changed: all rows
    EXPECT_EQ(path, PathOf("b.txt"));
    EXPECT_EQ(m_cache->FileCount(), 4);
    // The refresh made for the path brought in the whole record, so the size needs no reload.
    EXPECT_TRUE(m_cache->GetFileSize(id, size, false));
    EXPECT_EQ(size, 5);

    // Same count, new id: the one row is read.
    ASSERT_TRUE(Index().DeleteFile(m_disk->GetFileId(), true));
    // One document out and one in keeps the count at 4 - 1 + 1 = 4, so the count alone can't
    // reveal the new id.
    const auto swapped = MakeDoc("c.txt", "swap", 1700000010);
    ASSERT_TRUE(Index().AddFile(swapped, true));
    qint64 time = 0;
    EXPECT_TRUE(m_cache->GetModifyTime(swapped->GetFileId(), time, true));
    EXPECT_EQ(time, 1700000010);
    // Records are never dropped: the deleted document still answers.
    EXPECT_TRUE(m_cache->GetFilePath(m_disk->GetFileId(), path, false, true));

    // No document has this id, so even a permitted refresh finds no row and the getter returns
    // false.
    EXPECT_FALSE(m_cache->GetFilePath(12345, path, true, true));
    int item = 0;
    EXPECT_FALSE(m_cache->GetArchiveIndex(12345, item));
}

TEST_F(FileRecordCacheTest, RefreshGivesUpWhileTheDatabaseIsBusyOrClosed) {
    const auto added = MakeDoc("b.txt", "later");
    ASSERT_TRUE(Index().AddFile(added, true));
    {
        // The lock is held by the same thread that asks for the refresh. QMutex is not recursive,
        // so a refresh that waited without limit would hang here instead of returning false.
        QMutexLocker locker(&m_dbMutex);
        EXPECT_FALSE(m_cache->RefreshFileRecords(added->GetFileId()));
    }
    // The mutex is free again, so this second failure comes from the closed connection alone.
    m_db.Close();
    EXPECT_FALSE(m_cache->RefreshFileRecords(added->GetFileId()));
    OpenIndexDatabase(m_db, IndexFile(), true, true);
    // The same cache object works once m_db is reopened, so the failed attempts leave nothing
    // behind that blocks a later refresh.
    EXPECT_TRUE(m_cache->RefreshFileRecords(added->GetFileId()));
}

TEST_F(FileRecordCacheTest, LookupsOnOtherThreadsAreSafeDuringRefreshes) {
    std::atomic<bool> stop{false};
    std::atomic<int> misses{0};
    std::vector<std::thread> readers;
    // This record has been in the cache since SetUp and never changes, so a miss can only come
    // from a refresh disturbing a lookup.
    const qint64 known = m_member->GetFileId();
    for (int t = 0; t < 3; ++t) {
        readers.emplace_back([&] {
            QString path;
            while (!stop) {
                // Reload is false, so the readers never ask for a refresh; only the main thread
                // does.
                if (!m_cache->GetFilePath(known, path, false, false) || path != "dir/m.txt") {
                    ++misses;
                }
            }
        });
    }
    // Each round adds documents, so every refresh reads all rows and the hash grows.
    for (int round = 0; round < 8; ++round) {
        boost::shared_ptr<CDocFile> last;
        for (int n = 0; n < 40; ++n) {
            last = MakeDoc(QString("r%1_%2.txt").arg(round).arg(n), "x");
            ASSERT_TRUE(Index().AddFile(last, true));
        }
        QString path;
        EXPECT_TRUE(m_cache->GetFilePath(last->GetFileId(), path, true, true));
    }
    // The flag must be set before the joins, because the readers loop until they see it.
    stop = true;
    for (auto& reader : readers) {
        reader.join();
    }
    EXPECT_EQ(misses, 0);
    // 3 + 320 = 323 records: all added documents are cached, not just the eight looked up by id.
    EXPECT_EQ(m_cache->FileCount(), 3 + 8 * 40);
}

}  // namespace
