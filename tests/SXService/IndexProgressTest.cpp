// The progress tally: per cent, detail map, bytes left, log lines, pass reset.
#include <gtest/gtest.h>

#include <QStringList>

#include "core/AppPath.h"
#include "indexer/AutoProgressDo.h"
#include "indexer/IndexProgress.h"

namespace {

// Drives the single shared progress tally through its announce and done calls, then reads the same
// state back as a percentage, a detail map, remaining bytes and captured log lines. Amounts
// reported by parse kind also feed the file counts of the parse stage, so one report can show up
// in both places. Since the tests share one instance, totals left behind by one would distort the
// next, and the fixture releases the tally after each test.
class IndexProgressTest : public ::testing::Test {
protected:
    void TearDown() override { CIndexProgress::Instance()->Release(); }
    // Asks for the instance on each call instead of keeping a reference, because the tests release
    // it midway.
    CIndexProgress& P() { return *CIndexProgress::Instance(); }

    // The messages LogProgress writes to standard output, in order.
    QStringList LoggedLines() {
        ::testing::internal::CaptureStdout();
        P().LogProgress(false);
        const QString out = QString::fromStdString(::testing::internal::GetCapturedStdout());
        QStringList messages;
        for (const QString& line : out.split('\n', Qt::SkipEmptyParts)) {
            // Cuts the log prefix at the first "]" followed by a tab; tabs further on belong to
            // the message and stay in it.
            messages << line.mid(line.indexOf("]\t") + 2);
        }
        return messages;
    }
};

TEST_F(IndexProgressTest, PercentFollowsWeightsAndScanCompletion) {
    struct Step {
        int stage;
        qint64 total;
        qint64 done;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        int percent;
    };
    const Case kCases[] = {
        {"nothing announced", {}, 0},
        {"worked example", {{ScanFile, 200, 100}, {ParseFile, 10, 5}}, 36},
        {"parse without scan progress shows 1", {{ParseFile, 10, 5}}, 1},
        {"weight-0 stages never count", {{ScanNetworkFile, 10, 5}, {TextIndex, 100, 100}}, 0},
        {"started stage shows 1", {{SyncIndex, 100, 0}}, 1},
        {"all done", {{SyncIndex, 3, 3}, {ScanFile, 4, 4}, {ParseFile, 5, 5}}, 100},
        {"done beyond total is capped", {{ScanFile, 4, 9}}, 50},
    };
    for (const Case& c : kCases) {
        // Each case must start from an empty tally, or the totals of the previous case would add
        // to its own.
        CIndexProgress::Instance()->Release();
        for (const Step& s : c.steps) {
            P().AddTotal(s.stage, s.total);
            P().AddDone(s.stage, s.done);
        }
        EXPECT_EQ(P().GetPercent(), c.percent) << c.name;
    }
}

TEST_F(IndexProgressTest, IgnoresOutOfRangeAndNegativeAnnouncements) {
    P().AddTotal(5, 10);
    P().AddTotal(-1, 10);
    P().AddTotal(ScanFile, -3);
    P().AddParseTotal(7, 100, 1);
    P().AddParseTotal(Doc, -1, 1);
    // Announced weighted work shows at least 1 per cent, so 0 means that the rejected calls left
    // no trace, not even the file count that came with the negative byte size.
    EXPECT_EQ(P().GetPercent(), 0);
    EXPECT_TRUE(P().GetProgressDetail().isEmpty());
}

TEST_F(IndexProgressTest, FinishAnswers100UntilNextAnnouncementRestartsThePass) {
    P().AddTotal(ScanFile, 10);
    P().AddDone(ScanFile, 2);
    P().AddParseTotal(Doc, 1000, 4);
    P().Finish();
    EXPECT_TRUE(P().IsFinished());
    EXPECT_EQ(P().GetPercent(), 100);
    EXPECT_TRUE(P().GetProgressDetail().isEmpty());
    EXPECT_EQ(P().GetDataSizeRemain(), 0);
    EXPECT_EQ(LoggedLines(), QStringList{"Index progress: 100%."});

    // The first announcement after Finish discards the old pass: the count is 5 and not 15, the 2
    // done are gone, and the unfinished parse kind no longer appears.
    P().AddTotal(ScanFile, 5);
    EXPECT_FALSE(P().IsFinished());
    const QVariantMap detail = P().GetProgressDetail();
    ASSERT_EQ(detail.keys(), QStringList{"1"});
    EXPECT_EQ(detail["1"].toMap()["nCount"].toLongLong(), 5);
    EXPECT_EQ(detail["1"].toMap()["nFinish"].toLongLong(), 0);
    EXPECT_EQ(P().GetPercent(), 1);
}

TEST_F(IndexProgressTest, DoneReportsOfMinusOneCompleteStageAndKind) {
    P().AddTotal(SyncIndex, 7);
    // A done amount of -1 stands for all that was announced, so the caller need not know the
    // total.
    P().AddDone(SyncIndex, -1);
    EXPECT_FALSE(P().GetProgressDetail().contains("0"));

    P().AddParseTotal(Archive, 500, 3);
    // Here -1 applies to the bytes only; the finished files are still passed as a number.
    P().AddParseDone(Archive, -1, 3);
    EXPECT_EQ(P().GetDataSizeRemain(), 0);
    EXPECT_FALSE(P().GetProgressDetail().contains("3"));
    // The three files reached the parse stage as done.
    P().AddTotal(ScanFile, 1);
    P().AddDone(ScanFile, 1);
    EXPECT_EQ(P().GetPercent(), 6 + 50 + 44);
}

TEST_F(IndexProgressTest, DetailListsOnlyUnfinishedStagesAndKindsByBytes) {
    P().AddTotal(ScanFile, 200);
    P().AddDone(ScanFile, 199);
    P().AddTotal(SyncIndex, 200);
    P().AddDone(SyncIndex, 200);
    P().AddParseTotal(Doc, 1000, 2);
    P().AddParseDone(Doc, 250, 1);
    // Its three files still count towards the parse stage; only the detail by kind leaves it out.
    P().AddParseTotal(Image, 0, 3);  // files without bytes: never listed
    P().AddParseTotal(Archive, 400, 1);
    P().AddParseDone(Archive, 400, 1);  // complete

    const QVariantMap detail = P().GetProgressDetail();
    // The extra parentheses keep the commas of the braced list from splitting the macro's
    // arguments.
    EXPECT_EQ(detail.keys(), (QStringList{"1", "3"}));
    const QVariantMap scan = detail["1"].toMap();
    EXPECT_EQ(scan.keys(), (QStringList{"nCount", "nFinish", "nSecond"}));
    EXPECT_EQ(scan["nFinish"].toLongLong(), 199);
    const QVariantMap kinds = detail["3"].toMap();
    ASSERT_EQ(kinds.keys(), QStringList{"0"});
    const QVariantMap doc = kinds["0"].toMap();
    EXPECT_EQ(doc["nCountFile"].toInt(), 2);
    EXPECT_EQ(doc["nFinishFile"].toInt(), 1);
    EXPECT_EQ(doc["nCountSize"].toLongLong(), 1000);
    EXPECT_EQ(doc["nFinishSize"].toLongLong(), 250);
    EXPECT_TRUE(doc.contains("nSecond"));
}

// Bytes left are the sum over every parse kind, not the kind that reported last.
TEST_F(IndexProgressTest, DataSizeRemainSumsEveryParseKind) {
    P().AddParseTotal(Doc, 1000, 2);
    P().AddParseTotal(Archive, 300, 1);
    P().AddParseDone(Doc, 400, 1);
    EXPECT_EQ(P().GetDataSizeRemain(), 600 + 300);
    // Bytes may be reported before their file is finished, hence the file count of 0.
    P().AddParseDone(Archive, 100, 0);
    EXPECT_EQ(P().GetDataSizeRemain(), 600 + 200);
    P().AddParseDone(Doc, 600, 1);
    EXPECT_EQ(P().GetDataSizeRemain(), 200);
}

TEST_F(IndexProgressTest, LogLinesShowUnfinishedStagesWithKindsFirst) {
    EXPECT_EQ(LoggedLines(), QStringList{"Index progress:\t0%."});

    P().AddTotal(ScanFile, 200);
    P().AddDone(ScanFile, 100);
    P().AddTotal(SyncIndex, 4);
    P().AddDone(SyncIndex, 4);
    P().AddParseTotal(Doc, 2048, 4);
    P().AddParseDone(Doc, 1024, 1);
    P().AddParseTotal(Image, 0, 2);
    P().AddTotal(TextIndex, 4096);
    P().AddDone(TextIndex, 1024);
    // Per cent values are cut to whole numbers and follow files for the parse lines: doc has 1 of
    // 4 files done, so 25% although half its bytes are done. Parse file adds up the kinds, 1 of 4
    // + 2, giving 16%. An unfinished line shows at least 1%, as image does, and unlike the detail
    // map the log lists a kind without bytes. The completed SyncIndex stage has no line.
    const QStringList expected = {
        "Index progress:\t%1%.",
        "Scan file :\t50%, 100/200.",
        "Parse doc :\t25%, " + formatByteSize(1024) + "/" + formatByteSize(2048) + ", 1/4.",
        "Parse image :\t1%, " + formatByteSize(0) + "/" + formatByteSize(0) + ", 0/2.",
        "Parse file :\t16%, 1/6.",
        "Text index :\t25%, " + formatByteSize(1024) + "/" + formatByteSize(4096) + ".",
    };
    QStringList lines = LoggedLines();
    ASSERT_EQ(lines.size(), expected.size()) << lines.join('\n').toStdString();
    EXPECT_EQ(lines[0], expected[0].arg(P().GetPercent()));
    // Starts at 1 because the first entry holds a placeholder and was compared above.
    for (int i = 1; i < expected.size(); ++i) EXPECT_EQ(lines[i], expected[i]);
}

TEST_F(IndexProgressTest, ProgressGuardAnnouncesAndReportsItsCount) {
    {
        // The guard announces its 4 on construction and reports them done on destruction, so the
        // inner block is what ends the work before the next check.
        CAutoProgressDo guard(ScanFile, 4, false);
        EXPECT_EQ(P().GetProgressDetail()["1"].toMap()["nCount"].toLongLong(), 4);
        EXPECT_EQ(P().GetProgressDetail()["1"].toMap()["nFinish"].toLongLong(), 0);
    }
    EXPECT_FALSE(P().GetProgressDetail().contains("1"));

    P().AddTotal(SyncIndex, 10);
    {
        // With true the guard skips the announcement: the total stays 10 instead of growing to 13,
        // and only the 3 done are added at the end of the block.
        CAutoProgressDo guard(SyncIndex, 3, true);  // announced already
        EXPECT_EQ(P().GetProgressDetail()["0"].toMap()["nCount"].toLongLong(), 10);
    }
    EXPECT_EQ(P().GetProgressDetail()["0"].toMap()["nFinish"].toLongLong(), 3);
}

}  // namespace
