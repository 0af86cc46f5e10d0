// The programming interface's fragment search over a real index: fragments around
// the hits of ASCII and Chinese documents, in text order and within the limit, for
// stored texts searched in memory (up to 131072 characters) and through the index
// (longer ones); neighbouring hits whose fragments begin at the same place give one
// fragment; a busy index, an unknown document and a limit below 1 give none.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "QtPrinters.h"
#include "SearchFixture.h"
#include "TestEnvironment.h"
#include "search/FragmentBuilder.h"
#include "search/Search.h"
#include "search/SearchPrivate.h"

namespace {

constexpr int kOperators = 2;

// Numbered sentences; the ones listed in hits hold the word (or Chinese term) hit.
QString Sentences(int count, const QList<int>& hits, bool chinese) {
    QString text;
    for (int i = 1; i <= count; ++i) {
        if (chinese) {
            text += hits.contains(i) ? QString::fromUtf8("第%1句说苹果很好吃。").arg(i)
                                     : QString::fromUtf8("第%1句只是普通的内容。").arg(i);
        } else {
            text += hits.contains(i) ? QString("Line %1 holds a needle here. ").arg(i)
                                     : QString("Line %1 is plain filler text. ").arg(i);
        }
    }
    return text;
}

// The numbers of the sentences with a hit that a fragment shows.
QList<int> HitLines(const QString& fragment, bool chinese) {
    static const QRegularExpression ascii("Line (\\d+) holds a needle");
    static const QRegularExpression ideographic(QString::fromUtf8("第(\\d+)句说苹果"));
    QList<int> lines;
    auto it = (chinese ? ideographic : ascii).globalMatch(fragment);
    while (it.hasNext()) {
        lines << it.next().captured(1).toInt();
    }
    return lines;
}

class FragmentSearchTest : public sxtest::SearchIndexTest {
protected:
    qint64 IdOf(const QString& name) const { return m_names.key(name); }

    QStringList Fragments(const QString& name, const QString& pattern, int maxCount) {
        QStringList fragments{"left over"};
        Search().FragmentSearchV3(fragments, IdOf(name), pattern, kOperators, maxCount);
        return fragments;
    }
};

TEST_F(FragmentSearchTest, FragmentsInTextOrderOnAsciiAndChineseInMemoryAndThroughTheIndex) {
    struct Case {
        const char* name;
        int sentences;
        QList<int> hits;
        bool chinese;
        bool long_;  // above the in-memory limit
    };
    const QList<Case> cases = {
        {"short.txt", 200, {3, 60, 150}, false, false},
        {"short-zh.txt", 300, {2, 100, 290}, true, false},
        {"long.txt", 4600, {5, 2000, 4590}, false, true},
        {"long-zh.txt", 11000, {7, 5000, 10990}, true, true},
    };
    QList<QPair<QString, QString>> docs;
    for (const Case& c : cases) {
        docs << qMakePair(QString(c.name), Sentences(c.sentences, c.hits, c.chinese));
    }
    BuildIndex(docs);
    for (int i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        QString stored;
        ASSERT_TRUE(Search().Private()->GetFileText(IdOf(c.name), stored, true));
        ASSERT_EQ(stored.size() > kFragmentMemoryTextLimit, c.long_) << c.name << stored.size();
        const QString pattern = c.chinese ? QString::fromUtf8("苹果") : QString("needle");
        const QStringList fragments = Fragments(c.name, pattern, 10);
        ASSERT_EQ(fragments.size(), 3) << c.name;
        for (int f = 0; f < 3; ++f) {
            EXPECT_EQ(HitLines(fragments[f], c.chinese), QList<int>{c.hits[f]})
                << c.name << ": " << fragments[f].toStdString();
            EXPECT_TRUE(fragments[f].contains(pattern));
            // context on both sides, bounded
            EXPECT_GT(fragments[f].size(), 100) << fragments[f].toStdString();
            EXPECT_LT(fragments[f].size(), 2 * 2 * kFragmentContext) << fragments[f].toStdString();
        }
        // the limit is honoured, the first hits first
        const QStringList one = Fragments(c.name, pattern, 1);
        ASSERT_EQ(one.size(), 1) << c.name;
        EXPECT_EQ(one.first(), fragments.first());
    }
}

TEST_F(FragmentSearchTest, ManyHitsGiveAtMostTheLimitFromTheFirstHits) {
    QList<int> hits;
    for (int i = 1; i <= 500; ++i) {
        hits << i * 8;  // apart by more than a fragment's context
    }
    BuildIndex({{"many.txt", Sentences(4000, hits, false)}});
    const QStringList fragments = Fragments("many.txt", "needle", 10);
    ASSERT_EQ(fragments.size(), 10);
    QList<int> shown;
    for (const QString& fragment : fragments) {
        shown << HitLines(fragment, false);
    }
    EXPECT_EQ(shown, (QList<int>{8, 16, 24, 32, 40, 48, 56, 64, 72, 80}));
}

TEST_F(FragmentSearchTest, HitsSharingTheirFragmentGiveOneAndAHitAtTheStartOpensIt) {
    BuildIndex({{"fruit.txt", "a red apple and a green apple"},
                {"needle.txt", "is the name of this document"}});
    // both hits' fragments are the whole stored text (base name first)
    EXPECT_EQ(Fragments("fruit.txt", "apple", 10),
              QStringList{"fruit a red apple and a green apple"});
    // the base name is the stored text's first line: a hit at offset 0
    EXPECT_EQ(Fragments("needle.txt", "needle", 10),
              QStringList{"needle is the name of this document"});
}

TEST_F(FragmentSearchTest, NoFragmentsForABusyIndexAnUnknownDocumentOrNoHits) {
    BuildIndex({{"doc.txt", "some apple text"}});
    EXPECT_TRUE(Fragments("doc.txt", "kiwi", 10).isEmpty());
    EXPECT_TRUE(Fragments("doc.txt", "apple", 0).isEmpty());
    EXPECT_TRUE(Fragments("doc.txt", "apple", -3).isEmpty());
    QStringList fragments{"left over"};
    Search().FragmentSearchV3(fragments, 12345, "apple", kOperators, 10);
    EXPECT_TRUE(fragments.isEmpty());
    {
        QMutexLocker busy(&Search().Private()->dbMutex);
        EXPECT_TRUE(Fragments("doc.txt", "apple", 10).isEmpty());
    }
    EXPECT_EQ(Fragments("doc.txt", "apple", 10).size(), 1);
}

TEST(BuildFragments, ALaterFragmentThatExtendsTheLastReplacesItOthersAreAppended) {
    const QString text = "alpha beta gamma";
    // The two hits' fragments are both the whole text: the later one replaces.
    EXPECT_EQ(BuildFragments(text, {{0, 5 << 16 | 1}, {11, 5 << 16 | 1}}, 5),
              QStringList{"alpha beta gamma"});
    EXPECT_TRUE(BuildFragments(text, {{0, 5 << 16 | 1}}, 0).isEmpty());
    EXPECT_TRUE(BuildFragments(text, {}, 3).isEmpty());
}

}  // namespace
