// Word density: ideograph detection, word counts (punctuation and stop words left
// out), keywords through the installed segmenter, phrase blocks between stop words
// (the last blocks of a text counted too), CJK and surrogate-pair tokens, the stop
// flag, and the memory bound on a text of several MB.
#include <gtest/gtest.h>

#include <QMap>
#include <QString>
#include <atomic>
#include <chrono>
#include <thread>

#include "PeakMemory.h"
#include "QtPrinters.h"
#include "search/WordFrequency.h"

namespace {

QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

using CountMap = QMap<QString, int>;

CountMap ToMap(const FrequencyList& list) {
    CountMap map;
    for (const auto& entry : list) {
        map.insert(entry.first, entry.second);
    }
    return map;
}

bool HighestFirst(const FrequencyList& list) {
    for (int i = 1; i < list.size(); ++i) {
        if (list[i - 1].second < list[i].second) {
            return false;
        }
    }
    return true;
}

// Phrase results as {length: {phrase: count}}.
using PhraseMaps = QMap<int, CountMap>;

PhraseMaps Phrases(const QString& text, const QList<int>& lengths, int count = 20) {
    QMap<int, FrequencyList> out;
    std::atomic<bool> running{true};
    const int stored = GetPhraseFrequency(out, text, lengths, count, &running);
    EXPECT_EQ(stored, out.size());
    PhraseMaps maps;
    for (auto it = out.cbegin(); it != out.cend(); ++it) {
        EXPECT_TRUE(HighestFirst(it.value())) << it.key();
        maps.insert(it.key(), ToMap(it.value()));
    }
    return maps;
}

// Distinct words ("w" and a base-36 number) with "the alpha bravo" after every 40th:
// about targetBytes of UTF-16 text whose phrases are nearly all different.
QString LargeText(int targetBytes, int* alphaBravoCount) {
    QString text;
    text.reserve(targetBytes / 2 + 64);
    int repeats = 0;
    for (int i = 0; text.size() * 2 < targetBytes; ++i) {
        text += QLatin1Char('w') + QString::number(i, 36) + QLatin1Char(' ');
        if (i % 40 == 39) {
            text += QStringLiteral("the alpha bravo ");
            ++repeats;
        }
    }
    *alphaBravoCount = repeats;
    return text;
}

}  // namespace

TEST(WordFrequencyTest, ContainsIdeographOnlyForIdeographBlocks) {
    const struct {
        const char* text;
        bool expected;
    } cases[] = {
        {"", false},
        {"hello, world", false},
        {"北京", true},
        {"abc 㐀", true},              // extension A
        {"compat 豈", true},           // compatibility ideograph U+F900
        {"𠀀", true},                  // extension B, a surrogate pair
        {"𪜀", true},                  // extension C
        {"\xF0\xAF\xA0\x80", true},    // compatibility supplement U+2F800
        {"ひらがな カタカナ", false},  // kana
        {"한국어", false},             // Hangul
        {"。「」", false},             // CJK punctuation
        {"ＡＢＣ", false},             // full-width forms
        {"😀", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ContainsIdeograph(U(c.text)), c.expected) << c.text;
    }
}

TEST(WordFrequencyTest, WordFrequencyCountsWordsHighestFirst) {
    const QString text = U("apple banana apple, cherry apple banana. The the a __ __ __ , ; 😀 😀");
    FrequencyList out;
    const int kept = GetWordFrequency(out, text, 20);
    EXPECT_EQ(kept, out.size());
    EXPECT_TRUE(HighestFirst(out));
    // one-unit punctuation and stop words ("the", "a") are left out; "The" is not a
    // stop word (exact text); "__" is a punctuation piece of two units and counts
    const CountMap expected = {{"apple", 3}, {"__", 3},     {"banana", 2},
                               {U("😀"), 2},  {"cherry", 1}, {"The", 1}};
    EXPECT_EQ(ToMap(out), expected);

    FrequencyList top;
    EXPECT_EQ(GetWordFrequency(top, text, 2), 2);
    EXPECT_EQ(ToMap(top), (CountMap{{"apple", 3}, {"__", 3}}));

    FrequencyList none;
    EXPECT_EQ(GetWordFrequency(none, QString(), 20), 0);
    EXPECT_TRUE(none.isEmpty());
    EXPECT_EQ(GetWordFrequency(none, text, 0), 0);
}

TEST(WordFrequencyTest, WordFrequencyOfChineseText) {
    FrequencyList out;
    GetWordFrequency(out, U("北京是首都。北京很大，我们爱北京。上海也很大。"), 3);
    ASSERT_FALSE(out.isEmpty());
    EXPECT_EQ(out.first(), qMakePair(U("北京"), 3));
    EXPECT_FALSE(ToMap(out).contains(U("。")));
}

TEST(WordFrequencyTest, KeywordsComeFromTheInstalledSegmenter) {
    FrequencyList out;
    const QString text = U("北京大学的学生在北京生活。北京的冬天很冷，学生们喜欢北京。");
    const int n = GetKeywords(out, text, 3);
    EXPECT_EQ(n, out.size());
    ASSERT_EQ(n, 3);
    EXPECT_EQ(out.first(), qMakePair(U("北京"), 3));
    EXPECT_TRUE(HighestFirst(out));
}

TEST(WordFrequencyTest, PhrasesAreBlocksOfRunsBetweenStopWords) {
    const struct {
        const char* text;
        QList<int> lengths;
        PhraseMaps expected;
    } cases[] = {
        // a b c d S: «a b» at c, «a b c» at d, «c d» at S
        {"alpha bravo charlie delta the",
         {2, 3},
         {{2, {{"alpha bravo", 1}, {"charlie delta", 1}}}, {3, {{"alpha bravo charlie", 1}}}}},
        // a stop word starts a new run: no phrase across it
        {"alpha bravo the charlie delta the",
         {2},
         {{2, {{"alpha bravo", 1}, {"charlie delta", 1}}}}},
        // the last blocks of the text count without a stop word after them
        {"alpha bravo charlie delta",
         {2, 3},
         {{2, {{"alpha bravo", 1}, {"charlie delta", 1}}}, {3, {{"alpha bravo charlie", 1}}}}},
        {"alpha bravo", {2}, {{2, {{"alpha bravo", 1}}}}},
        // punctuation in the stop-word list ends a run; counts add up
        {"alpha bravo, alpha bravo. alpha bravo", {2, 3}, {{2, {{"alpha bravo", 3}}}}},
        // every ideograph is a token; ideographs join without spaces
        {"北京大学北京大学",
         {2, 4},
         {{2, {{U("北京"), 2}, {U("大学"), 2}}}, {4, {{U("北京大学"), 2}}}}},
        // mixed: a space only after a token without CJK characters
        {"hello 世界 hello 世界",
         {2},
         {{2, {{U("hello 世"), 1}, {U("界hello"), 1}, {U("世界"), 1}}}}},
        // an extension-B ideograph (a surrogate pair) is one token
        {"𠀀𠀁𠀀𠀁", {2}, {{2, {{U("𠀀𠀁"), 2}}}}},
        {"😀 ok 😀 ok", {2}, {{2, {{U("😀 ok"), 2}}}}},
        // lengths below 1 are ignored, the rest sorted and taken once
        {"alpha bravo charlie",
         {3, 0, -1, 2, 2},
         {{2, {{"alpha bravo", 1}}}, {3, {{"alpha bravo charlie", 1}}}}},
        {"", {2, 3}, {}},
        {"the of and", {2}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Phrases(U(c.text), c.lengths), c.expected) << c.text;
    }
}

TEST(WordFrequencyTest, PhraseCountKeepsTheMostFrequentPerLength) {
    QMap<int, FrequencyList> out;
    std::atomic<bool> running{true};
    const QString text = QStringLiteral("red fox. red fox. red fox. blue jay. blue jay. old owl");
    EXPECT_EQ(GetPhraseFrequency(out, text, {2}, 2, &running), 1);
    const FrequencyList expected = {{"red fox", 3}, {"blue jay", 2}};
    EXPECT_EQ(out.value(2), expected);
}

TEST(WordFrequencyTest, FalseFlagGivesNothing) {
    std::atomic<bool> running{false};
    QMap<int, FrequencyList> phrases;
    EXPECT_EQ(
        GetPhraseFrequency(phrases, QStringLiteral("alpha bravo alpha bravo"), {2}, 20, &running),
        0);
    EXPECT_TRUE(phrases.isEmpty());
    FrequencyList words;
    EXPECT_EQ(GetWordFrequency(words, QStringLiteral("alpha bravo alpha"), 20, &running), 0);
    EXPECT_TRUE(words.isEmpty());
}

// A flag that turns false while a long text is counted ends the run at once.
TEST(WordFrequencyTest, StopFlagEndsALongRunEarly) {
    int repeats = 0;
    const QString text = LargeText(2 << 20, &repeats);
    const QList<int> lengths = {2, 3, 4, 5, 6};
    using Clock = std::chrono::steady_clock;

    const auto fullStart = Clock::now();
    const PhraseMaps full = Phrases(text, lengths);
    const auto fullTime = Clock::now() - fullStart;
    ASSERT_EQ(full.value(2).value("alpha bravo"), repeats);

    std::atomic<bool> running{true};
    std::atomic<bool> started{false};
    QMap<int, FrequencyList> stopped;
    Clock::duration stoppedTime{};
    std::thread worker([&] {
        const auto start = Clock::now();
        started = true;
        GetPhraseFrequency(stopped, text, lengths, 20, &running);
        stoppedTime = Clock::now() - start;
    });
    while (!started) {
        std::this_thread::yield();
    }
    running = false;
    worker.join();
    EXPECT_TRUE(stopped.isEmpty());
    EXPECT_LT(stoppedTime, fullTime / 4);
}

// Counting a text of about 4 MiB of nearly all distinct words and phrases stays within
// kMaxCountedEntries entries per table: the peak resident memory grows by less than
// 48 MiB (about 25 MiB here; tables without the bound take about 90 MiB), and a phrase
// and words that recur throughout keep their exact counts.
TEST(WordFrequencyTest, LargeTextStaysWithinTheMemoryBound) {
    int repeats = 0;
    const QString text = LargeText(4 << 20, &repeats);
    if (!sxtest::ResetPeakResident()) {
        GTEST_SKIP() << "the kernel cannot reset the peak resident size";
    }
    const qint64 before = sxtest::PeakResidentBytes();
    ASSERT_GT(before, 0);

    const PhraseMaps phrases = Phrases(text, {2, 3, 4, 5, 6});
    FrequencyList words;
    GetWordFrequency(words, text, 20);

    const qint64 growth = sxtest::PeakResidentBytes() - before;
    EXPECT_LT(growth, 48LL << 20) << growth;
    EXPECT_EQ(phrases.value(2).value("alpha bravo"), repeats);
    EXPECT_EQ(ToMap(words).value("alpha"), repeats);
    EXPECT_EQ(ToMap(words).value("bravo"), repeats);
}
