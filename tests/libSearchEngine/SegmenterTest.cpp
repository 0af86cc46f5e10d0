// The segmentation engine on a fixture dictionary: full-mode words, the mixed-mode
// path with the HMM for unknown runs, stop words, TF-IDF ranking and load errors.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <string>
#include <utility>
#include <vector>

#include "SegmentFixture.h"
#include "TestEnvironment.h"
#include "segment/Segmenter.h"

namespace {

std::unique_ptr<CSegmenter> LoadFixture() {
    std::string error;
    auto segmenter = CSegmenter::Create(SegmentFilesIn(sxtest::MakeSegmentFixture("seg")), error);
    EXPECT_TRUE(segmenter) << error;
    return segmenter;
}

using Words = std::vector<std::pair<int, int>>;

Words ToPairs(const std::vector<SegmentWord>& words) {
    Words pairs;
    for (const SegmentWord& w : words) {
        pairs.emplace_back(w.offset, w.length);
    }
    return pairs;
}

}  // namespace

// Every ideograph is 3 bytes, so offsets are 3 x the character index.
TEST(SegmenterTest, FullModeEmitsEveryWordAndUncoveredSingles) {
    const auto segmenter = LoadFixture();
    ASSERT_TRUE(segmenter);
    struct Case {
        std::string text;
        Words expected;
    };
    const Case cases[] = {
        // 北京 北京大学 | 京 covered | 大学 大学生 | 学生 | 生活 | 活 covered
        {"北京大学生活", {{0, 6}, {0, 12}, {6, 6}, {6, 9}, {9, 6}, {12, 6}}},
        // single characters no word covers appear, dictionary or not
        {"我是北京龘", {{0, 3}, {3, 3}, {6, 6}, {12, 3}}},
        // a user dictionary word without frequency is a word
        {"共和国", {{0, 9}}},
        // an ill-formed byte is one unit of its own
        {"\xff北京", {{0, 1}, {1, 6}}},
        {"", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToPairs(segmenter->CutAll(c.text)), c.expected) << c.text;
    }
}

TEST(SegmenterTest, MixedModeTakesLikeliestPathAndHmmForUnknownRuns) {
    const auto segmenter = LoadFixture();
    ASSERT_TRUE(segmenter);
    struct Case {
        std::string text;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        // two likely words beat three: not 北京|大学生|活
        {"北京大学生活", {"北京大学", "生活"}},
        // 张小明 is in no dictionary: the HMM joins it into one word
        {"北京张小明生活", {"北京", "张小明", "生活"}},
        // letters and digits stay one word, spaces go, punctuation stands alone
        {"Qt5 是，北京 abc", {"Qt5", "是", "，", "北京", "abc"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(segmenter->CutMix(c.text), c.expected) << c.text;
    }
}

// A dictionary word that goes on past the ideographs ("阿Q") is no word of the run:
// the path ends with the run, and the letters stay a word of their own.
TEST(SegmenterTest, MixedModeKeepsWordsInsideTheIdeographicRun) {
    const QDir dir(sxtest::MakeSegmentFixture("past-run"));
    QByteArray dict = sxtest::ReadFile(dir.filePath("dict.txt"));
    ASSERT_FALSE(dict.isEmpty());
    sxtest::WriteFile(dir.filePath("dict.txt"), dict + "北京X 100000 n\n");
    std::string error;
    const auto segmenter = CSegmenter::Create(SegmentFilesIn(dir.path()), error);
    ASSERT_TRUE(segmenter) << error;
    EXPECT_EQ(segmenter->CutMix("北京X大学"), (std::vector<std::string>{"北京", "X", "大学"}));
    EXPECT_EQ(segmenter->CutMix("北X"), (std::vector<std::string>{"北", "X"}));
}

TEST(SegmenterTest, StopWordsAreExactMembers) {
    const auto segmenter = LoadFixture();
    ASSERT_TRUE(segmenter);
    EXPECT_TRUE(segmenter->IsStopWord("的"));
    EXPECT_TRUE(segmenter->IsStopWord("人民"));
    EXPECT_TRUE(segmenter->IsStopWord("，"));
    EXPECT_FALSE(segmenter->IsStopWord("北京"));
    EXPECT_FALSE(segmenter->IsStopWord("人"));
}

TEST(SegmenterTest, KeywordsRankByTfIdfWithMedianForUnknownWords) {
    const auto segmenter = LoadFixture();
    ASSERT_TRUE(segmenter);
    // 生活 idf 3; 张小明 unknown, takes the median 5
    EXPECT_EQ(segmenter->ExtractKeywords("生活张小明", 5),
              (std::vector<std::string>{"张小明", "生活"}));
    // term frequency counts: 生活 twice (2/3 x 3) beats 北京 once (1/3 x 5)
    EXPECT_EQ(segmenter->ExtractKeywords("生活北京生活", 5),
              (std::vector<std::string>{"生活", "北京"}));
    // stop words and single characters never rank; topN cuts
    EXPECT_EQ(segmenter->ExtractKeywords("人民的北京我中华", 1),
              (std::vector<std::string>{"中华"}));
    EXPECT_TRUE(segmenter->ExtractKeywords("北京", 0).empty());
}

TEST(SegmenterTest, LoadErrorsNameTheFileAndReason) {
    struct Case {
        const char* file;
        QByteArray contents;  // null: the file is removed
        const char* expected;
    };
    const Case cases[] = {
        {"dict.txt", QByteArray(), "dict.txt"},
        {"dict.txt", "北京 many n\n", "dict.txt:1"},
        {"dict.txt", "北京 0\n", "no word with a positive frequency"},
        {"hmm_model.utf8", "start\tB\t-0.5\n", "start"},
        {"hmm_model.utf8", "start\tX\t-0.5\n", "hmm_model.utf8:1"},
        {"idf.txt", "北京\n", "idf.txt:1"},
        {"user.dict.utf8", QByteArray(), "user.dict.utf8"},
        {"stop_words.utf8", QByteArray(), "stop_words.utf8"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QDir dir(sxtest::MakeSegmentFixture(QStringLiteral("bad%1").arg(n++)));
        const QString path = dir.filePath(c.file);
        if (c.contents.isNull()) {
            QFile::remove(path);
        } else {
            sxtest::WriteFile(path, c.contents);
        }
        std::string error;
        EXPECT_FALSE(CSegmenter::Create(SegmentFilesIn(dir.path()), error)) << c.file;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
}
