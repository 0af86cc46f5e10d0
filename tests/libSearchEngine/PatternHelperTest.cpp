// The pattern translation cache: its key, what it returns for regular
// expressions and for patterns that differ only in surrounding spaces, texts
// outside ASCII, least-recently-used eviction at 300 entries, and use from
// several threads at once.
#include "search/PatternHelper.h"

#include <gtest/gtest.h>
#include <xxhash.h>

#include <QStringList>
#include <atomic>
#include <thread>
#include <vector>

#include "search/QueryTranslator.h"

namespace {

class PatternHelperTest : public ::testing::Test {
protected:
    // Every test starts with an empty cache.
    void SetUp() override { CPatternHelper::Instance()->Release(); }
    void TearDown() override { CPatternHelper::Instance()->Release(); }
    CPatternHelper& Helper() { return *CPatternHelper::Instance(); }
};

quint64 Hash(const QByteArray& text) {
    return XXH3_64bits_withSeed(text.constData(), static_cast<size_t>(text.size()), 0);
}

// The key holds the text that is translated: trimmed, but for a phrase.
TEST_F(PatternHelperTest, KeyIsTheHashOfTypeFlagAndTranslatedText) {
    EXPECT_EQ(CPatternHelper::CacheKey("  foo bar\t", 0, false), Hash("0:0:foo bar"));
    EXPECT_EQ(CPatternHelper::CacheKey("  foo bar\t", 2, true), Hash("2:1:foo bar"));
    EXPECT_EQ(CPatternHelper::CacheKey("  foo bar\t", 1, false), Hash("1:0:  foo bar\t"));
    EXPECT_NE(CPatternHelper::CacheKey("foo", 1, false), CPatternHelper::CacheKey("foo", 1, true));
    EXPECT_NE(CPatternHelper::CacheKey("foo", 0, false), CPatternHelper::CacheKey("foo", 1, false));
}

TEST_F(PatternHelperTest, TranslatesOnceAndAnswersLaterCallsFromTheCache) {
    const QString first = Helper().Translate("report 2024", 0, false);
    EXPECT_EQ(first, TranslatePattern("report 2024", 0, false));
    EXPECT_TRUE(Helper().IsCached(CPatternHelper::CacheKey("report 2024", 0, false)));
    EXPECT_EQ(Helper().Translate("  report 2024  ", 0, false), first);
    const QString chinese = QString::fromUtf8("搜索引擎 \"ÄÖ\"");
    const QString translated = Helper().Translate(chinese, 1, true);
    EXPECT_EQ(translated, TranslatePattern(chinese, 1, true));
    EXPECT_EQ(Helper().Translate(chinese, 1, true), translated);
}

// A blank at the end once made "orange *" (nothing found), cached under the key of
// "orange", so every later "orange" found nothing too.
TEST_F(PatternHelperTest, APatternWithBlanksNeverSpoilsTheTrimmedOne) {
    for (const QString& pattern : {"orange ", "orange", " orange", "\torange\n"}) {
        EXPECT_EQ(Helper().Translate(pattern, 0, false), "orange*") << pattern.toStdString();
        EXPECT_EQ(Helper().Translate(pattern, 2, false), "orange*") << pattern.toStdString();
    }
    EXPECT_EQ(Helper().Translate(" orange ", 1, false), "\" orange \"");
    EXPECT_EQ(Helper().Translate("orange", 1, false), "\"orange\"");
}

// A syntax error is cached like any translation: empty, every time.
TEST_F(PatternHelperTest, ASyntaxErrorTranslatesEmptyFromTheCacheToo) {
    EXPECT_EQ(Helper().Translate("!orange", 2, false), QString());
    EXPECT_TRUE(Helper().IsCached(CPatternHelper::CacheKey("!orange", 2, false)));
    EXPECT_EQ(Helper().Translate(" !orange", 2, false), QString());
}

TEST_F(PatternHelperTest, RegularExpressionsPassUnchangedAndUncached) {
    EXPECT_EQ(Helper().Translate("  a.*b  ", 4, false), "  a.*b  ");
    EXPECT_FALSE(Helper().IsCached(CPatternHelper::CacheKey("  a.*b  ", 4, false)));
}

TEST_F(PatternHelperTest, EvictsTheLeastRecentlyUsedBeyond300) {
    const auto key = [](int n) {
        return CPatternHelper::CacheKey(QString("word%1").arg(n), 0, false);
    };
    for (int n = 0; n < CPatternHelper::kMaxCost; ++n) {
        Helper().Translate(QString("word%1").arg(n), 0, false);
    }
    for (int n = 0; n < CPatternHelper::kMaxCost; ++n) {
        ASSERT_TRUE(Helper().IsCached(key(n))) << n;
    }
    Helper().Translate("word0", 0, false);  // now the most recently used
    Helper().Translate("word300", 0, false);
    EXPECT_TRUE(Helper().IsCached(key(0)));
    EXPECT_FALSE(Helper().IsCached(key(1)));
    EXPECT_TRUE(Helper().IsCached(key(300)));
    Helper().Translate("word301", 0, false);
    EXPECT_FALSE(Helper().IsCached(key(2)));
    EXPECT_TRUE(Helper().IsCached(key(3)));
}

TEST_F(PatternHelperTest, ManyThreadsGetTheSameTranslations) {
    QStringList patterns;
    for (int n = 0; n < 40; ++n) {
        patterns << QString::fromUtf8("词%1 term%1").arg(n);
    }
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&] {
            for (int round = 0; round < 20; ++round) {
                for (const QString& pattern : patterns) {
                    if (Helper().Translate(pattern, 1, false) !=
                        TranslatePattern(pattern, 1, false)) {
                        ++wrong;
                    }
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong, 0);
}

}  // namespace
