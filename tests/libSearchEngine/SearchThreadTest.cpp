// The callback contract of a volume search on a real index: one count before any
// row (full text) or after every row (regular expression), hits in batches of
// 151, one end; cancel and replace of a running search stop it without another
// report; stopped threads are cleaned up.
#include "search/SearchThread.h"

#include <gtest/gtest.h>

#include "SearchFixture.h"
#include "TestEnvironment.h"
#include "search/SearchPrivate.h"

namespace {

using sxtest::RecordingSearchCallBack;
using sxtest::SearchIndexTest;

// Exactly two batches of 151, so a search for "common" ends on a batch boundary and would show an
// empty third batch if one were reported.
constexpr int kDocs = 302;

class SearchThreadTest : public SearchIndexTest {
protected:
    // kDocs documents holding "common"; the first 150, 151 and 152 also hold
    // "under", "few" and "some".
    void BuildCorpus() {
        QList<QPair<QString, QString>> docs;
        // The number is padded to three digits, giving f000.txt to f301.txt; the regular
        // expression cases rely on this.
        for (int i = 0; i < kDocs; ++i) {
            QString text = "common";
            // The three limits sit one below, at and one above the batch size. Document 150 holds
            // "few" and "some" but not "under"; document 151 holds only "some".
            text += i < 150 ? " under" : "";
            text += i < 151 ? " few" : "";
            text += i < 152 ? " some" : "";
            docs.append({QString("f%1.txt").arg(i, 3, 10, QChar('0')), text});
        }
        BuildIndex(docs);
    }

    // Blocks until the search has ended, so the events returned are complete. If the wait fails,
    // the test is marked failed but goes on with the events recorded so far. Type 0 is the full
    // text search, type 4 the regular expression scan.
    QStringList Run(RecordingSearchCallBack& callback, const QString& pattern, int type,
                    bool invert = false) {
        Search().Search(pattern, "*", "*", "*", type, invert, &callback);
        EXPECT_TRUE(callback.WaitFinished()) << pattern.toStdString();
        return callback.Events();
    }
};

TEST_F(SearchThreadTest, FullTextReportsTheCountFirstThenBatchesOf151ThenTheEnd) {
    BuildCorpus();
    struct Case {
        const char* pattern;
        QStringList events;
    };
    const Case kCases[] = {
        {"nothing", {"count 0", "end"}},
        {"under", {"count 150", "rows 150", "end"}},
        {"few", {"count 151", "rows 151", "end"}},
        {"some", {"count 152", "rows 151", "rows 1", "end"}},
        {"common", {"count 302", "rows 151", "rows 151", "end"}},
    };
    for (const Case& c : kCases) {
        RecordingSearchCallBack callback;
        EXPECT_EQ(Run(callback, c.pattern, 0), c.events) << c.pattern;
    }
    RecordingSearchCallBack inverted;
    EXPECT_EQ(Run(inverted, "few", 0, true), (QStringList{"count 151", "rows 151", "end"}));
}

TEST_F(SearchThreadTest, RegexScanReportsEveryHitThenTheCountThenTheEnd) {
    BuildCorpus();
    struct Case {
        const char* pattern;
        bool invert;
        int hits;
    };
    // A stored text begins with the file's base name on its own line, so the second pattern hits
    // f000 to f099, 100 documents. Matching respects case, and a pattern that does not compile
    // matches nothing, which inverted means every document.
    const Case kCases[] = {
        {"some", false, 152},    {"^f0\\d\\d\\ncommon", false, 100},
        {"common", true, 0},     {"Common", false, 0},
        {"[unclosed", false, 0}, {"[unclosed", true, kDocs},
    };
    for (const Case& c : kCases) {
        RecordingSearchCallBack callback;
        const QStringList events = Run(callback, c.pattern, 4, c.invert);
        ASSERT_GE(events.size(), 2) << c.pattern;
        // Only the last two events are fixed here. How the scan splits its hits into batches is
        // left open, so the batch sizes are summed below instead.
        EXPECT_EQ(events.mid(events.size() - 2),
                  (QStringList{QString("count %1").arg(c.hits), "end"}))
            << c.pattern;
        EXPECT_EQ(callback.Ids().size(), c.hits) << c.pattern;
        int total = 0;
        for (int batch : callback.Batches()) {
            // A scan without hits must report no batch at all, not an empty one.
            EXPECT_GT(batch, 0);
            total += batch;
        }
        EXPECT_EQ(total, c.hits) << c.pattern;
    }
}

TEST_F(SearchThreadTest, CancelStopsARunningSearchWithoutAnotherReport) {
    BuildCorpus();
    RecordingSearchCallBack callback;
    // Must come before the search starts, or the first batch could pass before the hold is in
    // place.
    callback.HoldNextBatch();
    Search().Search("common", "*", "*", "*", 0, false, &callback);
    // Once this succeeds the search thread is stuck inside its first batch, with the count already
    // reported; cancelling earlier would make the recorded events depend on timing.
    ASSERT_TRUE(callback.m_entered.tryAcquire(1, 20000));
    Search().Cancel(99);  // not registered: changes nothing
    // Cancelled while the thread is still held. Releasing first would let the second batch of 151
    // slip out.
    Search().Cancel(callback.GetSearchId());
    callback.m_release.release();
    // The stopped thread ends and the trash lets it go.
    ASSERT_TRUE(sxtest::WaitUntil([this] { return Search().Private()->AllSearchesFinished(); }));
    EXPECT_EQ(Search().Private()->TrashSize(), 0);
    EXPECT_EQ(callback.Events(), (QStringList{"count 302", "rows 151"}));
}

TEST_F(SearchThreadTest, ASecondSearchWithTheSameIdReplacesTheFirst) {
    BuildCorpus();
    RecordingSearchCallBack first(7);
    first.HoldNextBatch();
    Search().Search("common", "*", "*", "*", 0, false, &first);
    ASSERT_TRUE(first.m_entered.tryAcquire(1, 20000));
    RecordingSearchCallBack second(7);
    RecordingSearchCallBack other(8);
    Search().Search("some", "*", "*", "*", 0, false, &second);
    Search().Search("under", "*", "*", "*", 0, false, &other);
    // Only the replaced search is in the trash, since id 8 displaces nothing. This has to be
    // checked before the release, while the first thread cannot end.
    EXPECT_EQ(Search().Private()->TrashSize(), 1);
    first.m_release.release();
    ASSERT_TRUE(second.WaitFinished());
    ASSERT_TRUE(other.WaitFinished());
    EXPECT_EQ(second.Events(), (QStringList{"count 152", "rows 151", "rows 1", "end"}));
    EXPECT_EQ(other.Events(), (QStringList{"count 150", "rows 150", "end"}));
    // The first search may still be winding down after the other two end, so its events are read
    // only once no thread is left to add to them.
    ASSERT_TRUE(sxtest::WaitUntil([this] { return Search().Private()->AllSearchesFinished(); }));
    EXPECT_EQ(first.Events(), (QStringList{"count 302", "rows 151"}));
}

TEST_F(SearchThreadTest, CancelAllAndCloseStopEverySearchAndCleanUp) {
    BuildCorpus();
    RecordingSearchCallBack a(1);
    RecordingSearchCallBack b(2);
    a.HoldNextBatch();
    b.HoldNextBatch();
    Search().Search("common", "*", "*", "*", 0, false, &a);
    // A scan beside the full text search, so both kinds are stopped while running.
    Search().Search("common", "*", "*", "*", 4, false, &b);
    ASSERT_TRUE(a.m_entered.tryAcquire(1, 20000));
    ASSERT_TRUE(b.m_entered.tryAcquire(1, 20000));
    Search().CancelAll();
    EXPECT_EQ(Search().Private()->TrashSize(), 2);  // still running: kept
    a.m_release.release();
    b.m_release.release();
    // Each round calls CancelAll again, though nothing is left to cancel, until the trash has let
    // go of both ended threads.
    ASSERT_TRUE(sxtest::WaitUntil([this] {
        Search().CancelAll();
        return Search().Private()->TrashSize() == 0;
    }));
    EXPECT_EQ(a.Finished() + b.Finished(), 0);
    // A scan counts after its last row, so a count here would mean it ran to the end. The full
    // text search reported its count before it was held and is not checked for one.
    EXPECT_FALSE(b.Events().join(",").contains("count"));
    Search().Close();
    RecordingSearchCallBack closed;
    Search().Search("common", "*", "*", "*", 0, false, &closed);
    // Read without waiting: a closed volume has to answer inside the Search call itself.
    EXPECT_EQ(closed.Events(), (QStringList{"count 0", "end"}));
}

TEST_F(SearchThreadTest, DroppingTheVolumeLetsItsStoppedSearchesEndFirst) {
    BuildCorpus();
    RecordingSearchCallBack callback;
    callback.HoldNextBatch();
    // A scan is used because its missing count shows that it was stopped early.
    Search().Search("common", "*", "*", "*", 4, false, &callback);
    ASSERT_TRUE(callback.m_entered.tryAcquire(1, 20000));
    Search().Cancel(callback.GetSearchId());
    callback.m_release.release();
    m_search.reset();  // may still be running: destroyed only once it has ended
    // No wait is needed, because the reset returns only after the thread has ended; the callback,
    // a local of this test, outlives it.
    EXPECT_EQ(callback.Finished(), 0);
    EXPECT_FALSE(callback.Events().join(",").contains("count"));
}

}  // namespace
