// The counting of the window's search and its status texts, with a clock the test
// moves: the texts of a two-index search, real elapsed seconds, the comparison
// with the announced searches, the end of every search with status 0, and the
// reports of a replaced or cancelled search, which change nothing.
#include <gtest/gtest.h>

#include "FrontDoubles.h"
#include "front/SearchCounter.h"

namespace {

// Plays the reports of index searches into a CSearchCounter by hand and compares what reaches the
// recording m_ui. Each test takes a search number from Begin, gives Announce the number of index
// searches, and passes that number along with the reports: AddRows, AddRowCount, FinishOne or
// Fail. Another Begin, or Drop, makes the earlier number stale. Time stands still unless a test
// moves m_nowMs.
class SearchCounterTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_counter.SetTargets(&m_ui, nullptr);
        // The lambda reads the field at each call, so a later change of m_nowMs is seen without
        // setting the clock again.
        m_counter.SetClock([this] { return m_nowMs; });
    }

    UiText Text(qint32 id, const QStringList& args = {}) { return UiText{id, args}; }

    // Milliseconds. Only differences matter: the start value appears in no expected text.
    qint64 m_nowMs = 100000;
    sxtest::RecordingUi m_ui;
    CSearchCounter m_counter;
};

TEST_F(SearchCounterTest, TwoIndexesReportRowsThenTheEndShowsTheTotal) {
    const quint64 search = m_counter.Begin();
    m_counter.Announce(search, 2);
    m_nowMs += 1500;
    m_counter.AddRowCount(search, 6000);
    m_nowMs += 1000;
    m_counter.AddRowCount(search, 5000);
    // AddRowCount does not end an index search. Both counts are in by now, yet this is the first
    // of the two ends needed.
    m_counter.FinishOne(search);
    EXPECT_TRUE(m_ui.Statuses().isEmpty()) << "one index search still runs";
    m_nowMs += 500;
    m_counter.FinishOne(search);

    // The first count covers one of two searches, so 6000 is "so far". The second completes the
    // total, 6000 + 5000 = 11000 after 1500 + 1000 ms, hence "2.5". The last end comes 500 ms
    // later and shows "3".
    const QList<UiText> expected = {
        Text(kTextSearching),
        Text(kTextRowsSoFar, {"6000"}),
        Text(kTextManyRows, {"11000", "2.5"}),
        Text(kTextSearchDone, {"11000", "3"}),
    };
    EXPECT_EQ(m_ui.Texts(), expected);
    EXPECT_EQ(m_ui.Statuses(), QList<quint32>{0});
    EXPECT_EQ(m_counter.SearchTime(), 3000);
}

TEST_F(SearchCounterTest, TheDurationIsTheRealElapsedTime) {
    struct Case {
        qint64 elapsedMs;
        const char* seconds;
    };
    const Case kCases[] = {{6000, "6"}, {4000, "4"}, {4001, "4.001"}, {250, "0.25"}};
    for (const Case& c : kCases) {
        // The search of the previous pass is never finished; this Begin replaces it and must
        // restart both time and total. Otherwise the second case would show 10 seconds and 20000
        // rows.
        const quint64 search = m_counter.Begin();
        m_counter.Announce(search, 1);
        m_nowMs += c.elapsedMs;
        // 10000 rows still give kTextRows, while 11000 gave kTextManyRows in the test above.
        m_counter.AddRowCount(search, 10000);
        EXPECT_EQ(m_ui.LastText(), Text(kTextRows, {"10000", c.seconds})) << c.elapsedMs;
        EXPECT_EQ(m_counter.SearchTime(), c.elapsedMs);
    }
}

TEST_F(SearchCounterTest, FinalCountTextsWaitForEveryAnnouncedSearchOnly) {
    // A library over one volume announces one search, however many are loaded.
    const quint64 library = m_counter.Begin();
    m_counter.Announce(library, 1);
    m_counter.AddRowCount(library, 7);
    EXPECT_EQ(m_ui.LastText().id, kTextRows);

    const quint64 three = m_counter.Begin();
    m_counter.Announce(three, 3);
    // A count of 0 is one of the three expected reports, but shows nothing.
    m_counter.AddRowCount(three, 0);
    EXPECT_EQ(m_ui.LastText().id, kTextSearching) << "no row yet: no text";
    m_counter.AddRowCount(three, 4);
    EXPECT_EQ(m_ui.LastText(), Text(kTextRowsSoFar, {"4"}));
    m_counter.FinishOne(three);
    // Two of three searches have ended, so neither a final text nor a status is due.
    m_counter.FinishOne(three);
    EXPECT_EQ(m_ui.LastText(), Text(kTextRowsSoFar, {"4"})) << "1112 only while no row came";
}

TEST_F(SearchCounterTest, EverySearchEndsWithStatusZero) {
    const quint64 none = m_counter.Begin();
    m_counter.Announce(none, 0);  // no drive index loaded
    // The clock has not moved since Begin, and a duration of zero is shown as 0.001.
    EXPECT_EQ(m_ui.LastText(), Text(kTextSearchDone, {"0", "0.001"}));
    EXPECT_EQ(m_ui.Statuses(), QList<quint32>{0});

    m_ui.Clear();
    const quint64 failed = m_counter.Begin();
    // Fail needs no Announce before it: it ends the search by itself, with its own text and the
    // status.
    m_counter.Fail(failed, Text(kTextIndexLoadFailed, {"/dev/sdz1"}));
    EXPECT_EQ(m_ui.LastText(), Text(kTextIndexLoadFailed, {"/dev/sdz1"}));
    EXPECT_EQ(m_ui.Statuses(), QList<quint32>{0});
    m_counter.FinishOne(failed);
    EXPECT_EQ(m_ui.Statuses(), QList<quint32>{0}) << "an ended search ends once";
}

TEST_F(SearchCounterTest, ReportsOfAReplacedSearchChangeNothing) {
    const quint64 old = m_counter.Begin();
    m_counter.Announce(old, 1);
    const quint64 current = m_counter.Begin();
    m_counter.Announce(current, 1);
    m_ui.Clear();

    m_counter.AddRows(old, {CSearchHit{11, 1.0, 0}});
    m_counter.AddRowCount(old, 1);
    m_counter.FinishOne(old);
    m_counter.Fail(old, Text(kTextIndexLoadFailed, {"x"}));
    EXPECT_TRUE(m_ui.Texts().isEmpty());
    EXPECT_TRUE(m_ui.Statuses().isEmpty());
    EXPECT_TRUE(m_ui.Ids().isEmpty());

    m_counter.AddRows(current, {CSearchHit{22, 1.0, 0}});
    m_counter.AddRowCount(current, 1);
    m_counter.FinishOne(current);
    EXPECT_EQ(m_ui.Ids(), QSet<qint64>{22});
    // A stale count added to the new search would make this "2".
    EXPECT_EQ(m_ui.LastText().args.first(), "1");
    EXPECT_EQ(m_ui.Statuses(), QList<quint32>{0});
}

// A cancelled search ends at once, without text or status, and its late reports
// reach no window (the window empties its list right after cancelling).
TEST_F(SearchCounterTest, ACancelledSearchIsDroppedAtOnce) {
    const quint64 search = m_counter.Begin();
    m_counter.Announce(search, 1);
    m_counter.AddRowCount(search, 3);
    EXPECT_TRUE(m_counter.IsRunning());
    m_ui.Clear();

    m_counter.Drop();
    EXPECT_FALSE(m_counter.IsRunning());
    EXPECT_EQ(m_counter.RowCount(), 0);
    m_counter.AddRows(search, {CSearchHit{11, 1.0, 0}});
    m_counter.AddRowCount(search, 1);
    m_counter.FinishOne(search);
    EXPECT_TRUE(m_ui.Texts().isEmpty());
    EXPECT_TRUE(m_ui.Statuses().isEmpty());
    EXPECT_TRUE(m_ui.Ids().isEmpty());

    const quint64 next = m_counter.Begin();
    EXPECT_TRUE(m_counter.IsRunning());
    // Dropping must not block the counter: the next search runs and ends as usual, even with no
    // row count reported.
    m_counter.Announce(next, 1);
    m_counter.FinishOne(next);
    EXPECT_FALSE(m_counter.IsRunning());
    EXPECT_EQ(m_ui.Statuses(), QList<quint32>{0});
}

}  // namespace
