// Archives with the real index store and real zip files: a zip holding a text and
// a nested zip is indexed member by member (documents below the archive's path,
// parents recorded), members that leave a changed archive are deleted, unsafe
// member names are listed but never extracted, nesting stops at depth 10, the
// temporary files go away once their documents are indexed, and an archive's
// final entry reaches the index only after all its members (a dropped member
// leaves the archive to be walked again).
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

#include "DocFile.h"
#include "IndexerTestAccess.h"
#include "IndexerTestTree.h"
#include "TestEnvironment.h"
#include "core/AppPath.h"
#include "store/Index.h"

namespace {

// Holds one member at the door of the small document queue until the test
// opens it; the member then goes on, or is dropped as a failed item.
struct MemberGate {
    std::mutex lock;
    std::condition_variable changed;
    qint64 heldId = 0;
    bool arrived = false;
    bool open = false;
    bool drop = false;
};

MemberGate g_gate;

bool GatedParseDocItem(_tag_SX_DOCFILE_DATA& item, void* indexer) {
    if (item.document && item.document->GetFileId() == g_gate.heldId) {
        std::unique_lock<std::mutex> lock(g_gate.lock);
        g_gate.arrived = true;
        g_gate.changed.notify_all();
        // The deadline only keeps a broken test from hanging.
        g_gate.changed.wait_for(lock, std::chrono::seconds(30), [] { return g_gate.open; });
        if (g_gate.drop) {
            throw std::runtime_error("held member dropped");
        }
    }
    return CIndexer::ParseDocItem(item, indexer);
}

}  // namespace

class IndexerArchiveTest : public CIndexerTestTree {
protected:
    void SetUp() override {
        CIndexerTestTree::SetUp();
        if (IsSkipped()) {
            return;
        }
        ASSERT_TRUE(m_indexer->LoadIndexes());
        m_indexer->Start();
    }

    // The archive work item the enumerator makes for a zip on disk.
    static _tag_SX_PACFILE_DATA ItemFor(const QString& path) {
        const QFileInfo info(path);
        _tag_SX_PACFILE_DATA item;
        item.path = path;
        item.modifyTime = info.lastModified().toSecsSinceEpoch();
        item.size = info.size();
        return item;
    }

    // Indexes a zip holding a text and a zip holding a text, and checks the index.
    void CheckNestedZip();

    static QByteArray ReadBack(const QString& path) { return sxtest::ReadFile(path); }

    // Files left in the indexer's temporary folder.
    static QStringList TempFiles() {
        QStringList files;
        QDirIterator it(GetIndexerTempDir(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            files << it.next();
        }
        return files;
    }
};

void IndexerArchiveTest::CheckNestedZip() {
    const QString innerZip = MakeZip("work/inner.zip", {{"b.txt", "inner text"}});
    const QString outer =
        MakeZip("work/outer.zip", {{"a.txt", "outer text"}, {"dir/inner.zip", ReadBack(innerZip)}});
    QFile::remove(innerZip);
    m_indexer->ParseArchive(ItemFor(outer), false);

    const QString inner = outer + "/dir/inner.zip";
    ASSERT_TRUE(WaitForPaths({outer, outer + "/a.txt", inner, inner + "/b.txt"}));
    const QHash<qint64, qint64> parents = IndexParents();
    EXPECT_EQ(parents.value(GetPathFileId(outer + "/a.txt")), GetPathFileId(outer));
    EXPECT_EQ(parents.value(GetPathFileId(inner)), GetPathFileId(outer));
    EXPECT_EQ(parents.value(GetPathFileId(inner + "/b.txt")), GetPathFileId(inner));
    // Every extracted file goes with its document once nothing holds it any more.
    m_indexer->Stop();
    EXPECT_TRUE(TempFiles().isEmpty()) << TempFiles().join(", ").toStdString();
}

TEST_F(IndexerArchiveTest, NestedZipIsIndexedMemberByMember) {
    CheckNestedZip();
}

// A nested archive that does not fit the archive queue's free room travels as a
// temporary file instead of bytes.
TEST_F(IndexerArchiveTest, NestedZipTooLargeForTheQueueGoesThroughTheDisk) {
    CIndexerTestAccess(*m_indexer).ArchiveQueue().SetCapacity(1);
    CheckNestedZip();
}

TEST_F(IndexerArchiveTest, UnchangedArchiveIsSkippedAndLeftMembersAreDeleted) {
    const QString outer = MakeZip("work/pack.zip", {{"keep.txt", "kept"}, {"leave.txt", "leaves"}});
    m_indexer->ParseArchive(ItemFor(outer), false);
    ASSERT_TRUE(WaitForPaths({outer, outer + "/keep.txt", outer + "/leave.txt"}));

    // The members' documents remove their extracted files once they are written,
    // which on a loaded machine may come after their paths show in the index.
    ASSERT_TRUE(sxtest::WaitUntil([] { return TempFiles().isEmpty(); }))
        << TempFiles().join(' ').toStdString();
    // The same archive again is dropped: nothing is extracted.
    m_indexer->ParseArchive(ItemFor(outer), false);
    EXPECT_EQ(TempFiles(), QStringList());

    MakeZip("work/pack.zip", {{"keep.txt", "kept"}, {"new.txt", "a new member"}});
    _tag_SX_PACFILE_DATA changed = ItemFor(outer);
    changed.modifyTime += 10;  // a rewrite within the same second still counts
    m_indexer->ParseArchive(changed, false);
    EXPECT_TRUE(WaitForPaths({outer, outer + "/keep.txt", outer + "/new.txt"}));
}

TEST_F(IndexerArchiveTest, UnsafeMemberNamesAreNeverExtracted) {
    const QString outer =
        MakeZip("work/evil.zip",
                {{"../escape.txt", "climbs out"}, {"/abs.txt", "absolute"}, {"fine.txt", "stays"}});
    m_indexer->ParseArchive(ItemFor(outer), false);
    ASSERT_TRUE(WaitForPaths({outer, outer + "/fine.txt"}));
    EXPECT_FALSE(QFileInfo::exists(GetIndexerTempDir() + "/../escape.txt"));
    EXPECT_FALSE(QFileInfo::exists(QDir(m_root).filePath("work/../escape.txt")));
}

TEST_F(IndexerArchiveTest, NestingStopsAtDepthTen) {
    QByteArray bytes;
    QString name = "t.txt";
    QByteArray content = "deepest text";
    // level 12 holds the text; each level holds the next one.
    for (int level = 12; level >= 1; --level) {
        const QString zip = MakeZip(QString("nest/l%1.zip").arg(level), {{name, content}});
        content = ReadBack(zip);
        name = QString("l%1.zip").arg(level);
        QFile::remove(zip);
    }
    const QString top = MakeZip("nest/l0.zip", {{name, content}});
    m_indexer->ParseArchive(ItemFor(top), false);
    // Archives at depths 0 to 10 are indexed; the one inside depth 10 is not opened.
    QStringList expected{top};
    QString path = top;
    for (int level = 1; level <= 10; ++level) {
        path += QString("/l%1.zip").arg(level);
        expected << path;
    }
    EXPECT_TRUE(WaitForPaths(expected));
}

TEST_F(IndexerArchiveTest, DamagedArchiveStillGetsADocument) {
    const QString broken = MakeFile("work/broken.zip", "PK\x03\x04 this is not a zip at all");
    m_indexer->ParseArchive(ItemFor(broken), false);
    EXPECT_TRUE(WaitForPaths({broken}));
}

TEST_F(IndexerArchiveTest, DeletedArchiveTakesItsMembersAtTheNextSync) {
    const QString innerZip = MakeZip("work/inner.zip", {{"deep.txt", "nested member"}});
    std::vector<std::pair<QString, QByteArray>> entries{{"inner.zip", ReadBack(innerZip)}};
    QFile::remove(innerZip);
    QStringList expected;
    for (int i = 0; i < 10; ++i) {
        entries.emplace_back(QString("m%1.txt").arg(i), "member " + QByteArray::number(i));
    }
    const QString outer = MakeZip("work/many.zip", entries);
    expected << outer << outer + "/inner.zip" << outer + "/inner.zip/deep.txt";
    for (int i = 0; i < 10; ++i) {
        expected << outer + QString("/m%1.txt").arg(i);
    }
    m_indexer->ParseArchive(ItemFor(outer), false);
    ASSERT_TRUE(WaitForPaths(expected));

    ASSERT_TRUE(QFile::remove(outer));
    m_indexer->SyncFileStat(true, QString());
    QSet<qint64> all;
    for (const QString& path : expected) {
        all.insert(GetPathFileId(path));
    }
    EXPECT_TRUE(sxtest::WaitUntil([&] { return RemovedIds() == all; }, 20000));
}

// A zip of two text members, one of which is held at the small document queue.
class IndexerArchiveOrderTest : public IndexerArchiveTest {
protected:
    void SetUp() override {
        IndexerArchiveTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        m_outer = MakeZip("work/order.zip", {{"held.txt", "held member"}, {"free.txt", "free"}});
        {
            std::lock_guard<std::mutex> lock(g_gate.lock);
            g_gate.heldId = GetPathFileId(m_outer + "/held.txt");
            g_gate.arrived = g_gate.open = g_gate.drop = false;
        }
        CIndexerTestAccess access(*m_indexer);
        access.SmallDocQueue().SetMaxThreads(4);  // the free member passes the held one
        access.SmallDocQueue().SetCallback(&GatedParseDocItem, m_indexer.get());
    }
    void TearDown() override {
        Open(false);
        IndexerArchiveTest::TearDown();
    }

    void Open(bool drop) {
        std::lock_guard<std::mutex> lock(g_gate.lock);
        g_gate.open = true;
        g_gate.drop = drop;
        g_gate.changed.notify_all();
    }
    static bool Arrived() {
        std::lock_guard<std::mutex> lock(g_gate.lock);
        return g_gate.arrived;
    }
    // The archive's size as its drive's index stores it (-1: not stored).
    qint64 StoredSize() {
        m_indexer->FlushIndexes();
        QHash<qint64, IndexFileStat> stats;
        m_indexer->GetIndex(m_drive)->LoadFileStats(stats);
        const auto it = stats.constFind(GetPathFileId(m_outer));
        return it == stats.constEnd() ? -1 : it->size;
    }
    // Nothing moves any more but the held member.
    bool OnlyHeldMemberLeft() {
        CIndexerTestAccess access(*m_indexer);
        return access.IndexQueue().IsDrained() && access.IndexBusy() == 0 &&
               access.SmallDocQueue().Size() == 0 && access.DocBusy() == 0 &&
               IndexPaths().values().contains(m_outer + "/free.txt");
    }

    QString m_outer;
};

TEST_F(IndexerArchiveOrderTest, FinalEntryWaitsUntilEveryMemberIsWritten) {
    m_indexer->ParseArchive(ItemFor(m_outer), false);
    ASSERT_TRUE(sxtest::WaitUntil([] { return Arrived(); }, 20000));
    ASSERT_TRUE(sxtest::WaitUntil([&] { return OnlyHeldMemberLeft(); }, 20000));
    // Only the size-0 placeholder is stored: a crash now leaves the archive changed.
    EXPECT_EQ(StoredSize(), 0);

    Open(false);
    EXPECT_TRUE(WaitForPaths({m_outer, m_outer + "/held.txt", m_outer + "/free.txt"}));
    const qint64 realSize = QFileInfo(m_outer).size();
    EXPECT_TRUE(sxtest::WaitUntil([&] { return StoredSize() == realSize; }, 20000));
    EXPECT_TRUE(sxtest::WaitUntil([&] { return m_indexer->IsIdle(); }, 20000));
}

TEST_F(IndexerArchiveOrderTest, DroppedMemberLeavesTheArchiveToBeWalkedAgain) {
    Open(true);
    m_indexer->ParseArchive(ItemFor(m_outer), false);
    ASSERT_TRUE(sxtest::WaitUntil(
        [&] {
            return m_indexer->IsIdle() && IndexPaths().values().contains(m_outer + "/free.txt");
        },
        20000));
    EXPECT_EQ(StoredSize(), 0);
    CIndexerTestAccess access(*m_indexer);
    EXPECT_FALSE(access.FileStats().contains(GetPathFileId(m_outer)));
    EXPECT_FALSE(access.FileStats().contains(GetPathFileId(m_outer + "/held.txt")));

    // Reported again, the archive is walked again and completed.
    Open(false);
    m_indexer->ParseArchive(ItemFor(m_outer), false);
    EXPECT_TRUE(WaitForPaths({m_outer, m_outer + "/held.txt", m_outer + "/free.txt"}));
    const qint64 realSize = QFileInfo(m_outer).size();
    EXPECT_TRUE(sxtest::WaitUntil([&] { return StoredSize() == realSize; }, 20000));
}

// A member of a nested archive that is dropped keeps both archives from looking done.
TEST_F(IndexerArchiveOrderTest, DroppedNestedMemberLeavesBothArchivesToBeWalkedAgain) {
    const QString innerZip = MakeZip("work/inner.zip", {{"held.txt", "held member"}});
    const QString outer = MakeZip("work/nest.zip", {{"inner.zip", ReadBack(innerZip)}});
    QFile::remove(innerZip);
    const QString inner = outer + "/inner.zip";
    {
        std::lock_guard<std::mutex> lock(g_gate.lock);
        g_gate.heldId = GetPathFileId(inner + "/held.txt");
    }
    Open(true);
    m_indexer->ParseArchive(ItemFor(outer), false);
    ASSERT_TRUE(sxtest::WaitUntil([] { return Arrived(); }, 20000));
    ASSERT_TRUE(sxtest::WaitUntil([&] { return m_indexer->IsIdle(); }, 20000));
    const QHash<qint64, FileStat> stats = CIndexerTestAccess(*m_indexer).FileStats();
    EXPECT_FALSE(stats.contains(GetPathFileId(outer)));
    EXPECT_FALSE(stats.contains(GetPathFileId(inner)));
    m_indexer->FlushIndexes();
    QHash<qint64, IndexFileStat> stored;
    m_indexer->GetIndex(m_drive)->LoadFileStats(stored);
    EXPECT_EQ(stored.value(GetPathFileId(outer)).size, 0);
    EXPECT_EQ(stored.value(GetPathFileId(inner)).size, 0);
}
