// Opening and repair of the index writer, and its timers: a damaged file or a set
// damage marker leads to a clean rebuild without the old log; an index that
// cannot be read for a passing reason is left alone and opens later with its
// documents; commit and merge run on their timers, whose drawn intervals lie in
// their ranges.
#include "ChildProcess.h"
#include "store/IndexPrivate.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>

#include "IndexDbFixture.h"
#include "IndexWriterFixture.h"
#include "TestEnvironment.h"
#include "settings/SettingAccess.h"
#include "store/Index.h"
#include "store/IndexFormat.h"

namespace {

using sxtest::IndexWriterTest;

constexpr int kPageSize = 4096;

// Overwrites a stretch in the middle of every page but the first.
void DamagePages(const QString& file) {
    QFile data(file);
    ASSERT_TRUE(data.open(QIODevice::ReadWrite));
    const qint64 pages = data.size() / kPageSize;
    ASSERT_GT(pages, 2);
    for (qint64 page = 1; page < pages; ++page) {
        data.seek(page * kPageSize + 1000);
        data.write(QByteArray(64, '\xaa'));
    }
}

// Text that compresses poorly, so that documents fill several pages.
QString VariedText(int seed) {
    QStringList words;
    for (int i = 0; i < 120; ++i) {
        words << QString::number((seed + 1) * 7919 * (i + 13) % 1000003, 36);
    }
    return words.join(' ');
}

class IndexRepairTest : public IndexWriterTest {
protected:
    // An index of count documents, flushed and closed.
    void MakeFilledIndex(int count) {
        CIndex& index = MakeIndex();
        ASSERT_TRUE(index.Open());
        for (int i = 0; i < count; ++i) {
            const QString text = VariedText(i);
            ASSERT_TRUE(index.AddFile(MakeDoc(QString("f%1.txt").arg(i), text), false));
        }
        DestroyIndex();
        ASSERT_EQ(sxtest::CountIn(IndexFile()), count);
    }

    void ExpectCleanEmptyIndex() {
        EXPECT_EQ(IntegrityCheck(), "ok");
        EXPECT_EQ(DocumentCount(), 0);
        QString marker;
        ASSERT_TRUE(GetSettingValue(IndexFile(), marker));
        EXPECT_EQ(marker, "0");
        EXPECT_EQ(m_callback.Calls(), (QStringList{"try " + m_volume, "finish " + m_volume}));
    }
};

TEST_F(IndexRepairTest, DamagedFileIsRebuiltWithoutItsOldLog) {
    MakeFilledIndex(60);
    DamagePages(IndexFile());
    const QString cache = IndexCacheFilePath(IndexFile());
    ASSERT_TRUE(sxtest::WriteFile(cache, QByteArray("STALE LOG ").repeated(500)));

    CIndex& index = MakeIndex();
    ASSERT_TRUE(index.Open());
    ExpectCleanEmptyIndex();
    EXPECT_FALSE(sxtest::FileContains(cache, "STALE LOG"));
    // The known ids went with the old file: an old document is added anew.
    ASSERT_TRUE(index.AddFile(MakeDoc("f1.txt", "back again"), true));
    EXPECT_EQ(Match("again"), QStringList{"f1.txt"});
}

TEST_F(IndexRepairTest, SetDamageMarkerRebuildsAndIsClearedAfterwards) {
    MakeFilledIndex(3);
    ASSERT_TRUE(SetIndexDamageMarker(IndexFile(), true));
    CIndex& index = MakeIndex();
    ASSERT_TRUE(index.Open());
    ExpectCleanEmptyIndex();
}

TEST_F(IndexRepairTest, AReaderThatRefusesIsStillToldOfTheRebuiltFile) {
    MakeFilledIndex(3);
    ASSERT_TRUE(SetIndexDamageMarker(IndexFile(), true));
    m_callback.RefuseTries();
    CIndex& index = MakeIndex();
    ASSERT_TRUE(index.Open());
    ExpectCleanEmptyIndex();
}

TEST_F(IndexRepairTest, DamageFoundByALoadRebuildsAtOnce) {
    CIndex& index = MakeIndex();
    ASSERT_TRUE(index.Open());
    for (int i = 0; i < 60; ++i) {
        const QString text = VariedText(i);
        ASSERT_TRUE(index.AddFile(MakeDoc(QString("f%1.txt").arg(i), text), false));
    }
    index.FlushAndSync();  // folded into the file, cache memory released
    DamagePages(IndexFile());

    QHash<qint64, QString> paths{{1, "stale entry"}};
    EXPECT_TRUE(index.LoadPaths(paths));
    EXPECT_TRUE(paths.isEmpty());
    EXPECT_EQ(IntegrityCheck(), "ok");
    EXPECT_EQ(DocumentCount(), 0);
    ASSERT_TRUE(index.AddFile(MakeDoc("f1.txt", "after rebuild"), true));
    EXPECT_EQ(DocumentCount(), 1);
}

TEST_F(IndexRepairTest, UnreadableIndexIsLeftAloneAndOpensLater) {
    MakeFilledIndex(5);
    const QByteArray before = sxtest::ReadFile(IndexFile());
    // The log cannot be opened: an I/O failure, not damage.
    const QString walIndex = IndexCacheFilePath(IndexFile());
    QFile::remove(walIndex);
    ASSERT_TRUE(QDir().mkpath(walIndex));

    CIndex& index = MakeIndex();
    EXPECT_FALSE(index.Open());
    EXPECT_EQ(sxtest::ReadFile(IndexFile()), before);
    QVector<qint64> ids;
    EXPECT_FALSE(index.LoadFileIds(ids));
    EXPECT_FALSE(index.AddFile(MakeDoc("late.txt", "late"), true));  // not done: retried later
    EXPECT_TRUE(m_callback.Calls().isEmpty());

    ASSERT_TRUE(QDir(walIndex).removeRecursively());
    ASSERT_TRUE(index.Open());
    ASSERT_TRUE(index.LoadFileIds(ids));
    EXPECT_EQ(ids.size(), 5);
    EXPECT_TRUE(index.AddFile(MakeDoc("late.txt", "late"), true));
}

TEST_F(IndexRepairTest, CommitAndMergeRunOnTheirTimers) {
    SX_RUN_IN_OWN_PROCESS();
    qputenv("SX_INDEX_COMMIT_MS", "100");
    qputenv("SX_INDEX_MERGE_MS", "300");
    // A search program that other tests run meanwhile must not keep the log.
    qputenv("SX_SEARCH_PROGRAM_NAME", QByteArray("sxgui-none-") + QByteArray::number(getpid()));
    CIndex& index = MakeIndex();
    ASSERT_TRUE(index.Open());
    // The adds wait for the lock: on a slow machine a timer may already hold it,
    // and an add that does not wait then gives up (to be retried later).
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(index.AddFile(MakeDoc(QString("t%1.txt").arg(i), "timed"), true));
    }
    // Committed by the commit timer, then folded into the file by the merge timer
    // (which empties the log, since no search program is running).
    EXPECT_TRUE(sxtest::WaitUntil([this]() { return DocumentCount() == 5; }, 10000));
    const QString cache = IndexCacheFilePath(IndexFile());
    EXPECT_TRUE(sxtest::WaitUntil([&]() { return QFileInfo(cache).size() == 0; }, 10000));
    EXPECT_EQ(Match("timed").size(), 5);
}

TEST(IndexTimerTest, DrawnIntervalsAreWholeSecondsInTheirRanges) {
    for (int i = 0; i < 20; ++i) {
        const auto writer =
            std::make_unique<CIndexPrivate>("/media/disk", sxtest::TestRoot(), nullptr);
        EXPECT_GE(writer->CommitIntervalMs(), 5000);
        EXPECT_LE(writer->CommitIntervalMs(), 15000);
        EXPECT_EQ(writer->CommitIntervalMs() % 1000, 0);
        EXPECT_GE(writer->MergeIntervalMs(), 10000);
        EXPECT_LE(writer->MergeIntervalMs(), 30000);
        EXPECT_EQ(writer->MergeIntervalMs() % 1000, 0);
    }
}

TEST(IndexTimerTest, WriterThatWasNeverOpenedTouchesNoFile) {
    const QString folder = sxtest::MakeTempDir("untouched");
    { CIndexPrivate writer("/media/disk", folder, nullptr); }
    EXPECT_TRUE(QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

}  // namespace
