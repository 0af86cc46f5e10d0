// The indexer's status loop against the real status block: the done state resets
// the forced rescan, the disk guard's limit and steps (through the free-space
// seam and a fake search program).
#include <gtest/gtest.h>

#include <QStorageInfo>
#include <QStringList>
#include <atomic>
#include <mutex>

#include "ChildProcess.h"
#include "IndexerFixture.h"
#include "IndexerTestAccess.h"
#include "TestEnvironment.h"
#include "indexer/IndexProgress.h"
#include "indexer/IndexerProbes.h"
#include "settings/SettingAccess.h"
#include "settings/SettingNames.h"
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
            ++m_stops;
            return true;
        };
        m_indexer->SetPeers(peers);
    }
    void TearDown() override {
        m_indexer.reset();
        m_renew.reset();
        SetAvailableBytesSource({});
        CIndexProgress::Instance()->Release();
        IndexerFixture::TearDown();
    }
    // Keeps the loop in working passes: a renew is running (the start's own
    // sync opens and closes one too).
    void HoldWorking() { m_renew.reset(new CIndexRenewStatAuto()); }

    ShownMessages m_messages;
    std::atomic<int> m_stops{0};
    std::unique_ptr<CIndexer> m_indexer;
    std::unique_ptr<CIndexRenewStatAuto> m_renew;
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

TEST_F(IndexerStatusLoopTest, DiskGuardStopsTheServiceBelowTwoGibibytes) {
    SetAvailableBytesSource([](const QString&) { return qint64(2147483647); });
    HoldWorking();
    m_indexer->Start();
    ASSERT_TRUE(sxtest::WaitUntil([&] { return m_stops > 0; }, 10000));
    m_indexer->Stop();
    const QString root = QStorageInfo(m_indexDir).rootPath();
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
