// The regular-expression scan on several readers: every hit exactly once, the
// batches (at most 128 hits each) in ascending file-id order as one reader would
// give them, the count after the last batch, with and without filters and with
// inverse matching.
#include <gtest/gtest.h>

#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <algorithm>

#include "SearchFixture.h"
#include "TestEnvironment.h"

namespace {

using sxtest::SearchIndexTest;

// Enough for several batches: every third document is tagged, which makes 400 hits and so at least
// four batches of 128 or fewer. The names have room for four digits.
constexpr int kDocs = 1200;

// Keeps every reported id in report order.
class OrderedCallBack : public ISearchCallBack {
public:
    qint64 GetSearchId() override { return 1; }
    void OnResultRows(const QList<CSearchHit>& rows) override {
        // Reports may come from a search thread while the test thread polls in WaitFinished, so
        // both sides take the mutex.
        QMutexLocker locker(&m_mutex);
        m_batchSizes << rows.size();
        for (const CSearchHit& hit : rows) {
            m_ids << hit.fileId;
        }
        m_events << "rows";
    }
    void OnRowCount(int count) override {
        QMutexLocker locker(&m_mutex);
        m_count = count;
        m_events << "count";
    }
    void OnIndexSearchesStarted(int) override {}
    void OnIndexSearchFinished() override {
        QMutexLocker locker(&m_mutex);
        m_events << "end";
    }
    void OnIndexStatus(const QString&, int) override {}
    void OnSearchDone(int) override {}

    // Waits for the "end" event, not for the count. The tests read the members without the lock
    // afterwards, which relies on nothing being reported after the end.
    bool WaitFinished() {
        return sxtest::WaitUntil([this] {
            QMutexLocker locker(&m_mutex);
            return m_events.contains("end");
        });
    }

    QMutex m_mutex;
    QList<qint64> m_ids;
    QList<int> m_batchSizes;
    QStringList m_events;
    // Starts at -1 so that a count that was never reported differs from a reported zero.
    int m_count = -1;
};

class RegexScanTest : public SearchIndexTest {
protected:
    // Every third document holds "tag"; every fifth is a Markdown file.
    void BuildCorpus() {
        QList<QPair<QString, QString>> docs;
        for (int i = 0; i < kDocs; ++i) {
            const QString name =
                QString("d%1.%2").arg(i, 4, 10, QChar('0')).arg(i % 5 ? "txt" : "md");
            // Document 3 is "d0003.txt" with "text 3 tag", document 5 is "d0005.md" with "text 5".
            // The tag stands last, so "tag$" can match.
            docs.append({name, QString("text %1%2").arg(i).arg(i % 3 ? "" : " tag")});
        }
        BuildIndex(docs);
    }

    // The expected ids in ascending order.
    QList<qint64> Expected(bool tagged, bool invert, bool markdownOnly) const {
        QList<qint64> ids;
        for (auto it = m_names.begin(); it != m_names.end(); ++it) {
            // The document's number is read back from its name ("d0005.md" gives 5), so the
            // expectation does not depend on how ids were assigned.
            const int i = it.value().mid(1, 4).toInt();
            const bool hit = (i % 3 == 0) == tagged;
            // Inverting flips the tag condition only; the extension filter still applies, so an
            // inverted Markdown search never expects a .txt file.
            if (hit != invert && (!markdownOnly || i % 5 == 0)) {
                ids << it.key();
            }
        }
        std::sort(ids.begin(), ids.end());
        return ids;
    }
};

TEST_F(RegexScanTest, HitsComeOnceInAscendingIdOrderThenTheCountThenTheEnd) {
    BuildCorpus();
    struct Case {
        const char* pattern;
        const char* exts;
        bool invert;
        QList<qint64> expected;
    };
    // The third pattern spans the name without its extension, a line break and the text, and
    // matches all 1,200 documents. Its expectation joins two sorted lists, which is why the loop
    // sorts again.
    const Case kCases[] = {
        {"tag$", "*", false, Expected(true, false, false)},
        {"tag$", "*", true, Expected(true, true, false)},
        {"^d\\d{4}\\ntext", "*", false, Expected(true, false, false) + Expected(true, true, false)},
        {"tag", "md", false, Expected(true, false, true)},
        {"tag", "md", true, Expected(true, true, true)},
    };
    for (const Case& c : kCases) {
        OrderedCallBack callback;
        Search().Search(c.pattern, "*", "*", c.exts, 4, c.invert, &callback);
        ASSERT_TRUE(callback.WaitFinished()) << c.pattern;
        QList<qint64> expected = c.expected;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(callback.m_ids, expected) << c.pattern << " " << c.exts << " " << c.invert;
        EXPECT_EQ(callback.m_count, expected.size()) << c.pattern;
        ASSERT_GE(callback.m_events.size(), 2);
        EXPECT_EQ(callback.m_events.mid(callback.m_events.size() - 2),
                  (QStringList{"count", "end"}));
        for (int size : callback.m_batchSizes) {
            EXPECT_GT(size, 0);
            EXPECT_LE(size, 128);
        }
    }
}

TEST_F(RegexScanTest, AnEmptyVolumeReportsCountZeroAndTheEnd) {
    // Inverse matching is the harder case here: with no documents there is nothing to invert, so
    // no rows event may come, not even an empty batch.
    BuildIndex({});
    OrderedCallBack callback;
    Search().Search("anything", "*", "*", "*", 4, true, &callback);
    ASSERT_TRUE(callback.WaitFinished());
    EXPECT_EQ(callback.m_events, (QStringList{"count", "end"}));
    EXPECT_EQ(callback.m_count, 0);
}

}  // namespace
