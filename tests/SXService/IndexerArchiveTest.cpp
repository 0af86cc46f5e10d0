// Archives with the real index store and real zip files: a zip holding a text and
// a nested zip is indexed member by member (documents below the archive's path,
// parents recorded), members that leave a changed archive are deleted, unsafe
// member names are listed but never extracted, nesting stops at depth 10, the
// temporary files go away once their documents are indexed, and an archive's
// final entry reaches the index only after all its members (a dropped member
// leaves the archive to be walked again), also those posted by another walk of it
// running at the same time. Space: a tree of archives extracts no more than its
// budget (shrunk through SX_ARCHIVE_BUDGET_BYTES), shared by nested archives, and
// the temp folder never holds more than a batch of its members; a member with an
// over-long name or data beyond its listed size is skipped and the members after
// it are indexed.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>

#include "DocFile.h"
#include "IndexerTestAccess.h"
#include "IndexerTestTree.h"
#include "StdoutCapture.h"
#include "TestEnvironment.h"
#include "ZipPatch.h"
#include "core/AppPath.h"
#include "store/Index.h"

namespace {

// Holds some members (every document, for kHoldAll) at the door of the small
// document queue until the test opens the gate, or lets them through one by one;
// a member then goes on, or is dropped as a failed item when the gate opened so.
constexpr qint64 kHoldAll = -1;

struct MemberGate {
    std::mutex lock;
    std::condition_variable changed;
    std::set<qint64> held;
    std::set<qint64> arrived;
    std::set<qint64> passed;  // held members let through alone
    bool open = false;
    bool drop = false;
};

MemberGate g_gate;

bool GatedParseDocItem(_tag_SX_DOCFILE_DATA& item, void* indexer) {
    if (item.document) {
        const qint64 id = item.document->GetFileId();
        std::unique_lock<std::mutex> lock(g_gate.lock);
        if (g_gate.held.count(kHoldAll) != 0 || g_gate.held.count(id) != 0) {
            g_gate.arrived.insert(id);
            g_gate.changed.notify_all();
            // The deadline only keeps a broken test from hanging.
            g_gate.changed.wait_for(lock, std::chrono::seconds(30),
                                    [id] { return g_gate.open || g_gate.passed.count(id) != 0; });
            if (g_gate.open && g_gate.drop) {
                throw std::runtime_error("held member dropped");
            }
        }
    }
    return CIndexer::ParseDocItem(item, indexer);
}

}  // namespace

class IndexerArchiveTest : public CIndexerTestTree {
protected:
    void SetUp() override {
        CIndexerTestTree::SetUp();
        if (IsSkipped() || HasFailure()) {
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

// A nested archive whose bytes cannot be read into memory (its header lists fewer
// bytes than its data holds) is skipped: the members listed after it are still
// indexed, and the outer archive is not held as done, so it is walked again.
TEST_F(IndexerArchiveTest, UnreadableNestedArchiveLeavesTheOthersIndexedAndTheArchiveNotDone) {
    const QString innerZip = MakeZip("work/inner.zip", {{"deep.txt", "nested member"}});
    const QString outer =
        MakeZip("work/lying.zip",
                {{"a.txt", "before"}, {"inner.zip", ReadBack(innerZip)}, {"z.txt", "after"}});
    QFile::remove(innerZip);
    QByteArray bytes = ReadBack(outer);
    ASSERT_EQ(sxtest::PatchZipUnpackedSize(bytes, 10, "inner.zip"), 2);
    MakeFile("work/lying.zip", bytes);
    m_indexer->ParseArchive(ItemFor(outer), false);

    ASSERT_TRUE(WaitForPaths({outer, outer + "/a.txt", outer + "/z.txt"}));
    ASSERT_TRUE(sxtest::WaitUntil([&] { return m_indexer->IsIdle(); }, 20000));
    CIndexerTestAccess access(*m_indexer);
    EXPECT_FALSE(access.FileStats().contains(GetPathFileId(outer)));
    EXPECT_FALSE(IndexPaths().values().contains(outer + "/inner.zip/deep.txt"));
}

// The member gate at the small document queue, held shut until Open.
class IndexerArchiveGateTest : public IndexerArchiveTest {
protected:
    void Hold(qint64 id) { Hold(std::set<qint64>{id}); }
    void Hold(const std::set<qint64>& ids) {
        {
            std::lock_guard<std::mutex> lock(g_gate.lock);
            g_gate.held = ids;
            g_gate.arrived.clear();
            g_gate.passed.clear();
            g_gate.open = g_gate.drop = false;
        }
        CIndexerTestAccess access(*m_indexer);
        access.SmallDocQueue().SetMaxThreads(4);  // free members pass held ones
        access.SmallDocQueue().SetCallback(&GatedParseDocItem, m_indexer.get());
    }
    void TearDown() override {
        Open(false);
        IndexerArchiveTest::TearDown();
    }

    static void Open(bool drop) {
        std::lock_guard<std::mutex> lock(g_gate.lock);
        g_gate.open = true;
        g_gate.drop = drop;
        g_gate.changed.notify_all();
    }
    // Lets one held member through.
    static void Pass(qint64 id) {
        std::lock_guard<std::mutex> lock(g_gate.lock);
        g_gate.passed.insert(id);
        g_gate.changed.notify_all();
    }
    // Whether a member (any held one, for kHoldAll) reached the door.
    static bool Arrived(qint64 id = kHoldAll) {
        std::lock_guard<std::mutex> lock(g_gate.lock);
        return id == kHoldAll ? !g_gate.arrived.empty() : g_gate.arrived.count(id) != 0;
    }
    // The archive's size as its drive's index stores it (-1: not stored).
    qint64 StoredSize(const QString& archive) {
        m_indexer->FlushIndexes();
        QHash<qint64, IndexFileStat> stats;
        m_indexer->GetIndex(m_drive)->LoadFileStats(stats);
        const auto it = stats.constFind(GetPathFileId(archive));
        return it == stats.constEnd() ? -1 : it->size;
    }
};

// A zip of two text members, one of which is held at the small document queue.
class IndexerArchiveOrderTest : public IndexerArchiveGateTest {
protected:
    void SetUp() override {
        IndexerArchiveGateTest::SetUp();
        if (IsSkipped() || HasFailure()) {
            return;
        }
        m_outer = MakeZip("work/order.zip", {{"held.txt", "held member"}, {"free.txt", "free"}});
        Hold(GetPathFileId(m_outer + "/held.txt"));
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
    EXPECT_EQ(StoredSize(m_outer), 0);

    Open(false);
    EXPECT_TRUE(WaitForPaths({m_outer, m_outer + "/held.txt", m_outer + "/free.txt"}));
    const qint64 realSize = QFileInfo(m_outer).size();
    EXPECT_TRUE(sxtest::WaitUntil([&] { return StoredSize(m_outer) == realSize; }, 20000));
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
    EXPECT_EQ(StoredSize(m_outer), 0);
    CIndexerTestAccess access(*m_indexer);
    EXPECT_FALSE(access.FileStats().contains(GetPathFileId(m_outer)));
    EXPECT_FALSE(access.FileStats().contains(GetPathFileId(m_outer + "/held.txt")));

    // Reported again, the archive is walked again and completed.
    Open(false);
    m_indexer->ParseArchive(ItemFor(m_outer), false);
    EXPECT_TRUE(WaitForPaths({m_outer, m_outer + "/held.txt", m_outer + "/free.txt"}));
    const qint64 realSize = QFileInfo(m_outer).size();
    EXPECT_TRUE(sxtest::WaitUntil([&] { return StoredSize(m_outer) == realSize; }, 20000));
}

// A member that cannot be written for a reason other than its own name or size
// (here a file stands where its folder must go) keeps the archive from looking
// done; the members that could be written are indexed.
TEST_F(IndexerArchiveOrderTest, MemberThatCannotBeWrittenLeavesTheArchiveToBeWalkedAgain) {
    const QString zip = MakeZip("work/clash.zip",
                                {{"a.txt", "a file"}, {"a.txt/b.txt", "below a"}, {"c.txt", "c"}});
    // Held until the walk is over, so its file still stands in the folder's way.
    Hold(GetPathFileId(zip + "/a.txt"));
    m_indexer->ParseArchive(ItemFor(zip), false);
    Open(false);
    ASSERT_TRUE(WaitForPaths({zip, zip + "/a.txt", zip + "/c.txt"}));
    ASSERT_TRUE(sxtest::WaitUntil([&] { return m_indexer->IsIdle(); }, 20000));
    m_indexer->FlushIndexes();
    QHash<qint64, IndexFileStat> stats;
    m_indexer->GetIndex(m_drive)->LoadFileStats(stats);
    EXPECT_EQ(stats.value(GetPathFileId(zip)).size, 0);  // the placeholder only
    CIndexerTestAccess access(*m_indexer);
    EXPECT_FALSE(access.FileStats().contains(GetPathFileId(zip)));
}

// A member of a nested archive that is dropped keeps both archives from looking done.
TEST_F(IndexerArchiveOrderTest, DroppedNestedMemberLeavesBothArchivesToBeWalkedAgain) {
    const QString innerZip = MakeZip("work/inner.zip", {{"held.txt", "held member"}});
    const QString outer = MakeZip("work/nest.zip", {{"inner.zip", ReadBack(innerZip)}});
    QFile::remove(innerZip);
    const QString inner = outer + "/inner.zip";
    {
        std::lock_guard<std::mutex> lock(g_gate.lock);
        g_gate.held = {GetPathFileId(inner + "/held.txt")};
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

namespace {

// Bytes of the files in the indexer's temporary folder.
qint64 TempBytes() {
    qint64 bytes = 0;
    QDirIterator it(GetIndexerTempDir(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        bytes += it.fileInfo().size();
    }
    return bytes;
}

// Records the largest TempBytes seen while it lives, looking every millisecond.
class TempPeakSampler {
public:
    TempPeakSampler() : m_thread([this] { Sample(); }) {}
    ~TempPeakSampler() { Stop(); }
    qint64 Stop() {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_stop = true;
        }
        m_stopped.notify_all();
        if (m_thread.joinable()) {
            m_thread.join();
        }
        return m_peak;
    }

private:
    void Sample() {
        std::unique_lock<std::mutex> lock(m_lock);
        while (!m_stopped.wait_for(lock, std::chrono::milliseconds(1), [this] { return m_stop; })) {
            m_peak = qMax(m_peak.load(), TempBytes());
        }
    }

    std::mutex m_lock;
    std::condition_variable m_stopped;
    bool m_stop = false;
    std::atomic<qint64> m_peak{0};
    std::thread m_thread;
};

}  // namespace

// Archives extracting within a small budget: 3 MiB for the whole tree, so a batch
// window of 768 KiB, and text members of 128 KiB each that deflate to almost nothing.
class IndexerArchiveBudgetTest : public IndexerArchiveGateTest {
protected:
    static constexpr qint64 kBudget = 3 << 20;
    static constexpr qint64 kBatch = kBudget / 4;
    static constexpr int kMemberBytes = 128 << 10;

    void SetUp() override {
        IndexerArchiveGateTest::SetUp();
        if (IsSkipped() || HasFailure()) {
            return;
        }
        // Read once, at the first archive walk of this test's own process.
        qputenv("SX_ARCHIVE_BUDGET_BYTES", QByteArray::number(kBudget));
    }

    // count text members "<prefix>NN.txt" of bytes each.
    static std::vector<std::pair<QString, QByteArray>> TextMembers(const QString& prefix, int count,
                                                                   int bytes = kMemberBytes) {
        std::vector<std::pair<QString, QByteArray>> members;
        for (int i = 0; i < count; ++i) {
            const QByteArray word = QString("%1%2 ").arg(prefix).arg(i).toUtf8();
            members.emplace_back(QString("%1%2.txt").arg(prefix).arg(i, 2, 10, QChar('0')),
                                 word.repeated(bytes / word.size() + 1).left(bytes));
        }
        return members;
    }
    // The indexed paths below path.
    QStringList PathsBelow(const QString& path) {
        QStringList below;
        for (const QString& held : IndexPaths().values()) {
            if (held.startsWith(path + "/")) {
                below << held;
            }
        }
        return below;
    }
};

// 40 members of 128 KiB (5 MiB) in a zip of a few KiB: the first 24 fill the
// budget and are indexed, the other 16 are skipped with one log line, and the temp
// folder never holds more than a batch even while the indexer holds every member.
TEST_F(IndexerArchiveBudgetTest, TreeExtractsWithinItsBudgetOneBatchAtATime) {
    const QString good = MakeFile("work/good.txt", "a good file beside the archive");
    const QString bomb = MakeZip("work/bomb.zip", TextMembers("m", 40));
    ASSERT_LT(QFileInfo(bomb).size(), 64 << 10);
    QStringList expected{good, bomb};
    for (const auto& member : TextMembers("m", 24)) {
        expected << bomb + "/" + member.first;
    }
    Hold(kHoldAll);
    // Captured until the walk has settled; released before any check, so that
    // failures are seen.
    std::optional<sxtest::StdoutCapture> capture(std::in_place);
    TempPeakSampler sampler;
    std::atomic<bool> walked{false};
    std::thread walker([&] {
        m_indexer->ParseArchive(ItemFor(bomb), false);
        walked = true;
    });
    m_indexer->Update(boost::shared_ptr<CDocFile>(new CDocFile(good)), false);
    // The window fills while nothing is indexed, and the walk waits there.
    const bool filled = sxtest::WaitUntil([] { return TempBytes() >= kBatch; }, 30000);
    Open(false);
    const bool done = sxtest::WaitUntil([&] { return walked.load(); }, 60000);
    walker.join();
    const bool indexed = WaitForPaths(expected, 60000);
    const bool cleared = sxtest::WaitUntil([] { return TempFiles().isEmpty(); }, 30000);
    const qint64 peak = sampler.Stop();
    const QStringList log = capture->Lines();
    capture.reset();
    EXPECT_TRUE(filled);
    EXPECT_TRUE(done);
    EXPECT_TRUE(indexed) << IndexPaths().values().join(' ').toStdString();
    EXPECT_TRUE(cleared);
    EXPECT_LE(peak, kBatch);
    EXPECT_EQ(log.filter("its budget of " + QString::number(kBudget)).size(), 1)
        << log.join('\n').toStdString();
}

// Two nested zips of 2 MiB of text each: together with the nested zips' own bytes
// they draw on the one 3 MiB budget of the outer zip, so 23 members fit, not 32.
TEST_F(IndexerArchiveBudgetTest, NestedArchivesDrawOnTheirTreesBudget) {
    const QString first = MakeZip("work/first.zip", TextMembers("f", 16));
    const QString second = MakeZip("work/second.zip", TextMembers("s", 16));
    const QByteArray firstBytes = ReadBack(first);
    const QByteArray secondBytes = ReadBack(second);
    QFile::remove(first);
    QFile::remove(second);
    ASSERT_LT(firstBytes.size() + secondBytes.size(), kMemberBytes);
    const QString outer =
        MakeZip("work/outer.zip", {{"first.zip", firstBytes}, {"second.zip", secondBytes}});
    std::optional<sxtest::StdoutCapture> capture(std::in_place);
    m_indexer->ParseArchive(ItemFor(outer), false);
    const bool idle = sxtest::WaitUntil([&] { return m_indexer->IsIdle(); }, 60000);
    const bool cleared = sxtest::WaitUntil([] { return TempFiles().isEmpty(); }, 30000);
    const QStringList log = capture->Lines();
    capture.reset();
    ASSERT_TRUE(idle);
    EXPECT_TRUE(cleared);
    m_indexer->FlushIndexes();
    const QStringList below = PathsBelow(outer);
    EXPECT_EQ(below.filter(QRegularExpression("\\.txt$")).size(), 23)
        << below.join(' ').toStdString() << log.join("\n").toStdString();
    EXPECT_TRUE(below.contains(outer + "/first.zip"));
    EXPECT_TRUE(below.contains(outer + "/second.zip"));
    EXPECT_EQ(log.filter("its budget of").size(), 1) << log.join('\n').toStdString();
}

// Two reports of one archive (a walk and a sync of its folder) walk it at once, and
// each posts a member that the other then finds recorded and skips. The archive's
// final entry waits for the members of both walks: while one of them is unwritten
// the index holds only the size-0 placeholder, so a crash then leaves the archive
// to be walked again. Members of 512 KiB order the walks: after one member a walk
// waits for room in its 768 KiB window until that member is indexed.
TEST_F(IndexerArchiveBudgetTest, TwoWalksAtOnceFinishTheArchiveOnlyWithTheMembersOfBoth) {
    const QString zip = MakeZip("work/twice.zip", TextMembers("m", 3, 512 << 10));
    const QString first = zip + "/m00.txt";
    const QString second = zip + "/m01.txt";
    const QString third = zip + "/m02.txt";
    Hold({GetPathFileId(first), GetPathFileId(second)});
    // The earlier walk posts the first member and waits for room for the second.
    std::thread earlier([&] { m_indexer->ParseArchive(ItemFor(zip), false); });
    const bool firstHeld = sxtest::WaitUntil([&] { return Arrived(GetPathFileId(first)); }, 20000);
    // The later walk skips the first member, posts the second and waits.
    std::thread later([&] { m_indexer->ParseArchive(ItemFor(zip), false); });
    const bool secondHeld =
        sxtest::WaitUntil([&] { return Arrived(GetPathFileId(second)); }, 20000);
    // The earlier walk goes on: it skips the second member, posts the third and ends.
    Pass(GetPathFileId(first));
    CIndexerTestAccess access(*m_indexer);
    const bool earlierDone = sxtest::WaitUntil(
        [&] {
            return access.ArchiveBusy() == 1 && access.IndexQueue().IsDrained() &&
                   access.IndexBusy() == 0 && IndexPaths().values().contains(third);
        },
        30000);
    const qint64 sizeWhileSecondHeld = StoredSize(zip);
    Open(false);
    earlier.join();
    later.join();
    EXPECT_TRUE(firstHeld);
    EXPECT_TRUE(secondHeld);
    EXPECT_TRUE(earlierDone);
    EXPECT_EQ(sizeWhileSecondHeld, 0);  // the placeholder only
    EXPECT_TRUE(WaitForPaths({zip, first, second, third}));
    const qint64 realSize = QFileInfo(zip).size();
    EXPECT_TRUE(sxtest::WaitUntil([&] { return StoredSize(zip) == realSize; }, 20000));
}

// A member whose name is too long for the file system and one whose data outgrows
// its listed size are skipped; the members after each of them are indexed.
TEST_F(IndexerArchiveBudgetTest, MembersAfterOneThatFailsAloneAreIndexed) {
    const QString longName = QString(300, 'n') + ".txt";
    const QString zip = MakeZip("work/hostile.zip", {{"a.txt", "first member"},
                                                     {longName, "a name too long to write"},
                                                     {"b.txt", "after the long name"},
                                                     {"liar.txt", QByteArray(70000, 'l')},
                                                     {"c.txt", "after the liar"}});
    QByteArray bytes = ReadBack(zip);
    ASSERT_EQ(sxtest::PatchZipUnpackedSize(bytes, 1000, "liar.txt"), 2);
    ASSERT_TRUE(sxtest::WriteFile(zip, bytes));
    m_indexer->ParseArchive(ItemFor(zip), false);
    EXPECT_TRUE(WaitForPaths({zip, zip + "/a.txt", zip + "/b.txt", zip + "/c.txt"}));
    EXPECT_TRUE(sxtest::WaitUntil([] { return TempFiles().isEmpty(); }, 30000));
}
