// The index store's questions to the search program: answered through a client
// the peers' factory makes per call; no reachable program means "not ready",
// "merge allowed" and nothing sent.
#include <gtest/gtest.h>

#include <QStringList>
#include <memory>

#include "indexer/Indexer.h"

namespace {

// What the fake search program was asked, and how it answers.
struct ProgramLog {
    bool reachable = true;
    bool mergeAnswer = true;
    int connects = 0;
    QStringList calls;
};

class CFakeProgramClient : public ISearchProgramClient {
public:
    explicit CFakeProgramClient(ProgramLog& log) : m_log(log) {}
    bool Connect() override {
        ++m_log.connects;
        return m_log.reachable;
    }
    bool ShowMessageBox(int, const QStringList&) override { return true; }
    bool TryMergeIdx(const QString& index) override {
        m_log.calls << "try:" + index;
        return m_log.mergeAnswer;
    }
    bool FinishMergeIdx(const QString& index) override {
        m_log.calls << "finish:" + index;
        return false;  // ignored by the indexer
    }

private:
    ProgramLog& m_log;
};

IndexerPeers PeersFor(ProgramLog& log) {
    IndexerPeers peers;
    peers.makeSearchProgramClient = [&log] {
        return std::unique_ptr<ISearchProgramClient>(new CFakeProgramClient(log));
    };
    return peers;
}

}  // namespace

TEST(IndexerCallBackTest, NoSearchProgramMeansNotReadyAndMergeAllowed) {
    CIndexer withoutFactory;
    EXPECT_FALSE(withoutFactory.IsGuiReady());
    EXPECT_TRUE(withoutFactory.TryMergeIdx("/dev/sda1"));
    EXPECT_TRUE(withoutFactory.FinishMergeIdx("/dev/sda1"));

    ProgramLog log;
    log.reachable = false;
    CIndexer unreachable;
    unreachable.SetPeers(PeersFor(log));
    EXPECT_FALSE(unreachable.IsGuiReady());
    EXPECT_TRUE(unreachable.TryMergeIdx("/dev/sda1"));
    EXPECT_TRUE(unreachable.FinishMergeIdx("/dev/sda1"));
    EXPECT_EQ(log.connects, 3);  // a client per call
    EXPECT_TRUE(log.calls.isEmpty());
}

TEST(IndexerCallBackTest, RunningSearchProgramDecidesTheMerge) {
    ProgramLog log;
    CIndexer indexer;
    indexer.SetPeers(PeersFor(log));
    EXPECT_TRUE(indexer.IsGuiReady());
    log.mergeAnswer = false;
    EXPECT_FALSE(indexer.TryMergeIdx("/dev/sda1"));
    log.mergeAnswer = true;
    EXPECT_TRUE(indexer.TryMergeIdx("/dev/sdb"));
    EXPECT_TRUE(indexer.FinishMergeIdx("/dev/sdb"));
    EXPECT_EQ(log.calls, (QStringList{"try:/dev/sda1", "try:/dev/sdb", "finish:/dev/sdb"}));
}
