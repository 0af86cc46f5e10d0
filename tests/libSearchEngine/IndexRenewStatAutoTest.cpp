// The renew marker on a real status block: nested and overlapping markers of one
// process count together, every opening writes "renewing", and only the last one
// to end raises the generation and writes "no renew running".
#include <future>
#include <thread>

#include "ChildProcess.h"
#include "StatBlockFixture.h"
#include "store/IndexRenewStatAuto.h"

namespace {

IndexStatBlock Read() {
    CIndexStat stat;
    EXPECT_TRUE(stat.IsMapped());
    return *stat.Block();
}

}  // namespace

using IndexRenewStatAutoTest = StatBlockTest;

TEST_F(IndexRenewStatAutoTest, NestedMarkersRaiseTheGenerationOnceAtTheEnd) {
    CIndexStat().Block()->nRenewCount = 5;
    {
        CIndexRenewStatAuto outer;
        EXPECT_EQ(Read().nRenewState, IndexStatWorking);
        // Someone else wrote "done" meanwhile: the inner marker writes "renewing" again.
        CIndexStat().Block()->nRenewState = IndexStatDone;
        {
            CIndexRenewStatAuto inner;
            EXPECT_EQ(Read().nRenewState, IndexStatWorking);
        }
        EXPECT_EQ(Read().nRenewState, IndexStatWorking);
        EXPECT_EQ(Read().nRenewCount, 5);
    }
    EXPECT_EQ(Read().nRenewState, IndexStatDone);
    EXPECT_EQ(Read().nRenewCount, 6);

    // The next renew is a new generation of its own.
    { CIndexRenewStatAuto again; }
    EXPECT_EQ(Read().nRenewCount, 7);
}

TEST_F(IndexRenewStatAutoTest, MarkersOnOtherThreadsCountTogether) {
    SX_RUN_IN_OWN_PROCESS();
    std::promise<void> opened;
    std::promise<void> release;
    std::thread worker([&] {
        CIndexRenewStatAuto renew;
        opened.set_value();
        release.get_future().wait();
    });
    opened.get_future().wait();
    { CIndexRenewStatAuto mine; }
    // The worker's renew is still open: no new generation yet.
    EXPECT_EQ(Read().nRenewCount, 0);
    EXPECT_EQ(Read().nRenewState, IndexStatWorking);
    release.set_value();
    worker.join();
    EXPECT_EQ(Read().nRenewCount, 1);
    EXPECT_EQ(Read().nRenewState, IndexStatDone);
}
