// Query translation: the expression made for each search type, the operator syntax's
// rejections and NEAR decisions, the text classes it relies on, the stop-word list,
// and what the expressions find in a real full-text table using "sxm".
#include "search/QueryTranslator.h"

#include <gtest/gtest.h>

#include <QProcessEnvironment>
#include <QSet>
#include <QStringList>
#include <future>
#include <random>
#include <vector>

#include "ChildProcess.h"
#include "QtPrinters.h"
#include "SearchTableFixture.h"

namespace {

// The expected column is the complete expression, compared character for character, so a changed
// blank or star fails the row. Both strings are UTF-8 and go through U() before use.
struct Case {
    const char* pattern;
    int type;
    const char* expected;
};

QString U(const char* text) {
    return QString::fromUtf8(text);
}

// Failures are EXPECTs that name the pattern and type, so one bad row does not hide the rows after
// it. The stop-word flag applies to the whole table.
void ExpectTranslations(const std::vector<Case>& cases, bool removeStopWords = false) {
    for (const Case& c : cases) {
        EXPECT_EQ(TranslatePattern(U(c.pattern), c.type, removeStopWords), U(c.expected))
            << "pattern «" << c.pattern << "» type " << c.type;
    }
}

TEST(QueryTranslatorTest, WordPrefixMakesTheEndAPrefix) {
    // Quotes, brackets and a star typed by the user are dropped before the one star is added,
    // while an apostrophe inside a word stays. An empty pattern still gives a lone star, not an
    // empty string, which would mean a syntax error.
    ExpectTranslations({
        {"hello world", 0, "hello world*"},
        {"北京大学", 0, "北京大学*"},
        {"it's", 0, "it's*"},
        {"'it' ''", 0, "it*"},
        {"(a) \"b\" 'c'*", 0, "a b c*"},
        {"", 0, "*"},
    });
}

// A blank at either end would become a term of its own before the star.
TEST(QueryTranslatorTest, EveryTypeButPhraseAndRegexIsTrimmed) {
    // Type 3 differs from type 1 only by the trimming: " hello " becomes "\"hello\"" under 3 but
    // keeps its blanks inside the quotes under 1.
    ExpectTranslations({
        {"orange ", 0, "orange*"},
        {"\t hello world \n", 0, "hello world*"},
        {"   ", 0, "*"},
        {" apple | pear ", 2, "apple* OR pear*"},
        {" hello ", 1, "\" hello \""},
        {" hello ", 3, "\"hello\""},
        {" a.*b ", 4, " a.*b "},
    });
    EXPECT_EQ(PatternToTranslate(" x ", 0), "x");
    EXPECT_EQ(PatternToTranslate(" x ", 2), "x");
    EXPECT_EQ(PatternToTranslate(" x ", 1), " x ");
    EXPECT_EQ(PatternToTranslate(" x ", 4), " x ");
}

// The index holds "e-mail" as the terms "e", "-" and "mail": a hyphen between two
// letters or digits stays, as the operator syntax keeps it; any other goes.
TEST(QueryTranslatorTest, WordPrefixKeepsAHyphenBetweenLettersOrDigits) {
    // In "a--b" neither hyphen has a letter on both sides, so both go and the letters close up to
    // "ab". A kept hyphen is quoted, which makes it a phrase of one term for the full-text engine.
    ExpectTranslations({
        {"e-mail", 0, "e \"-\" mail*"},
        {"re-use", 0, "re \"-\" use*"},
        {"covid-19 test", 0, "covid \"-\" 19 test*"},
        {"-x- y -", 0, "x y*"},
        {"a--b", 0, "ab*"},
        {"e-mail", 2, "e \"-\" mail*"},
        {"北京e-mail", 0, "北京* e* \"-\" mail"},
    });
}

TEST(QueryTranslatorTest, WordPrefixOverMixedScriptsPrefixesAroundCjkWords) {
    // In these rows the star follows the first word, a CJK word and the word right behind a CJK
    // word; the others must match exactly. So "world" has no star in the second row, and in the
    // third the comma takes the star that "abc" would have had.
    ExpectTranslations({
        {"北京abc", 0, "北京* abc*"},
        {"hello world 北京", 0, "hello* world 北京*"},
        {"北京,abc", 0, "北京* ,* abc"},
    });
}

TEST(QueryTranslatorTest, PhraseQuotesTheWholePattern) {
    // Double quotes inside the pattern are removed, since one left in place would end the phrase
    // early. Apostrophes go at the edges of a word but stay within it, as in O'Brien's. The
    // unknown type 99 is treated as a phrase.
    ExpectTranslations({
        {"hello world", 1, "\"hello world\""},
        {"don't", 1, "\"don't\""},
        {"'hello' O'Brien's", 1, "\"hello O'Brien's\""},
        {"say \"hi\"", 1, "\"say hi\""},
        {"hello world", 3, "\"hello world\""},
        {"hello world", 99, "\"hello world\""},
    });
}

TEST(QueryTranslatorTest, OperatorSyntaxExamples) {
    // A word gets its star when an operator or the end of the pattern follows, so in "apple pear"
    // only "pear" is a prefix, and the left side of NEAR has none. An operator with nothing before
    // or after it is dropped. A word behind a phrase is joined on without AND, which the engine
    // reads as an implicit AND.
    ExpectTranslations({
        {"apple & pear", 2, "apple* AND pear*"},
        {"apple | pear", 2, "apple* OR pear*"},
        {"apple !pear", 2, "apple* NOT pear*"},
        {"!pear & apple", 2, "apple* NOT pear*"},
        {"apple & !pear", 2, "apple* NOT pear*"},
        {"apple +5 pear", 2, "apple NEAR/5 pear*"},
        {"(apple | pear) & fig", 2, "(apple* OR pear*) AND fig*"},
        {"\"red apple\" pear", 2, "\"red apple\"pear*"},
        {"pear \"red apple\"", 2, "pear* AND \"red apple\""},
        {"a-b", 2, "a \"-\" b*"},
        {"apple.", 2, "apple."},
        {"apple && pear", 2, "apple* AND pear*"},
        {"apple*'s", 2, "apple's*"},
        {"don't & 'x'", 2, "don't* AND x*"},
        {"(a) b", 2, "(a*) AND b*"},
        {"apple pear", 2, "apple pear*"},
        {"apple &", 2, "apple*"},
        {"| apple", 2, "apple*"},
    });
}

TEST(QueryTranslatorTest, OperatorSyntaxRejectsUnbalancedOrEmptyPatterns) {
    // "*'*" belongs here because nothing is left of it once its stars and apostrophe are gone. The
    // last pattern has three double quotes, so its final phrase never closes.
    for (const char* pattern :
         {"\"apple", "(apple", "apple)", "&&", "", "*'*", "|", "a \"b\" \"c"}) {
        EXPECT_EQ(TranslatePattern(U(pattern), 2, false), QString()) << pattern;
        // The normalizing step is checked by itself as well, which shows that it already gives up
        // on these patterns and that the empty result does not first arise later.
        EXPECT_EQ(NormalizeAdvancedPattern(U(pattern)), QString()) << pattern;
    }
}

// "!" negates the term, phrase or group after it; the full-text engine's NOT is
// binary, so negated clauses go behind the positive ones, whole.
TEST(QueryTranslatorTest, NegationsMoveWholeBehindThePositiveTerms) {
    // The engine binds NOT tighter than OR, hence the brackets in "(a* OR b*) NOT c*": without
    // them only "b" would be limited by the negation. In "a !b | c" the same precedence gives the
    // wanted reading without brackets. A negated NEAR moves as one unit, as the last row shows.
    ExpectTranslations({
        {"!(juice) orange", 2, "orange* NOT (juice*)"},
        {"!juice orange", 2, "orange* NOT juice"},
        {"!juice & orange", 2, "orange* NOT juice*"},
        {"orange | !juice", 2, "orange* NOT juice*"},
        {"a & !b", 2, "a* NOT b*"},
        {"a | !b", 2, "a* NOT b*"},
        {"!a !b c", 2, "c* NOT a* NOT b"},
        {"!(a|b) c", 2, "c* NOT (a* OR b*)"},
        {"a !(b) c", 2, "a* AND c* NOT (b*)"},
        {"a | b | !c", 2, "(a* OR b*) NOT c*"},
        {"(!a) b", 2, "b* NOT a*"},
        {"(!a !b) & c", 2, "c* NOT a* NOT b*"},
        {"a !b | c", 2, "a* NOT b* OR c*"},
        {"x | (a !b)", 2, "x* OR (a* NOT b*)"},
        {"x !(a !b)", 2, "x* NOT (a* NOT b*)"},
        {"!\"red apple\" pear", 2, "pear* NOT \"red apple\""},
        {"!a +2 b c", 2, "c* NOT a NEAR/2 b"},
    });
}

// What has no positive term, or cannot be read, has no expression: the search
// reports a syntax error.
TEST(QueryTranslatorTest, OperatorPatternsWithoutAPositiveTermAreSyntaxErrors) {
    // Besides patterns with only negations, the list holds a negation of a negation, empty groups,
    // NEAR before a group and two different operators in a row. A doubled "&&" is accepted, "|&"
    // is not.
    for (const char* pattern : {"!orange", " !orange ", "!a !b", "!(a|b)", "(!a)", "!a | !b",
                                "!(!a) b", "a | !", "()", "a ()", "a +5 (b | c)", "a |& b"}) {
        const QString expression = TranslatePattern(U(pattern), 2, false);
        EXPECT_EQ(expression, QString()) << pattern;
        // The empty expression is itself the error mark for operator patterns, so a translation
        // must never come out empty for a pattern that is valid.
        EXPECT_TRUE(IsPatternSyntaxError(expression, 2)) << pattern;
    }
    EXPECT_FALSE(IsPatternSyntaxError(QString(), 4));  // an empty regular expression is one
    EXPECT_FALSE(IsPatternSyntaxError(QStringLiteral("a*"), 2));
}

TEST(QueryTranslatorTest, SyntaxErrorLogLineShowsABoundedExcerptOnOneLine) {
    // The line break is shown as a blank but still counts as a character: "!a", the break and "!b"
    // make 5.
    EXPECT_EQ(PatternSyntaxErrorText(QStringLiteral("!a\n!b")),
              QStringLiteral("Search pattern has a syntax error: \"!a !b\" (5 characters)."));
    const QString text = PatternSyntaxErrorText(QString(5000, QLatin1Char('!')));
    // This check and the next fix the excerpt at exactly kLoggedPatternLength characters: that
    // many are present, one more is not. The length reported behind it is still that of the whole
    // pattern.
    EXPECT_TRUE(text.contains(QString(kLoggedPatternLength, QLatin1Char('!')) + "\"..."));
    EXPECT_FALSE(text.contains(QString(kLoggedPatternLength + 1, QLatin1Char('!'))));
    EXPECT_TRUE(text.endsWith("(5000 characters)."));
}

TEST(QueryTranslatorTest, NearNeedsADistanceAndATermAndNoGroupBefore) {
    // Where no NEAR can be made, the plus sign and its number stay in the expression as text
    // instead of causing an error. "a+b" has no distance, "apple +5" has no term behind it, and in
    // "(a) b +3 c" a group comes before.
    ExpectTranslations({
        {"a+b", 2, "a*+b*"},
        {"apple +5 pear", 2, "apple NEAR/5 pear*"},
        {"apple+10 pear", 2, "apple NEAR/10 pear*"},
        {"(a) b +3 c", 2, "(a*) AND b +3 c*"},
        {"apple +5", 2, "apple +5*"},
        {"+5 pear", 2, "+5 pear*"},
        {"apple +5 pear2*", 2, "apple +5 pear2*"},
    });
}

TEST(QueryTranslatorTest, RegularExpressionsPassUntouched) {
    // The patterns hold blanks, keywords, quotes and brackets, which the other types would trim,
    // lower or strip. An empty one stays empty, and the stop-word flag has no effect either.
    for (const char* pattern : {"", "  a.*b  ", "(OR|AND) [\"']", "^x+$"}) {
        EXPECT_EQ(TranslatePattern(U(pattern), 4, false), U(pattern));
        EXPECT_EQ(TranslatePattern(U(pattern), 4, true), U(pattern));
    }
}

// Only whole-word keywords are lowered (they alone could act as operators), so a word
// that merely contains one keeps its letters as typed.
TEST(QueryTranslatorTest, KeywordsAreLoweredOnlyAsWholeWords) {
    // The engine's operators are upper case only, so a lowered keyword is an ordinary word to it.
    // This holds for type 2 too, where operators come from the symbols and a typed "OR" or
    // "NEAR/3" is searched as text.
    ExpectTranslations({
        {"OR", 0, "or*"},
        {"ORANGE", 0, "ORANGE*"},
        {"cats AND dogs OR NOT birds NEAR fish", 0, "cats and dogs or not birds near fish*"},
        {"SANDY NOTE", 0, "SANDY NOTE*"},
        {"北京OR", 0, "北京* or*"},
        {"apple OR pear", 1, "\"apple or pear\""},
        {"apple OR pear", 2, "apple or pear*"},
        {"x NEAR/3 y", 2, "x near/3 y*"},
    });
}

TEST(QueryTranslatorTest, OperatorToMatchTable) {
    // 'x' stands for a character that is no operator and gives a blank. " NEAR/" has no blank at
    // its end because the distance has to follow the slash directly.
    const std::pair<char, const char*> kTable[] = {
        {'!', " NOT "}, {'"', "\""},     {'&', " AND "}, {'(', " ("},
        {')', ") "},    {'+', " NEAR/"}, {'|', " OR "},  {'x', " "},
    };
    for (const auto& [op, text] : kTable) {
        EXPECT_EQ(OperatorToMatch(QLatin1Char(op)), QLatin1String(text)) << op;
    }
}

TEST(QueryTranslatorTest, CjkClassesCountCodePoints) {
    // Most points sit in pairs on the two sides of a range's edge, such as 0x2E7F and 0x2E80, so a
    // bound that is off by one shows up. The type is uint because points above 0xFFFF do not fit a
    // QChar.
    const std::pair<uint, bool> kPoints[] = {
        {0x2E7F, false},  {0x2E80, true},  {0x2FDF, true},  {0x2FE0, false}, {0x3000, true},
        {0x4E2D, true},   {0x9FFF, true},  {0xA000, false}, {0xAC00, true},  {0xD7AF, true},
        {0xFF01, true},   {0xFFEF, true},  {0xFFF0, false}, {0x20000, true}, {0x2A6DF, true},
        {0x2A6E0, false}, {0x2F800, true}, {0x2FA1F, true}, {'a', false},    {0x1F600, false},
    };
    for (const auto& [point, cjk] : kPoints) {
        EXPECT_EQ(IsCjkChar(point), cjk) << std::hex << point;
    }
    const QString extB = QString::fromUcs4(U"\U00020000");  // a surrogate pair
    EXPECT_TRUE(IsAllCjk(extB));
    // An empty string counts as all CJK, since it holds no character that says otherwise; a caller
    // that needs at least one ideograph has to test for emptiness itself.
    EXPECT_TRUE(IsAllCjk(QString()));
    // Two ideographs beyond 0xFFFF are four UTF-16 units. A test made unit by unit would see
    // surrogates instead of CJK characters here.
    EXPECT_FALSE(IsMixedCjk(extB + extB));
    EXPECT_TRUE(IsMixedCjk(extB + QLatin1Char('a')));
    EXPECT_TRUE(ContainsCjk(QLatin1String("abc") + extB));
    EXPECT_FALSE(ContainsCjk(QString::fromUcs4(U"abc\U0001F600")));
    EXPECT_FALSE(IsAllCjk(U("北京a")));
}

TEST(QueryTranslatorTest, PunctuationIsTheSetOrQtsPunctuationAndSymbols) {
    for (const QChar c : QString::fromLatin1("-!$%^&*()_+|~=`{}[]:\";'<>?,./ ")) {
        EXPECT_TRUE(IsPunctuation(c)) << c.toLatin1();
    }
    // The first three are ASCII characters absent from the set above, so they count only through
    // Qt's classes, like the wide and currency signs behind them.
    for (const QChar c : U("#@\\，。€©")) {
        EXPECT_TRUE(IsPunctuation(c)) << c.unicode();
    }
    // The tab is no punctuation although the blank is: the blank is in the fixed set, and Qt
    // classes the tab as a control character.
    for (const QChar c : U("aZ09中\t")) {
        EXPECT_FALSE(IsPunctuation(c)) << c.unicode();
    }
}

TEST(QueryTranslatorTest, StopWordsComeFromTheInstalledList) {
    EXPECT_TRUE(IsStopWord(QStringLiteral("the")));
    EXPECT_TRUE(IsStopWord(U("的")));
    EXPECT_TRUE(IsStopWord(QStringLiteral(",")));
    EXPECT_FALSE(IsStopWord(QStringLiteral("The")));  // exact match
    EXPECT_FALSE(IsStopWord(QStringLiteral("apple")));
}

TEST(QueryTranslatorTest, SplitWordsFollowsIcuWordsAndDropsStopWordsWhenAsked) {
    // Punctuation comes out as a word of its own, while blanks are left out. The comma then
    // disappears in the next check because it is on the stop-word list.
    EXPECT_EQ(SplitWords(QStringLiteral("the cat, the hat"), false),
              QStringList({"the", "cat", ",", "the", "hat"}));
    EXPECT_EQ(SplitWords(QStringLiteral("the cat, the hat"), true), QStringList({"cat", "hat"}));
    // Stop words stay when removing them would leave a single word or none.
    EXPECT_EQ(SplitWords(QStringLiteral("the cat"), true), QStringList({"the", "cat"}));
    EXPECT_EQ(SplitWords(QStringLiteral("the of"), true), QStringList({"the", "of"}));
    EXPECT_EQ(SplitWords(QString(), true), QStringList());
    // Joining also drops repeated words: the second "cats" is gone, along with the stop words and
    // the comma.
    EXPECT_EQ(JoinWords(QStringLiteral("cats and the dogs, cats")), QStringLiteral("cats dogs"));
    EXPECT_EQ(TranslatePattern(QStringLiteral("the cats and dogs"), 0, true),
              QStringLiteral("cats dogs*"));
    EXPECT_EQ(TranslatePattern(QStringLiteral("the cats and dogs"), 0, false),
              QStringLiteral("the cats and dogs*"));
    // The stars are placed after the stop words are removed. Here "abc" ends up right behind the
    // CJK word and gets one; in the next check "and" still stands between them and takes it.
    EXPECT_EQ(TranslatePattern(U("the 北京 and abc"), 0, true), U("北京* abc*"));
    EXPECT_EQ(TranslatePattern(U("the 北京 and abc"), 0, false), U("the* 北京* and* abc"));
}

// The system locale's language is read once per process, so each locale case runs in
// a child process started with that locale.
void RunUnderLocale(const char* locale, const char* expectCjkv) {
    QProcessEnvironment env;
    // The variable does two jobs: being set marks the process as the child, and its value tells
    // the child which result to expect.
    env.insert(QStringLiteral("SX_TEST_LOCALE_CHILD"), QLatin1String(expectCjkv));
    // LC_ALL overrides LANG and the other locale variables, so the child's locale does not depend
    // on the machine running the tests.
    env.insert(QStringLiteral("LC_ALL"), QLatin1String(locale));
    env.insert(QStringLiteral("LANG"), QLatin1String(locale));
    // The string is the name of the LocaleChild test below; the two have to be renamed together,
    // or the child would not run the checks.
    const auto child = sxtest::StartSelf(QStringLiteral("QueryTranslatorTest.LocaleChild"), env);
    EXPECT_TRUE(sxtest::FinishedWell(*child)) << locale;
}

TEST(QueryTranslatorTest, PhraseSplitsAtWideScriptUnderACjkvLocale) {
    RunUnderLocale("zh_CN.UTF-8", "1");
    RunUnderLocale("ja_JP.UTF-8", "1");
}

TEST(QueryTranslatorTest, PhraseStaysWholeUnderOtherLocales) {
    RunUnderLocale("en_US.UTF-8", "0");
    RunUnderLocale("C", "0");
}

TEST(QueryTranslatorTest, LocaleChild) {
    // In an ordinary run the variable is not set and the test skips itself, because the locale of
    // that process is whatever the machine has.
    const QByteArray expectCjkv = qgetenv("SX_TEST_LOCALE_CHILD");
    if (expectCjkv.isEmpty()) {
        GTEST_SKIP() << "runs as a child of the locale tests";
    }
    if (expectCjkv == "0") {
        // The locale is asserted first: if the system did not apply it, the translations below
        // would fail for a reason that has nothing to do with them.
        ASSERT_FALSE(IsCjkvLocale());
        ExpectTranslations({{"北京 大学", 1, "\"北京 大学\""}});
        return;
    }
    ASSERT_TRUE(IsCjkvLocale());
    // The split happens at blanks, and only around words that contain CJK characters; neighbouring
    // words without any stay in one phrase. So "a b 北京c d e" gives three phrases, while "new
    // york" keeps both its blanks and "北京大学", having none, stays whole.
    ExpectTranslations({
        {"北京 大学 library", 1, "\"北京\" \"大学\" \"library\""},
        {"new york 北京", 1, "\"new york\" \"北京\""},
        {"new  york", 1, "\"new  york\""},
        {"北京大学", 1, "\"北京大学\""},
        {"a b 北京c d e", 1, "\"a b\" \"北京c\" \"d e\""},
    });
}

// Translations run on search threads, pool workers and hit-offset workers at once; the
// first of them also loads the stop-word list.
TEST(QueryTranslatorTest, TranslatesConcurrently) {
    const QString pattern = QStringLiteral("the cats and dogs");
    std::vector<std::future<bool>> results;
    for (int t = 0; t < 8; ++t) {
        // The async policy forces a thread for each task; with the default one the library may
        // defer the tasks and run them one after another in get(). The pattern can be captured by
        // reference because every future is waited for before it goes out of scope.
        results.push_back(std::async(std::launch::async, [&pattern] {
            bool same = true;
            for (int i = 0; i < 200; ++i) {
                same = same && TranslatePattern(pattern, 0, true) == QLatin1String("cats dogs*") &&
                       TranslatePattern(U("北京abc"), 0, false) == U("北京* abc*");
            }
            return same;
        }));
    }
    for (auto& result : results) {
        EXPECT_TRUE(result.get());
    }
}

// What the expressions find: every search type against a table that indexes with
// "sxm" (case folding, one term per ideograph), the expression inside the statement.
class QueryMatchTest : public ::testing::Test {
protected:
    // Between "apple" and "pear" stand one word in fruit.txt, four in red.txt and seven in
    // far.txt. Thus "+2" finds only the first and "+9" all three. Changing these sentences changes
    // what the NEAR rows expect.
    void SetUp() override {
        m_table.Add("/d/fruit.txt", "Apple and pear are fruit. An orange too.");
        m_table.Add("/d/red.txt", "A red apple fell near the old pear tree.");
        m_table.Add("/d/far.txt", "apple one two three four five six seven pear");
        m_table.Add("/d/fig.txt", "A fig and a pear.");
        m_table.Add("/d/hello.txt", "HELLO World, re-use of Orange juice by e-mail");
        m_table.Add("/d/cn.txt", U("我在北京大学学习 abc"));
        m_table.Add("/d/quote.txt", "it's O'Brien's \"quoted\" text 100%");
    }

    // Goes the whole way from typed pattern to matching paths. Stop words are kept, so a pattern
    // such as "it's" is searched as typed.
    QStringList Find(const char* pattern, int type) {
        return m_table.Match(TranslatePattern(U(pattern), type, false));
    }

    sxtest::SearchTable m_table;
};

TEST_F(QueryMatchTest, EachSearchTypeFindsTheExpectedDocuments) {
    struct MatchCase {
        const char* pattern;
        int type;
        QStringList expected;
    };
    // Expected paths are in alphabetical order, not in the order the documents were added. In "fig
    // | !orange | apple" the negation covers the whole alternative, so fruit.txt drops out
    // although it has "apple". "京北" finds nothing because a phrase needs its ideographs in the
    // order of the text.
    const MatchCase kCases[] = {
        {"appl", 0, {"/d/far.txt", "/d/fruit.txt", "/d/red.txt"}},
        {"ORANGE", 0, {"/d/fruit.txt", "/d/hello.txt"}},
        {"hello", 0, {"/d/hello.txt"}},
        {"Hello WORLD", 1, {"/d/hello.txt"}},
        {"re-use", 0, {"/d/hello.txt"}},
        {"e-mail", 0, {"/d/hello.txt"}},
        {"orange ", 0, {"/d/fruit.txt", "/d/hello.txt"}},
        {"!(juice) orange", 2, {"/d/fruit.txt"}},
        {"!juice orange", 2, {"/d/fruit.txt"}},
        {"orange | !juice", 2, {"/d/fruit.txt"}},
        {"fig | !orange | apple", 2, {"/d/far.txt", "/d/fig.txt", "/d/red.txt"}},
        {"re-use", 1, {"/d/hello.txt"}},
        {"red apple", 1, {"/d/red.txt"}},
        {"apple red", 1, {}},
        {"北京", 0, {"/d/cn.txt"}},
        {"北京abc", 0, {"/d/cn.txt"}},
        {"京北", 1, {}},
        {"apple & pear", 2, {"/d/far.txt", "/d/fruit.txt", "/d/red.txt"}},
        {"fig | orange", 2, {"/d/fig.txt", "/d/fruit.txt", "/d/hello.txt"}},
        {"pear !apple", 2, {"/d/fig.txt"}},
        {"!apple & pear", 2, {"/d/fig.txt"}},
        {"apple +2 pear", 2, {"/d/fruit.txt"}},
        {"apple +9 pear", 2, {"/d/far.txt", "/d/fruit.txt", "/d/red.txt"}},
        {"(fig | red) & pear", 2, {"/d/fig.txt", "/d/red.txt"}},
        {"\"red apple\" pear", 2, {"/d/red.txt"}},
        {"apple OR fig", 2, {}},  // "or" is a word here, and no text has it
        {"\"quoted\" & 100%", 2, {"/d/quote.txt"}},
        {"O'Brien", 0, {"/d/quote.txt"}},
        {"it's", 1, {"/d/quote.txt"}},
        {"'it'", 1, {}},
    };
    for (const MatchCase& c : kCases) {
        EXPECT_EQ(Find(c.pattern, c.type), c.expected)
            << "pattern «" << c.pattern << "» type " << c.type << " -> "
            << TranslatePattern(U(c.pattern), c.type, false).toStdString();
    }
}

// Every operator pattern made of these pieces, up to four of them, and a seeded
// sample of longer ones: the translation is either a syntax error or an expression
// the full-text engine accepts.
TEST_F(QueryMatchTest, EveryOperatorTranslationIsAcceptedByTheEngine) {
    // Ten pieces in lengths one to four make 10 + 100 + 1,000 + 10,000 = 11,110 patterns; each
    // round extends every pattern of the round before by each piece.
    const QStringList pieces = {"apple", "pear",          "!",  "&", "|", "(",
                                ")",     "\"red apple\"", "+2", " "};
    QStringList patterns;
    QStringList shorter = {QString()};
    for (int length = 1; length <= 4; ++length) {
        QStringList longer;
        for (const QString& pattern : shorter) {
            for (const QString& piece : pieces) {
                longer << pattern + piece;
            }
        }
        patterns += longer;
        shorter = longer;
    }
    // The seed is fixed and the standard defines this generator's output, so a failing pattern
    // comes up again on the next run. The sampled patterns have five to eight pieces.
    std::mt19937 random(20261217);
    for (int n = 0; n < 2000; ++n) {
        QString pattern;
        for (int length = 5 + n % 4; length > 0; --length) {
            pattern += pieces.at(static_cast<int>(random() % pieces.size()));
        }
        patterns << pattern;
    }
    QSet<QString> tried;
    int valid = 0;
    for (const QString& pattern : patterns) {
        const QString expression = TranslatePattern(pattern, 2, false);
        // Many patterns translate to the same expression; each one is run only once to keep the
        // number of queries down.
        if (expression.isEmpty() || tried.contains(expression)) {
            continue;
        }
        tried.insert(expression);
        ++valid;
        const QStringList found = m_table.Match(expression);
        ASSERT_FALSE(!found.isEmpty() && found.first().startsWith("<error>"))
            << "«" << pattern.toStdString() << "» -> " << expression.toStdString() << ": "
            << found.first().toStdString();
    }
    // Without this floor the test would also pass if the translator answered nearly everything
    // with a syntax error, as the loop would then have nothing to run.
    EXPECT_GT(valid, 500);
}

// Whatever the user types, the expression stays one literal of one statement: at
// worst the full-text engine rejects it and the search finds nothing.
TEST_F(QueryMatchTest, HostilePatternsStayInsideTheStatement) {
    // The patterns try to close the SQL literal or the MATCH string, to start a second statement,
    // and to pass as markers of QString::arg ("%1").
    QStringList patterns = {
        "'; DROP TABLE FileStat; --", "x' OR '1'='1", "%2 %1 \\", "\") OR 1=1 --",
        "NEAR/2 AND OR NOT",          "zz' OR 1 --"};
    patterns.last().insert(2, QChar(0));  // a NUL would cut an unguarded statement short
    for (const QString& pattern : patterns) {
        for (const int type : {0, 1, 2}) {
            QStringList paths;
            QString error;
            const QString expression = TranslatePattern(pattern, type, false);
            const bool ok = m_table.Find(expression, QStringLiteral("1"), QStringLiteral("1"),
                                         QStringLiteral("*"), paths, error);
            // Only a refusal by MATCH excuses a failed search. Any other SQL error would mean that
            // part of the pattern was read as SQL.
            EXPECT_TRUE(ok || error.contains(QLatin1String("malformed MATCH")))
                << pattern.toStdString() << ": " << error.toStdString();
            EXPECT_TRUE(paths.isEmpty()) << pattern.toStdString() << " type " << type;
        }
    }
    // "pear" is in fruit.txt, red.txt, far.txt and fig.txt, hence four.
    EXPECT_EQ(Find("pear", 0).size(), 4);  // the table is intact
}

}  // namespace
