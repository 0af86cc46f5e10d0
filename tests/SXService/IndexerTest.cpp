// The indexer core with real index databases: applying index work items, dropped
// and failed work, idleness, the file-stat cache, starting and stopping the
// threads, the temporary folder and the status loop's done state.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include "ChildProcess.h"
#include "IndexerFixture.h"
#include "IndexerTestAccess.h"
#include "TestEnvironment.h"
#include "core/AppPath.h"
#include "indexer/IndexProgress.h"
#include "store/IndexStat.h"

namespace {

using sxtest::IndexerFixture;

constexpr char kDrive[] = "/dev/test-volume";

// Add and update items carry a document and leave fileId at 0, while remove, return and delete
// items pass a null document and name the file by fileId alone. The wait flag starts as true, so a
// test that checks who sets it must clear it first.
_tag_SX_DOCFILE_DATA Item(IndexWorkItemType type, const boost::shared_ptr<CDocFile>& doc,
                          qint64 fileId = 0, const QString& drive = kDrive) {
    _tag_SX_DOCFILE_DATA item;
    item.indexKey = drive;
    item.type = static_cast<int>(type);
    item.document = doc;
    item.fileId = fileId;
    item.wait = true;
    return item;
}

// Most tests never call Start: they hand work items straight to IndexWorkItem on the test thread,
// so counters and index contents can be checked as soon as the call returns. Tests that do call
// Start have to poll with WaitUntil instead, because the queue's own thread then does the work.
class IndexerTest : public IndexerFixture {
protected:
    void SetUp() override {
        IndexerFixture::SetUp();
        m_indexer = std::make_unique<CIndexer>();
        m_access = std::make_unique<CIndexerTestAccess>(*m_indexer);
    }
    // The access object holds a reference to the indexer, so it goes first. The indexer must go
    // before the base fixture is torn down, because an index it still holds may have a deleter
    // that runs on the fixture's host thread.
    void TearDown() override {
        m_access.reset();
        m_indexer.reset();
        CIndexProgress::Instance()->Release();
        IndexerFixture::TearDown();
    }
    // The returned pointer shares the index that the indexer writes to, so a test can read back
    // what its work items did.
    QSharedPointer<CIndex> LoadIndex() {
        QSharedPointer<CIndex> index = MakeIndex(kDrive, m_indexer.get());
        m_indexer->PutIndex(kDrive, index);
        return index;
    }
    // The item is taken by value, so whatever IndexWorkItem changes in it is lost here. A test
    // that needs to see those changes calls IndexWorkItem directly with its own item.
    bool Apply(_tag_SX_DOCFILE_DATA item) { return CIndexer::IndexWorkItem(item, m_indexer.get()); }

    std::unique_ptr<CIndexer> m_indexer;
    std::unique_ptr<CIndexerTestAccess> m_access;
};

TEST_F(IndexerTest, AppliesEachWorkItemTypeToTheDrivesIndex) {
    QSharedPointer<CIndex> index = LoadIndex();
    auto a = MakeDoc("a.txt", "alpha text");
    auto b = MakeDoc("b.txt", "beta text");

    ASSERT_TRUE(Apply(Item(IndexWorkItemType::AddFile, a)));
    ASSERT_TRUE(Apply(Item(IndexWorkItemType::AddFile, b)));
    // The name is the same as before, so the file id is too, and the stats below are looked up
    // through the first document although they come from this one.
    auto a2 = MakeDoc("a.txt", "alpha text changed", 1700000100);
    ASSERT_TRUE(Apply(Item(IndexWorkItemType::UpdateFile, a2)));
    // The counter counts applied work, not files: two adds and one update give 3, while the index
    // holds two entries.
    EXPECT_EQ(m_access->Indexed(), 3);

    QHash<qint64, FileStat> stats = StatsOf(index);
    ASSERT_EQ(stats.size(), 2);
    EXPECT_EQ(stats[a->GetFileId()].modifyTime, 1700000100);
    EXPECT_EQ(stats[a->GetFileId()].size, a2->GetSize());

    // A removed file keeps its entry and is listed among the removed ids, which is why ReturnFile
    // can bring it back by id alone. DeleteFile drops the entry altogether, so of a and b only b
    // is left at the end.
    ASSERT_TRUE(Apply(Item(IndexWorkItemType::RemoveFile, nullptr, b->GetFileId())));
    QSet<qint64> removed;
    // The removal has to be flushed before it is read back, or the removed ids could still lack
    // it.
    index->FlushAndSync();
    ASSERT_TRUE(index->LoadRemovedIds(removed));
    EXPECT_EQ(removed, QSet<qint64>{b->GetFileId()});
    ASSERT_TRUE(Apply(Item(IndexWorkItemType::ReturnFile, nullptr, b->GetFileId())));
    ASSERT_TRUE(Apply(Item(IndexWorkItemType::DeleteFile, nullptr, a->GetFileId())));
    stats = StatsOf(index);
    EXPECT_EQ(stats.keys(), QList<qint64>{b->GetFileId()});
    EXPECT_TRUE(stats[b->GetFileId()].present);

    // No work and unknown kinds are consumed and not counted.
    EXPECT_TRUE(Apply(_tag_SX_DOCFILE_DATA()));
    EXPECT_TRUE(Apply(Item(static_cast<IndexWorkItemType>(9), a)));
    // Still 3 from the adds and the update: removing, returning and deleting are not counted
    // either.
    EXPECT_EQ(m_access->Indexed(), 3);
}

// Work that was not done is not counted and not remembered as done.
TEST_F(IndexerTest, DroppedWorkIsNotCountedAndItsFileStatIsForgotten) {
    QSharedPointer<CIndex> index = LoadIndex();
    auto a = MakeDoc("a.txt", "alpha");
    auto b = MakeDoc("b.txt", "beta");
    // Both files are entered in the cache as if they had been handled already. Without these
    // entries the empty cache checked below would prove nothing.
    m_access->SetFileStat(a->GetFileId(), FileStat{a->GetModifyTime(), a->GetSize(), true});
    m_access->SetFileStat(b->GetFileId(), FileStat{b->GetModifyTime(), b->GetSize(), true});

    // Work is dropped for two separate reasons: no index is registered under the item's drive key,
    // and the stop flag is set. Both return true, meaning the item is consumed and not kept for
    // another try.
    EXPECT_TRUE(Apply(Item(IndexWorkItemType::AddFile, a, 0, "/dev/unknown")));
    m_access->StopFlag() = true;
    EXPECT_TRUE(Apply(Item(IndexWorkItemType::AddFile, b)));
    m_access->StopFlag() = false;

    EXPECT_EQ(m_access->Indexed(), 0);
    EXPECT_TRUE(m_access->FileStats().isEmpty());
    EXPECT_TRUE(StatsOf(index).isEmpty());
    // The lock is taken only now because FileStats() above locks the same mutex itself.
    // CompareFileStat is called with it held.
    QMutexLocker lock(m_access->Mutex());
    // 1 is the answer for an unknown file, so the same document would count as new the next time
    // it is compared.
    EXPECT_EQ(m_indexer->CompareFileStat(a->GetFileId(), a->GetModifyTime(), a->GetSize()), 1);
}

TEST_F(IndexerTest, FailedWriteGoesBackWaitingForTheIndexAndIsNotCounted) {
    CIndex* raw = nullptr;
    // The index is created on the host thread, and the deleter below sends its destruction to that
    // same thread.
    ASSERT_TRUE(m_host->Invoke([&] { raw = new CIndex(kDrive, m_indexDir, m_indexer.get()); }));
    CIndexHostThread* host = m_host.get();
    m_indexer->PutIndex(kDrive, QSharedPointer<CIndex>(raw, [host](CIndex* index) {
                            host->Invoke([index] { delete index; });
                        }));  // never opened: every write fails
    _tag_SX_DOCFILE_DATA item = Item(IndexWorkItemType::AddFile, MakeDoc("a.txt", "alpha"));
    // Cleared so that finding it true afterwards shows that the failed write set it.
    item.wait = false;
    EXPECT_FALSE(CIndexer::IndexWorkItem(item, m_indexer.get()));
    EXPECT_TRUE(item.wait);
    EXPECT_EQ(m_access->Indexed(), 0);
    // The busy counter must drop on the failure path too, or IsIdle would stay false for good.
    EXPECT_EQ(m_access->IndexBusy(), 0);
}

TEST_F(IndexerTest, CompareFileStatTellsNewChangedAndSame) {
    m_access->SetFileStat(7, FileStat{100, 50, true});
    struct Case {
        qint64 id, time, size;
        int expected;
    };
    // 0 means unchanged, 2 a known file whose time or size differs, and 1 an id not in the cache.
    // For the cached {100, 50}, time 101 or size 51 alone is enough for 2.
    const Case kCases[] = {{7, 100, 50, 0}, {7, 101, 50, 2}, {7, 100, 51, 2}, {8, 100, 50, 1}};
    QMutexLocker lock(m_access->Mutex());
    for (const Case& c : kCases) {
        EXPECT_EQ(m_indexer->CompareFileStat(c.id, c.time, c.size), c.expected)
            << c.id << " " << c.time << " " << c.size;
    }
    m_indexer->ForgetFileStat(7);
    // The same values gave 0 before, so a forgotten entry must stop counting at once, not only
    // after the cache is next cleaned up.
    EXPECT_EQ(m_indexer->CompareFileStat(7, 100, 50), 1);
}

TEST_F(IndexerTest, FileIdIsTheDocumentsIdAndZeroForNoPath) {
    EXPECT_EQ(GetPathFileId(QString()), 0);
    auto doc = MakeDoc("x.txt", "x");
    EXPECT_EQ(GetPathFileId(doc->GetFilePath()), doc->GetFileId());
}

TEST_F(IndexerTest, IsIdleSeesQueuedItemsAndBusyCounters) {
    EXPECT_TRUE(m_indexer->IsIdle());
    m_access->ArchiveQueue().PushBack(_tag_SX_PACFILE_DATA(), false);  // consumers not started
    EXPECT_FALSE(m_indexer->IsIdle());
    m_access->ArchiveQueue().Clear();
    EXPECT_TRUE(m_indexer->IsIdle());
    // An item that has left its queue but is still being worked on shows only in a busy counter,
    // so each counter by itself has to make the indexer not idle.
    for (std::atomic<qint32>* busy : {&m_access->IndexBusy(), &m_access->DocBusy(),
                                      &m_access->OcrBusy(), &m_access->ArchiveBusy()}) {
        ++*busy;
        EXPECT_FALSE(m_indexer->IsIdle());
        --*busy;
    }
    EXPECT_TRUE(m_indexer->IsIdle());
}

TEST_F(IndexerTest, DrivesAreListedInKeyOrderAndPopulationIsAsked) {
    EXPECT_FALSE(m_indexer->HasPopulatedIndex());
    QSharedPointer<CIndex> index = LoadIndex();
    // Registered second but listed first: the order comes from the keys, not from the calls.
    m_indexer->PutIndex("/dev/a-volume", MakeIndex("/dev/a-volume", m_indexer.get()));
    EXPECT_EQ(m_indexer->GetDrives(), (QStringList{"/dev/a-volume", kDrive}));
    EXPECT_FALSE(m_indexer->HasPopulatedIndex());
    // An index that is registered but empty does not count as populated, and one with 11 files
    // does. The test does not pin down where between the two the answer changes.
    for (int i = 0; i < 11; ++i) {
        ASSERT_TRUE(
            Apply(Item(IndexWorkItemType::AddFile, MakeDoc(QString("f%1.txt").arg(i), "t"))));
    }
    index->FlushAndSync();
    EXPECT_TRUE(m_indexer->HasPopulatedIndex());
}

TEST_F(IndexerTest, StartRunsTheIndexQueueAndStopJoinsEverything) {
    QSharedPointer<CIndex> index = LoadIndex();
    const QString ours = GetIndexerTempDir() + "/left-over.tmp";
    const QString others = GetTempPath("other-program.tmp");
    ASSERT_TRUE(sxtest::WriteFile(ours, "x"));
    ASSERT_TRUE(sxtest::WriteFile(others, "y"));

    // Start empties the indexer's own temporary folder and leaves the folder itself in place, but
    // must not touch files of other programs outside it.
    m_indexer->Start();
    EXPECT_FALSE(QFileInfo::exists(ours));
    EXPECT_TRUE(QFileInfo::exists(others));
    EXPECT_TRUE(QFileInfo(GetIndexerTempDir()).isDir());

    constexpr int kFiles = 200;
    QSet<qint64> ids;
    for (int i = 0; i < kFiles; ++i) {
        auto doc = MakeDoc(QString("doc%1.txt").arg(i), QString("word%1 common").arg(i));
        ids.insert(doc->GetFileId());
        m_access->IndexQueue().PushBack(Item(IndexWorkItemType::AddFile, doc), true);
    }
    ASSERT_TRUE(sxtest::WaitUntil([&] { return m_access->Indexed() == kFiles; }, 30000));
    // Waited for separately, since the last item may be counted shortly before its busy counter
    // drops.
    EXPECT_TRUE(sxtest::WaitUntil([&] { return m_indexer->IsIdle(); }, 5000));

    ASSERT_TRUE(sxtest::WriteFile(ours, "x"));
    m_indexer->Stop();
    EXPECT_FALSE(m_access->IndexQueue().isRunning());
    EXPECT_TRUE(QFileInfo::exists(ours));  // Stop leaves the temporary folder alone
    // Read after Stop, when no consumer is left that could still be writing to the index.
    const QHash<qint64, FileStat> stats = StatsOf(index);
    EXPECT_EQ(QSet<qint64>(stats.keyBegin(), stats.keyEnd()), ids);

    // A stopped indexer consumes nothing more.
    m_access->IndexQueue().PushBack(Item(IndexWorkItemType::AddFile, MakeDoc("late.txt", "l")),
                                    false);
    EXPECT_EQ(m_access->IndexQueue().Size(), 1);
}

TEST_F(IndexerTest, StatusLoopPublishesCountersAndMarksTheIndexDone) {
    SX_RUN_IN_OWN_PROCESS();
    // Has to be set before Start so that the status loop runs at the short interval. The test has
    // a process of its own, so the setting does not reach other tests.
    qputenv("SX_INDEXER_STATUS_MS", "50");
    {
        CIndexStat stat(IndexStatKindIndex);
        stat.Block(true)->nRenewState = IndexStatDone;  // no renew running
    }
    QSharedPointer<CIndex> index = LoadIndex();
    // Four files are announced but only one is queued. Done therefore does not depend on the count
    // reaching the total, and the percentage still ends at 100 with nothing remaining.
    CIndexProgress::Instance()->AddTotal(ScanFile, 4);
    m_indexer->Start();
    m_access->IndexQueue().PushBack(Item(IndexWorkItemType::AddFile, MakeDoc("a.txt", "a")), true);

    CIndexStat stat(IndexStatKindIndex);
    ASSERT_TRUE(sxtest::WaitUntil(
        [&] {
            return stat.Block()->nState == IndexStatDone && stat.Block()->nIndexed == 1 &&
                   CIndexProgress::Instance()->IsFinished();
        },
        10000));
    EXPECT_EQ(stat.Block()->nPercent, 100);
    EXPECT_EQ(stat.Block()->nRemain, 0);

    // A new renew makes it work again until the renew has ended.
    stat.Block()->nRenewState = IndexStatWorking;
    EXPECT_TRUE(sxtest::WaitUntil([&] { return stat.Block()->nState == IndexStatWorking; }, 10000));
    stat.Block()->nRenewState = IndexStatDone;
    EXPECT_TRUE(sxtest::WaitUntil([&] { return stat.Block()->nState == IndexStatDone; }, 10000));
    m_indexer->Stop();
}

}  // namespace
