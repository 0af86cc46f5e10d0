// The indexer's status loop against the real status block: the done state resets
// the forced rescan, the disk guard's limit and steps (through the free-space
// seam and a fake search program), and that what was indexed before the guard
// fired is committed in the index file before the stop is asked for.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStorageInfo>
#include <QStringList>
#include <atomic>
#include <functional>
#include <mutex>

#include "ChildProcess.h"
#include "IndexerFixture.h"
#include "IndexerTestAccess.h"
#include "TestEnvironment.h"
#include "core/AppPath.h"
#include "indexer/IndexProgress.h"
#include "indexer/IndexerProbes.h"
#include "indexer/MountedDrives.h"
#include "settings/SettingAccess.h"
#include "settings/SettingNames.h"
#include "store/IdxSQLite3DB.h"
#include "store/IdxSQLite3Exception.h"
#include "store/IdxSQLite3Query.h"
#include "store/IdxSQLite3Statement.h"
#include "store/IndexFormat.h"
#include "store/IndexRenewStatAuto.h"
#include "store/IndexStat.h"

namespace {

// What the fake search program was asked to show, shared by every client it made.
struct ShownMessages {
    std::mutex lock;
    QList<QPair<int, QStringList>> shown;
};

class FakeSearchProgram : public ISearchProgramClient {
public:
    explicit FakeSearchProgram(ShownMessages& messages) : m_messages(messages) {}
    bool Connect() override { return true; }
    bool ShowMessageBox(int nLangId, const QStringList& qslArg) override {
        std::lock_guard<std::mutex> guard(m_messages.lock);
        m_messages.shown.append({nLangId, qslArg});
        return true;
    }
    bool TryMergeIdx(const QString&) override { return true; }
    bool FinishMergeIdx(const QString&) override { return true; }

private:
    ShownMessages& m_messages;
};

// The documents below folder that a new reader finds in an index file, that is
// what was committed; -1 when it cannot be read.
int CommittedDocuments(const QString& indexFile, const QString& folder) {
    try {
        CIdxSQLite3DB db;
        OpenIndexDatabase(db, indexFile, true, false);
        CIdxSQLite3Statement count = db.PrepareStatement(
            "SELECT count(*) FROM FileStat WHERE present = 1 AND substr(path, 1, length(?1)) = ?1");
        count.Bind(1, folder + '/');
        return count.Query().IntValue(0);
    } catch (const CIdxSQLite3Exception&) {
        return -1;
    }
}

class IndexerStatusLoopTest : public sxtest::IndexerFixture {
protected:
    void SetUp() override {
        SX_RUN_IN_OWN_PROCESS();
        qputenv("SX_INDEXER_STATUS_MS", "50");
        IndexerFixture::SetUp();
        {
            CIndexStat stat(IndexStatKindIndex);
            stat.Block(true)->nRenewState = IndexStatDone;
        }
        MakeIndexer();
    }
    void MakeIndexer() {
        m_indexer = std::make_unique<CIndexer>();
        CIndexerTestAccess(*m_indexer).SetIndexDir(m_indexDir);
        IndexerPeers peers;
        peers.makeSearchProgramClient = [this] {
            return std::unique_ptr<ISearchProgramClient>(new FakeSearchProgram(m_messages));
        };
        peers.stopService = [this] {
            if (m_onStop) {
                m_onStop();
            }
            ++m_stops;
        };
        peers.findGoneFile = [this] {
            ++m_fileChecks;
            return m_fileGone ? QStringLiteral("/data/root") : QString();
        };
        m_indexer->SetPeers(peers);
    }
    void TearDown() override {
        m_indexer.reset();
        m_renew.reset();
        SetAvailableBytesSource({});
        SetMountedDriveSource({});
        CIndexProgress::Instance()->Release();
        IndexerFixture::TearDown();
    }
    // Keeps the loop in working passes: a renew is running (the start's own
    // sync opens and closes one too).
    void HoldWorking() { m_renew.reset(new CIndexRenewStatAuto()); }

    ShownMessages m_messages;
    std::atomic<int> m_stops{0};
    std::atomic<int> m_fileChecks{0};
    std::atomic<bool> m_fileGone{false};  // what the service's file check reports
    // Runs on the status thread at each stop request, before it is counted.
    std::function<void()> m_onStop;
    std::unique_ptr<CIndexer> m_indexer;
    std::unique_ptr<CIndexRenewStatAuto> m_renew;
    // The free space the seam reports, for tests that change it while the loop runs.
    std::atomic<qint64> m_available{qint64(1) << 40};
    static constexpr int kNotAsked = -2;
    std::atomic<int> m_committedAtStop{kNotAsked};
};

TEST_F(IndexerStatusLoopTest, DoneStateResetsTheForcedRescan) {
    ASSERT_TRUE(SetSettingValue(kSettingForceRescan, "1"));
    m_indexer->Start();
    CIndexStat stat(IndexStatKindIndex);
    // The done pass writes the block first, then the setting.
    QString value;
    EXPECT_TRUE(sxtest::WaitUntil(
        [&] {
            return stat.Block()->nState == IndexStatDone &&
                   GetSettingValue(kSettingForceRescan, value) && value == "0";
        },
        10000))
        << value.toStdString();
    EXPECT_EQ(m_stops, 0);  // a real disk with room never trips the guard
}

// In a done phase too: an idle service whose data root went away stops as well.
TEST_F(IndexerStatusLoopTest, GoneOwnFileStopsTheServiceAndEndsThePasses) {
    m_indexer->Start();
    CIndexStat stat(IndexStatKindIndex);
    ASSERT_TRUE(sxtest::WaitUntil([&] { return stat.Block()->nState == IndexStatDone; }, 10000));
    EXPECT_EQ(m_stops, 0);
    EXPECT_GT(m_fileChecks, 0);
    m_fileGone = true;
    ASSERT_TRUE(sxtest::WaitUntil([&] { return m_stops > 0; }, 10000));
    // Passes after the request write nothing: the counter stays as changed here.
    stat.Block()->nSubmitted = -1;
    const int checks = m_fileChecks;
    m_indexer->Stop();
    EXPECT_EQ(m_stops, 1);
    EXPECT_EQ(m_fileChecks, checks);
    EXPECT_EQ(stat.Block()->nSubmitted, -1);
}

TEST_F(IndexerStatusLoopTest, DiskGuardCommitsWhatWasIndexedThenStopsTheService) {
    // The writer's own timers stay out of the way (where this process has not
    // drawn them yet): only a flush commits fewer writes than a batch.
    qputenv("SX_INDEX_COMMIT_MS", "3600000");
    qputenv("SX_INDEX_MERGE_MS", "3600000");
    SetAvailableBytesSource([this](const QString&) { return m_available.load(); });
    const QString drive = GetPathDevice(m_volume);
    SetMountedDriveSource([drive] { return QStringList{drive}; });
    ASSERT_TRUE(m_indexer->LoadIndexes());
    CIndexerTestAccess access(*m_indexer);
    const QString indexDir = access.IndexDir();
    const QString indexFile = MakeIndexFilePath(indexDir, MakeIndexName(drive));
    // The data root's index may hold earlier tests' documents: only this volume's count.
    m_onStop = [this, indexFile] {
        if (m_committedAtStop == kNotAsked) {
            m_committedAtStop = CommittedDocuments(indexFile, m_volume);
        }
    };
    HoldWorking();
    m_indexer->Start();
    constexpr int kDocuments = 40;  // fewer than a batch of 301
    for (int i = 0; i < kDocuments; ++i) {
        const QString path = m_volume + QStringLiteral("/doc%1.txt").arg(i);
        ASSERT_TRUE(sxtest::WriteFile(path, "written before the disk filled up"));
        m_indexer->Update(boost::shared_ptr<CDocFile>(new CDocFile(path)), false);
    }
    ASSERT_TRUE(sxtest::WaitUntil([&] { return access.Indexed() == kDocuments; }, 60000));

    m_available = 2147483647;
    ASSERT_TRUE(sxtest::WaitUntil([&] { return m_stops > 0; }, 30000));
    // Committed before the service was asked to stop.
    EXPECT_EQ(m_committedAtStop.load(), kDocuments);
    m_indexer->Stop();
    m_indexer.reset();  // the indexes close, as at the service's end
    EXPECT_EQ(CommittedDocuments(indexFile, m_volume), kDocuments);
    QProcess check;
    check.start(SX_INDEX_CHECK_PROGRAM, {indexFile});
    ASSERT_TRUE(check.waitForFinished(60000));
    EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString();

    const QString root = QStorageInfo(indexDir).rootPath();
    std::lock_guard<std::mutex> guard(m_messages.lock);
    ASSERT_FALSE(m_messages.shown.isEmpty());
    EXPECT_EQ(m_messages.shown.first().first, 1473);
    EXPECT_EQ(m_messages.shown.first().second, QStringList{root});
}

TEST_F(IndexerStatusLoopTest, DiskGuardLeavesTheServiceAloneAtTheLimitOrWhenUnknown) {
    for (const qint64 available : {qint64(2147483648LL), qint64(-1)}) {
        SetAvailableBytesSource([available](const QString&) { return available; });
        HoldWorking();
        MakeIndexer();
        m_indexer->Start();
        // Several working passes go by without the guard firing.
        CIndexProgress::Instance()->AddTotal(ScanFile, 2);
        CIndexProgress::Instance()->AddDone(ScanFile, 1);
        CIndexStat stat(IndexStatKindIndex);
        ASSERT_TRUE(sxtest::WaitUntil([&] { return stat.Block()->nPercent > 0; }, 10000));
        const int percent = stat.Block()->nPercent;
        stat.Block()->nPercent = 0;
        ASSERT_TRUE(sxtest::WaitUntil([&] { return stat.Block()->nPercent == percent; }, 10000));
        m_indexer->Stop();
        EXPECT_EQ(m_stops, 0) << available;
        EXPECT_TRUE(m_messages.shown.isEmpty()) << available;
        EXPECT_EQ(stat.Block()->nState, IndexStatWorking) << available;
    }
}

}  // namespace
