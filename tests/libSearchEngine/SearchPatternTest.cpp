// What typed patterns find, per search type, over a real index written by the index
// writer and searched through CSearch, as the search program searches: blanks around
// a pattern, hyphenated words, negations in any place, and patterns without a valid
// expression, which report the syntax-error status instead of "no hits".
#include <gtest/gtest.h>

#include <QStringList>

#include "QtPrinters.h"
#include "SearchFixture.h"
#include "search/QueryTranslator.h"
#include "search/SearchCallBack.h"

namespace {

using sxtest::RecordingSearchCallBack;
using sxtest::SearchIndexTest;

const QList<QPair<QString, QString>> kDocs = {
    {"juice.txt", "orange juice"},   {"orange.txt", "orange"},
    {"mail.txt", "send an e-mail"},  {"reuse.txt", "re-use the parts"},
    {"hello.txt", "hello world"},    {"cn.txt", QString::fromUtf8("北京大学 library")},
    {"fruit.txt", "apple and pear"}, {"fig.txt", "fig with pear"},
    {"red.txt", "a red apple"},      {"quote.txt", "don't stop"},
};

const QStringList kSyntaxError = {"<syntax error>"};

struct Case {
    const char* pattern;
    int type;
    QStringList expected;  // file names, sorted; or kSyntaxError
};

class SearchPatternTest : public SearchIndexTest {
protected:
    // The files found, or kSyntaxError when the search reported that status (then
    // with no count and no hits, and the end as always).
    QStringList Run(const QString& pattern, int type) {
        RecordingSearchCallBack callback;
        Search().Search(pattern, "*", "*", "*", type, false, &callback);
        EXPECT_TRUE(callback.WaitFinished()) << pattern.toStdString();
        const QStringList events = callback.Events();
        if (events.contains(QString("done %1").arg(kSearchSyntaxError))) {
            EXPECT_EQ(events, (QStringList{QString("done %1").arg(kSearchSyntaxError), "end"}));
            return kSyntaxError;
        }
        EXPECT_EQ(callback.Counts().size(), 1) << events.join(", ").toStdString();
        EXPECT_EQ(callback.Counts().value(0), callback.Ids().size()) << pattern.toStdString();
        return NamesOf(callback.Ids());
    }

    void ExpectAll(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            EXPECT_EQ(Run(QString::fromUtf8(c.pattern), c.type), c.expected)
                << "«" << c.pattern << "» type " << c.type;
        }
    }
};

// Blanks at either end find what the trimmed pattern finds, and do not spoil it for
// later searches of this process (the cache once kept "orange *" under "orange").
TEST_F(SearchPatternTest, WordPrefix) {
    BuildIndex(kDocs);
    const QStringList orange = {"juice.txt", "orange.txt"};
    ExpectAll({
        {"orange ", 0, orange},
        {"orange", 0, orange},
        {" orange", 0, orange},
        {"ORANGE", 0, orange},
        {"OR", 0, orange},
        {"oran", 0, orange},
        {"e-mail", 0, {"mail.txt"}},
        {"re-use", 0, {"reuse.txt"}},
        {"re-u", 0, {"reuse.txt"}},
        {"hello world", 0, {"hello.txt"}},
        {"world hello ", 0, {"hello.txt"}},
        {"北京大学", 0, {"cn.txt"}},
        {"北京lib", 0, {"cn.txt"}},
        {"don't", 0, {"quote.txt"}},
        {"(juice)", 0, {"juice.txt"}},
    });
}

TEST_F(SearchPatternTest, Phrase) {
    BuildIndex(kDocs);
    ExpectAll({
        {"hello world", 1, {"hello.txt"}},
        {"world hello", 1, {}},
        {" orange juice ", 1, {"juice.txt"}},
        {"orange", 1, {"juice.txt", "orange.txt"}},
        {"don't", 1, {"quote.txt"}},
        {"e-mail", 1, {"mail.txt"}},
        {"hello world", 3, {"hello.txt"}},
    });
}

// "!" negates the term, phrase or group after it, wherever it stands; a pattern
// with nothing positive, or unbalanced, is a syntax error.
TEST_F(SearchPatternTest, OperatorSyntax) {
    BuildIndex(kDocs);
    const QStringList orange = {"juice.txt", "orange.txt"};
    ExpectAll({
        {"!(juice) orange", 2, {"orange.txt"}},
        {"!juice orange", 2, {"orange.txt"}},
        {"!juice & orange", 2, {"orange.txt"}},
        {"orange !juice", 2, {"orange.txt"}},
        {"orange | !juice", 2, {"orange.txt"}},
        {"orange & !juice", 2, {"orange.txt"}},
        {"!juice !apple orange", 2, {"orange.txt"}},
        {"!(juice | apple) orange", 2, {"orange.txt"}},
        {"apple !(pear) red", 2, {"red.txt"}},
        {"pear | !apple", 2, {"fig.txt"}},
        {"(fig | apple) !red", 2, {"fig.txt", "fruit.txt"}},
        {" orange ", 2, orange},
        {"apple & pear", 2, {"fruit.txt"}},
        {"apple | fig", 2, {"fig.txt", "fruit.txt", "red.txt"}},
        {"apple !pear", 2, {"red.txt"}},
        {"!pear & apple", 2, {"red.txt"}},
        {"apple +2 pear", 2, {"fruit.txt"}},
        {"(apple | fig) & pear", 2, {"fig.txt", "fruit.txt"}},
        {"\"red apple\"", 2, {"red.txt"}},
        {"e-mail", 2, {"mail.txt"}},
        {"kiwi !orange", 2, {}},
        {"!orange", 2, kSyntaxError},
        {" !orange ", 2, kSyntaxError},
        {"!juice !orange", 2, kSyntaxError},
        {"!(juice | orange)", 2, kSyntaxError},
        {"(orange", 2, kSyntaxError},
        {"orange)", 2, kSyntaxError},
        {"\"orange", 2, kSyntaxError},
        {"&&", 2, kSyntaxError},
    });
}

// A regular expression is used as typed: not trimmed, letter case kept.
TEST_F(SearchPatternTest, RegularExpression) {
    BuildIndex(kDocs);
    ExpectAll({
        {"orange [a-z]+", 4, {"juice.txt"}},
        {"ORANGE", 4, {}},
        {" orange", 4, {}},
        {"orange", 4, {"juice.txt", "orange.txt"}},
        {"e-mail", 4, {"mail.txt"}},
        {"!orange", 4, {}},
    });
}

// A syntax error is reported by every search of it, inverted or not, and after it
// a valid pattern searches as usual.
TEST_F(SearchPatternTest, SyntaxErrorIsReportedEveryTimeAndSpoilsNothing) {
    BuildIndex(kDocs);
    for (bool invert : {false, true}) {
        for (int round = 0; round < 2; ++round) {
            RecordingSearchCallBack callback;
            Search().Search("!orange", "*", "*", "*", 2, invert, &callback);
            ASSERT_TRUE(callback.WaitFinished());
            EXPECT_EQ(callback.Events(), (QStringList{"done 11", "end"})) << invert;
        }
    }
    EXPECT_EQ(Run("orange", 2), (QStringList{"juice.txt", "orange.txt"}));
}

// The log tells of a syntax error once per search, and shows a bounded excerpt of
// the pattern, however long it is.
TEST_F(SearchPatternTest, SyntaxErrorIsLoggedOnceWithABoundedExcerpt) {
    BuildIndex(kDocs);
    const QString pattern = "!(orange " + QString(5000, QLatin1Char('x')) + ")";
    testing::internal::CaptureStdout();
    EXPECT_EQ(Run(pattern, 2), kSyntaxError);
    const QString out = QString::fromStdString(testing::internal::GetCapturedStdout());
    EXPECT_EQ(out.count("Search pattern has a syntax error"), 1) << out.toStdString();
    EXPECT_TRUE(out.contains("(5010 characters)")) << out.toStdString();
    EXPECT_FALSE(out.contains(QString(kLoggedPatternLength, QLatin1Char('x'))));
}

}  // namespace
