// The segmenter singleton: Cut's shortest word per offset and its count, Keywords'
// counted and TF-IDF paths, behaviour without dictionaries, concurrent use, and one
// run over a real paragraph with the installed dictionary.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLinkedList>
#include <future>
#include <vector>

#include "SegmentFixture.h"
#include "TestEnvironment.h"
#include "segment/JieBa.h"

// Qt marks QLinkedList, which the word lists below use, as deprecated; this keeps the warnings
// about it quiet.
QT_WARNING_DISABLE_DEPRECATED

namespace {

using WordList = QLinkedList<QPair<int, int>>;
using KeywordList = QList<QPair<QString, int>>;

// Gives a standard container of standard pairs, whose offsets and lengths the test framework can
// print when a comparison fails.
std::vector<std::pair<int, int>> ToVector(const WordList& words) {
    std::vector<std::pair<int, int>> result;
    for (const auto& w : words) {
        result.emplace_back(w.first, w.second);
    }
    return result;
}

}  // namespace

TEST(JieBaTest, CutKeepsShortestWordPerOffsetAndCountsAllWords) {
    const CJieBa jieba(sxtest::MakeSegmentFixture("seg"));
    ASSERT_TRUE(jieba.IsLoaded());
    WordList words;
    words.append(qMakePair(99, 1));  // replaced, not appended to
    // full mode: 北京 北京大学 大学 大学生 学生 生活 (6 words)
    EXPECT_EQ(jieba.Cut(words, "北京大学生活"), 6);
    // Offsets and lengths are in UTF-8 bytes, three for each of these characters. 北京大学 shares
    // offset 0 with 北京, and 大学生 shares offset 6 with 大学; the longer words are dropped from the
    // list but still counted, hence 6 words and 4 entries.
    const std::vector<std::pair<int, int>> expected = {{0, 6}, {6, 6}, {9, 6}, {12, 6}};
    EXPECT_EQ(ToVector(words), expected);

    EXPECT_EQ(jieba.Cut(words, ""), 0);
    EXPECT_TRUE(words.isEmpty());
}

TEST(JieBaTest, KeywordsCountRepeatedWordsHighestFirst) {
    const CJieBa jieba(sxtest::MakeSegmentFixture("seg"));
    KeywordList out;
    // mixed mode: 北京 生活 北京大学 北京
    EXPECT_EQ(jieba.Keywords(out, QStringLiteral("北京生活北京大学北京"), 2), 2);
    // 生活 and 北京大学 both occur once, and only one place is left. 生活 comes first in the text but
    // loses, so ties do not go by position.
    const KeywordList expected = {{QStringLiteral("北京"), 2}, {QStringLiteral("北京大学"), 1}};
    EXPECT_EQ(out, expected);
}

TEST(JieBaTest, KeywordsFallBackToTfIdfWhenNothingRepeats) {
    const CJieBa jieba(sxtest::MakeSegmentFixture("seg"));
    KeywordList out;
    // No word occurs twice, so the counted path yields nothing. The fallback finds two words
    // although five were asked for, and reports 1 as the count of each.
    EXPECT_EQ(jieba.Keywords(out, QStringLiteral("生活张小明"), 5), 2);
    const KeywordList expected = {{QStringLiteral("张小明"), 1}, {QStringLiteral("生活"), 1}};
    EXPECT_EQ(out, expected);

    // only stop words and single characters: the fallback finds nothing either
    out = {{QStringLiteral("old"), 7}};
    EXPECT_EQ(jieba.Keywords(out, QStringLiteral("人民的，我，人民"), 5), 0);
    EXPECT_TRUE(out.isEmpty());
}

TEST(JieBaTest, MissingDictionaryLogsAndYieldsNothing) {
    // One missing file is enough to leave the whole segmenter unloaded; the other dictionary files
    // stay in place.
    const QDir dir(sxtest::MakeSegmentFixture("broken"));
    QFile::remove(dir.filePath("idf.txt"));
    // The message is written while the object is constructed, so capturing has to start before
    // that.
    testing::internal::CaptureStdout();
    const CJieBa jieba(dir.path());
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(jieba.IsLoaded());
    EXPECT_NE(log.find("NOT loaded"), std::string::npos) << log;
    EXPECT_NE(log.find(dir.filePath("idf.txt").toStdString()), std::string::npos) << log;

    WordList words;
    words.append(qMakePair(0, 3));
    EXPECT_EQ(jieba.Cut(words, "北京"), 0);
    EXPECT_TRUE(words.isEmpty());
    KeywordList out = {{QStringLiteral("kept"), 1}};
    // With nothing loaded, Keywords returns 0 and leaves the caller's list alone, while Cut above
    // empties its list. The repeated word would otherwise have been counted.
    EXPECT_EQ(jieba.Keywords(out, QStringLiteral("北京北京"), 5), 0);
    EXPECT_EQ(out.size(), 1);
}

TEST(JieBaTest, ConcurrentCutsAgreeWithSingleThreadedResults) {
    const CJieBa jieba(sxtest::MakeSegmentFixture("seg"));
    const std::string text = "北京大学生活张小明中华共和国我是北京";
    WordList reference;
    const int count = jieba.Cut(reference, text);
    KeywordList referenceKeywords;
    jieba.Keywords(referenceKeywords, QString::fromStdString(text), 3);
    std::vector<std::future<bool>> workers;
    for (int t = 0; t < 8; ++t) {
        // The async policy forces real threads; the default could run the work one after another
        // inside get. The threads share the one segmenter but each fills its own lists.
        workers.push_back(std::async(std::launch::async, [&] {
            bool same = true;
            for (int i = 0; i < 200 && same; ++i) {
                WordList words;
                KeywordList keywords;
                same = jieba.Cut(words, text) == count && words == reference &&
                       jieba.Keywords(keywords, QString::fromStdString(text), 3) ==
                           referenceKeywords.size() &&
                       keywords == referenceKeywords;
            }
            return same;
        }));
    }
    for (auto& worker : workers) {
        // Waiting here also keeps the locals that the threads use by reference alive until they
        // are done.
        EXPECT_TRUE(worker.get());
    }
}

TEST(JieBaTest, RealDictionaryOnChineseParagraph) {
    CJieBa* jieba = CSingleton<CJieBa>::Instance();
    ASSERT_TRUE(jieba->IsLoaded());
    EXPECT_EQ(CSingleton<CJieBa>::Instance(), jieba);

    // 北京大学: full mode finds 北京 and 北京大学 at offset 0; Cut keeps 北京
    const std::string run = "北京大学的研究人员在人工智能领域取得了重要进展";
    WordList words;
    const int all = jieba->Cut(words, run);
    ASSERT_FALSE(words.isEmpty());
    EXPECT_EQ(words.first(), qMakePair(0, 6));
    // At least 北京大学 is counted but dropped, because 北京 starts at the same offset.
    EXPECT_GT(all, words.size());
    // Starting at -1 lets a word at offset 0 pass. Strictly rising offsets mean that no offset is
    // listed twice.
    int previous = -1;
    for (const auto& w : words) {
        EXPECT_GT(w.first, previous);
        EXPECT_LE(w.first + w.second, static_cast<int>(run.size()));
        previous = w.first;
    }

    const QString paragraph = QStringLiteral(
        "北京大学是中国著名的综合性大学。每年都有很多学生在这里学习和生活。"
        "最近，学校的研究人员在人工智能领域取得了重要进展，人工智能的研究吸引了更多学生。");
    KeywordList keywords;
    EXPECT_EQ(jieba->Keywords(keywords, paragraph, 3), 3);
    ASSERT_EQ(keywords.size(), 3);
    EXPECT_EQ(keywords[0], qMakePair(QStringLiteral("人工智能"), 2));
    EXPECT_EQ(keywords[1], qMakePair(QStringLiteral("学生"), 2));
    // Only the count is fixed for the third place, not which of the repeated words takes it.
    EXPECT_EQ(keywords[2].second, 2);
}
