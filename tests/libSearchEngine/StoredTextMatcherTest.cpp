// The stored-text matcher answers exactly as QRegularExpression on the trimmed
// QString of the text, whichever path it takes: a table of patterns against a
// table of texts (ASCII, Chinese, emoji, white space that trimming removes,
// malformed UTF-8, a byte-order mark, noncharacters), on several threads at once.
#include "search/StoredTextMatcher.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QRegularExpression>
#include <QString>
#include <thread>
#include <vector>

namespace {

bool Expected(const QString& pattern, const QByteArray& text) {
    QRegularExpression regex(pattern);
    if (!regex.isValid()) {
        return false;
    }
    return regex.match(QString::fromUtf8(text.constData()).trimmed()).hasMatch();
}

const char* const kPatterns[] = {
    "orange",
    "^orange",
    "orange$",
    "\\Aorange\\z",
    "^\\s",
    "\\s$",
    "(?<=^)o",
    "(?<!\\s)o",
    "^.{3}$",
    "^.$",
    "搜索",
    "^搜",
    "索$",
    "\\x{1F600}",
    "^.\\x{1F600}",
    "\\p{Han}+",
    "[^\\x00-\\x7F]",
    "O",
    "(?i)ORANGE",
    "\\bfox\\b",
    "a\\Cb",
    "[unclosed",
    "",
    "\\x{FEFF}",
    "\\x{FFFF}",
    "^\\x{FFFD}",
    "\\x{3000}",
    "^\\x{85}",
    "(a+)+$",
    "fo[a-z]+ing",
};

const QByteArray kTexts[] = {
    QByteArray("orange"),
    QByteArray("  orange \n"),
    QByteArray("\t\r\norange fox\x0b\x0c"),
    QByteArray("name\nthe orange foxing"),
    QByteArray(""),
    QByteArray("   "),
    QByteArray("x"),
    QByteArray("搜索引擎"),
    QByteArray("\xe3\x80\x80搜索\xe3\x80\x80"),  // ideographic spaces around
    QByteArray("\xc2\xa0orange\xc2\x85"),        // no-break space, NEL
    QByteArray("a\xf0\x9f\x98\x80"),             // emoji after one letter
    QByteArray("\xf0\x9f\x98\x80 smile"),
    QByteArray("\xef\xbb\xbforange"),  // byte-order mark
    QByteArray("\xef\xbb\xbf  orange"),
    QByteArray("or\xff"
               "ange"),  // invalid byte
    QByteArray("or\xc0\xaf"
               "ange"),                 // overlong "/"
    QByteArray("\xed\xa0\x80orange"),   // encoded surrogate
    QByteArray("orange\xe3\x80"),       // cut sequence at the end
    QByteArray("\xef\xbf\xbf orange"),  // noncharacter U+FFFF
    QByteArray("\xf4\x90\x80\x80"),     // above U+10FFFF
    QByteArray("ab"),
    QByteArray("aaaaaaaaaaaaaaaaaaaaaaaaaaaaab"),
    QByteArray("orange\0hidden", 13),              // ends at the first NUL
    QByteArray("\xe2\x80\xa8orange\xe2\x80\xa9"),  // line and paragraph separators
};

TEST(StoredTextMatcherTest, AnswersAsQRegularExpressionOnTheTrimmedText) {
    for (const char* pattern : kPatterns) {
        const QString qpattern = QString::fromUtf8(pattern);
        const CStoredTextMatcher matcher(qpattern);
        CStoredTextMatcher::Scratch scratch(matcher);
        for (const QByteArray& text : kTexts) {
            EXPECT_EQ(matcher.Matches(text.constData(), scratch), Expected(qpattern, text))
                << "pattern " << pattern << " text " << text.toHex().constData();
        }
    }
}

TEST(StoredTextMatcherTest, AnInvalidPatternMatchesNothing) {
    const CStoredTextMatcher matcher(QStringLiteral("(unclosed"));
    CStoredTextMatcher::Scratch scratch(matcher);
    EXPECT_FALSE(matcher.IsValid());
    EXPECT_FALSE(matcher.Matches("(unclosed", scratch));
}

TEST(StoredTextMatcherTest, OneMatcherServesManyThreads) {
    const CStoredTextMatcher matcher(QStringLiteral("fo[a-z]+ing$"));
    QByteArray text = QByteArray(20000, 'x') + " foxing ";
    std::vector<std::thread> threads;
    std::vector<int> hits(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            CStoredTextMatcher::Scratch scratch(matcher);
            for (int i = 0; i < 200; ++i) {
                hits[t] += matcher.Matches(text.constData(), scratch) ? 1 : 0;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(hits, std::vector<int>(4, 200));
}

}  // namespace
