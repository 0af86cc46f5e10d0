// Pages cut from the volume's kept hit lists against the page statement itself,
// over a real index written by the index writer: for word, phrase, and, or and not
// queries the count equals the rows paged through, and every page (each order,
// small pages and the 300-row first page) holds the statement's rows, fields and
// order, ties included; a commit made between a count and its pages (no Flush) is
// seen by the pages; the cut itself sorts as SQLite does (a NULL score last, ties
// by file id, a negative limit or offset).
#include <gtest/gtest.h>

#include <QVariantList>

#include "QtPrinters.h"
#include "SearchFixture.h"
#include "search/Search.h"
#include "search/SearchV3HitList.h"
#include "search/SearchV3Statements.h"
#include "store/IdxSQLite3DB.h"
#include "store/Index.h"
#include "store/IndexFormat.h"

namespace {

constexpr qint64 kAllTime = 2147483647;

const char* const kWords[] = {"apple", "banana", "cherry", "pie", "kiwi", "melon"};

// Document n: a few of the words, some repeated, with filler of varying length,
// and modification times that repeat (ties in the time orders). Every fifth text
// is the one before it again (ties in the score).
QString TextOf(int n) {
    if (n % 5 == 4) {
        return TextOf(n - 1);
    }
    QStringList words;
    for (int w = 0; w < 6; ++w) {
        const int times = (n * (w + 3) + w) % 4;
        for (int t = 0; t < times; ++t) {
            words << kWords[w];
        }
    }
    if (n % 3 == 0) {
        words << "apple"
              << "pie";
    }
    for (int f = 0; f < n % 7; ++f) {
        words << QStringLiteral("filler%1").arg(f);
    }
    return words.join(' ');
}

class SearchV3HitCacheTest : public sxtest::SearchIndexTest {
protected:
    void SetUp() override {
        SearchIndexTest::SetUp();
        CIndex& index = MakeIndex();
        ASSERT_TRUE(index.Open());
        for (int n = 0; n < 60; ++n) {
            Add(index, QStringLiteral("d%1.txt").arg(n), TextOf(n), 1000 + (n % 9) * 10);
        }
        DestroyIndex();
        m_search = std::make_unique<CSearch>(m_volume, m_indexDir, &m_owner);
        ASSERT_TRUE(m_search->Load());
    }

    void Add(CIndex& index, const QString& name, const QString& text, qint64 mtime) {
        const auto file = MakeDoc(name, text, mtime);
        m_names.insert(file->GetFileId(), name);
        m_ids.insert(name, file->GetFileId());
        ASSERT_TRUE(index.AddFile(file, true)) << name.toStdString();
    }

    // Every row of the page statement in order, read on a connection of its own.
    QVariantList StatementRows(const QString& pattern, int order) {
        CIdxSQLite3DB db;
        OpenIndexDatabase(db, Search().GetIndexFile(), true, false);
        const SearchV3Request request{pattern, m_volume, "*", 0, kAllTime};
        QVariantList rows;
        RunSearchV3Page(db, request, -1, 0, order, rows);
        return rows;
    }

    QVariantList Page(const QString& pattern, int limit, int offset, int order) {
        QVariantList rows;
        Search().GetSearchResultV3(rows, pattern, m_volume, "*", limit, offset, order, 0, kAllTime);
        return rows;
    }

    int Count(const QString& pattern) {
        return Search().GetSearchResultCountV3(pattern, m_volume, "*", 0, kAllTime);
    }

    QHash<QString, qint64> m_ids;
};

const char* const kPatterns[] = {
    "apple", "\"apple pie\"", "apple & banana", "banana | cherry", "apple !cherry", "kiwi melon",
};

TEST_F(SearchV3HitCacheTest, PagesAfterACountHoldTheStatementsRowsInItsOrder) {
    for (const char* pattern : kPatterns) {
        for (int order : {0, 1, 2, 3, 4}) {
            const QVariantList expected = StatementRows(pattern, order);
            ASSERT_GT(expected.size(), 7) << pattern;  // several small pages
            EXPECT_EQ(Count(pattern), expected.size()) << pattern << " order " << order;
            QVariantList paged;
            for (int offset = 0; offset < expected.size() + 7; offset += 7) {
                paged << Page(pattern, 7, offset, order);
            }
            EXPECT_EQ(paged, expected) << pattern << " order " << order;
            EXPECT_EQ(Page(pattern, 300, 0, order), expected) << pattern << " order " << order;
        }
    }
}

TEST_F(SearchV3HitCacheTest, ACommitBetweenTheCountAndItsPagesIsSeen) {
    const QVariantList before = Page("apple", 300, 0, 0);
    ASSERT_EQ(Count("apple"), before.size());
    // The writer commits on its own connection; the volume is not flushed.
    CIndex& index = MakeIndex();
    ASSERT_TRUE(index.Open());
    Add(index, "new.txt", "apple apple apple", 5000);
    ASSERT_TRUE(index.RemoveFile(m_ids.value("d3.txt"), true));
    DestroyIndex();
    const QVariantList after = Page("apple", 300, 0, 0);
    EXPECT_EQ(after, StatementRows("apple", 0));
    EXPECT_EQ(after.size(), before.size());  // one in, one out
    QStringList names;
    for (const QVariant& row : after) {
        names << m_names.value(qint64(row.toStringList().value(0).toULongLong()));
    }
    EXPECT_TRUE(names.contains("new.txt"));
    EXPECT_FALSE(names.contains("d3.txt"));
    EXPECT_EQ(Count("apple"), after.size());
}

TEST(SearchV3PageIds, CutsAsTheStatementSorts) {
    SearchV3HitList list;
    // id, score, scored, mtime
    list.hits = {{5, 1.5, true, 30}, {2, 0.0, false, 10}, {9, 2.5, true, 10},
                 {1, 1.5, true, 20}, {7, 0.0, false, 30}, {3, -0.0, true, 20}};
    list.count = static_cast<int>(list.hits.size());
    struct Case {
        int limit, offset, order;
        std::vector<qint64> expected;
    };
    const Case cases[] = {
        {10, 0, 0, {9, 1, 5, 3, 2, 7}},  // NULL scores last, ties by id
        {2, 1, 0, {1, 5}},
        {-1, 0, 1, {2, 9, 1, 3, 5, 7}},  // no limit
        {10, 0, 2, {5, 7, 1, 3, 2, 9}},
        {3, -4, 2, {5, 7, 1}},  // no offset
        {0, 0, 0, {}},
        {5, 6, 0, {}},
        {5, 99, 1, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SearchV3PageIds(list, c.limit, c.offset, c.order), c.expected)
            << c.limit << " " << c.offset << " " << c.order;
    }
}

}  // namespace
