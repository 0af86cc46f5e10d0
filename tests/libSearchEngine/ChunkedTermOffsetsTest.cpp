// Term matches of a long text found chunk by chunk: which expressions are plain
// conjunctions, and that the chunks give exactly the matches of the whole text in
// one table, with phrases and multi-byte characters across chunk borders, words
// that occur only in a late chunk and words that occur nowhere.
#include "search/ChunkedTermOffsets.h"

#include <gtest/gtest.h>

#include <random>

#include "search/HitOffsets.h"

namespace {

TEST(ChunkedTermOffsets, OnlyConjunctionsOfPlainLeavesSplit) {
    struct Case {
        const char* expression;
        QStringList leaves;  // empty: not split
    };
    const Case kCases[] = {
        {"plentiful*", {"plentiful*"}},
        {"hello world*", {"hello", "world*"}},
        {"\"red apple\"", {"\"red apple\""}},
        {"\" hello \"", {"\" hello \""}},
        {"e \"-\" mail*", {"e", "\"-\"", "mail*"}},
        {"北京* ,* abc", {"北京*", ",*", "abc"}},
        {"apple* OR pear*", {}},
        {"apple* AND pear*", {}},
        {"apple* NOT pear*", {}},
        {"apple NEAR/5 pear*", {}},
        {"(a*) AND b*", {}},
        {"\"red apple\"pear*", {}},
        {"\"red apple", {}},
        {"content:apple", {}},
        {"-apple", {}},
        {"*", {}},
        {"", {}},
    };
    for (const auto& c : kCases) {
        QStringList leaves;
        EXPECT_EQ(SplitPlainLeaves(QString::fromUtf8(c.expression), leaves), !c.leaves.isEmpty())
            << c.expression;
        if (!c.leaves.isEmpty()) {
            EXPECT_EQ(leaves, c.leaves) << c.expression;
        }
    }
}

// Words, spaces and line breaks, with Chinese, accented and emoji characters, and
// the phrase "red apple" now and then; "late" only in the last tenth.
QString MakeText(int words) {
    const QStringList pool = {QStringLiteral("red"),   QStringLiteral("apple"),
                              QStringLiteral("pear"),  QStringLiteral("Äpfel"),
                              QStringLiteral("搜索"),  QStringLiteral("引擎"),
                              QStringLiteral("😀x"),    QStringLiteral("e-mail"),
                              QStringLiteral("plain"), QStringLiteral("red apple")};
    std::mt19937 generator(7);
    QString text;
    for (int i = 0; i < words; ++i) {
        text += pool.at(int(generator() % pool.size()));
        if (i > words * 9 / 10 && i % 7 == 0) {
            text += QStringLiteral(" late");
        }
        text += generator() % 5 == 0 ? QStringLiteral("\n") : QStringLiteral(" ");
    }
    return text;
}

TEST(ChunkedTermOffsets, ChunksGiveTheMatchesOfTheWholeText) {
    const QString text = MakeText(600);
    const char* const kExpressions[] = {
        "apple*",        "red apple",          "\"red apple\"", "搜索* 引擎", "äpfel pear",
        "e \"-\" mail*", "late \"red apple\"", "absent apple",  "x*"};
    for (const char* expression : kExpressions) {
        QStringList leaves;
        ASSERT_TRUE(SplitPlainLeaves(QString::fromUtf8(expression), leaves)) << expression;
        QMap<int, int> whole;
        FindTermOffsets(text, QString::fromUtf8(expression), whole);
        // Chunks of a few words up to a few thousand characters; the smallest put
        // nearly every phrase across a border.
        for (const int chunkChars : {9, 40, 700}) {
            QMap<int, int> chunked;
            FindChunkedTermOffsets(text, leaves, chunkChars, chunked);
            EXPECT_EQ(chunked, whole) << expression << " in chunks of " << chunkChars;
        }
    }
}

TEST(ChunkedTermOffsets, ALongTextGetsTheHitsOfOneTable) {
    // Past kTermChunkChars, so GetHitOffsets goes by chunks.
    QString text;
    while (text.size() <= kTermChunkChars + kTermChunkChars / 2) {
        text += MakeText(500);
    }
    for (const auto& [pattern, type] :
         {std::pair<QString, int>{"apple", 0}, {"red apple", 1}, {"late pear", 0}}) {
        QMap<int, int> hits;
        ASSERT_TRUE(GetHitOffsets(hits, text, pattern, type)) << pattern.toStdString();
        QMap<int, int> termOffsets;
        QMap<int, int> expected;
        FindTermOffsets(text, type == 1 ? "\"" + pattern + "\"" : pattern + "*", termOffsets);
        MergeHitRanges(expected, termOffsets, text);
        EXPECT_EQ(hits, expected) << pattern.toStdString();
    }
}

}  // namespace
