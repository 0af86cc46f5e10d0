// Pool sizes and the large-document threshold by core count.
#include <gtest/gtest.h>

#include "indexer/IndexerSizing.h"

TEST(IndexerSizingTest, FollowsTheCoreCountTable) {
    struct Case {
        int cores, archivePool, ompTeam, smallPool;
        // Needs 64 bits: the 4-core value, 1099511627776, is 2 to the power 40.
        qint64 threshold;
    };
    // Neighbouring counts pin where a value steps: from 16 to 17 cores the threshold goes from
    // 65536 to 262144 while the other columns stay.
    const Case kCases[] = {
        {4, 2, 1, 1, 1099511627776LL}, {6, 2, 1, 1, 65536},    {7, 2, 2, 1, 65536},
        {10, 2, 3, 1, 65536},          {12, 2, 3, 2, 65536},   {16, 2, 4, 2, 65536},
        {17, 2, 4, 2, 262144},         {20, 3, 4, 2, 262144},  {27, 4, 4, 2, 262144},
        {32, 4, 4, 2, 1048576},        {64, 4, 4, 2, 2097152}, {127, 4, 4, 2, 2097152},
        {128, 4, 4, 2, 4194304},
    };
    for (const Case& c : kCases) {
        const IndexerSizing s = ComputeIndexerSizing(c.cores);
        // EXPECT lets later rows run after a mismatch; the streamed core count names the failing
        // row.
        EXPECT_EQ(s.archivePool, c.archivePool) << c.cores;
        EXPECT_EQ(s.ompTeam, c.ompTeam) << c.cores;
        EXPECT_EQ(s.smallPool, c.smallPool) << c.cores;
        EXPECT_EQ(s.parallelThreshold, c.threshold) << c.cores;
    }
}
