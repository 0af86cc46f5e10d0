// The window's usage events: the daily start event comes once a day and starts
// the day's counters again; its parameters and the search type names.
#include <gtest/gtest.h>

#include <QDate>

#include "settings/SettingAccess.h"
#include "window/UsageEvents.h"
#include "window/WindowSettingNames.h"

namespace {

// Runs the daily start event and its parameter builder with the settings opened before and
// released after each fixture test. The daily test writes the day and the counters, calls
// DailyStart and reads them back through Stored; the parameter test passes its facts in directly.
// The search type names need no settings and so use no fixture.
class UsageEventsTest : public ::testing::Test {
protected:
    void SetUp() override { InitSettings(); }
    void TearDown() override { ReleaseSettings(); }

    static QString Stored(const char* name) {
        QString value;
        GetSettingValue(name, value);
        return value;
    }
};

TEST_F(UsageEventsTest, TheFirstStartOfADayCountsOnceAndStartsTheCountersAgain) {
    // Day 0 can't be today, so the next DailyStart sees a new day.
    ASSERT_TRUE(SetSettingValue(kSettingLastStartDay, "0"));
    ASSERT_TRUE(SetSettingValue(kSettingSearchCount, "37"));
    ASSERT_TRUE(SetSettingValue(kSettingPreviewCount, "12"));
    EXPECT_TRUE(CUsageEvents::DailyStart({}));
    EXPECT_EQ(Stored(kSettingLastStartDay), QString::number(QDate::currentDate().toJulianDay()));
    EXPECT_EQ(Stored(kSettingSearchCount), "0");
    EXPECT_EQ(Stored(kSettingPreviewCount), "0");
    // A value other than 0 shows that the second call on the same day returns false and also
    // leaves the counters alone.
    ASSERT_TRUE(SetSettingValue(kSettingSearchCount, "5"));
    EXPECT_FALSE(CUsageEvents::DailyStart({}));
    EXPECT_EQ(Stored(kSettingSearchCount), "5");
}

TEST_F(UsageEventsTest, DailyStartParametersDescribeTheStart) {
    // The last two facts are counts, reported in whole tens: 9 gives 0, 10 gives 1, 25 gives 2 and
    // 99 gives 9. The third row sets the two flags differently, which shows that the first drives
    // file_view_float and the second the type.
    const struct {
        CUsageEvents::StartFacts facts;
        bool single;
        const char* theme;
        const char* docked;
        const char* singleText;
        const char* type;
        int views;
        int searches;
    } cases[] = {
        {{0, false, false, 9, 10}, false, "system", "no", "no", "manual", 0, 1},
        {{1, true, true, 25, 99}, true, "light", "yes", "yes", "auto", 2, 9},
        {{2, false, true, 0, 0}, false, "dark", "no", "no", "auto", 0, 0},
    };
    for (const auto& c : cases) {
        const QVariantMap params = CUsageEvents::DailyStartParams(c.facts, c.single);
        EXPECT_EQ(params.value("theme").toString(), c.theme);
        EXPECT_EQ(params.value("file_view_float").toString(), c.docked);
        EXPECT_EQ(params.value("file_view_single").toString(), c.singleText);
        EXPECT_EQ(params.value("type").toString(), c.type);
        EXPECT_EQ(params.value("pre_view_times").toInt(), c.views);
        EXPECT_EQ(params.value("pre_search_times").toInt(), c.searches);
        EXPECT_EQ(params.value("release").toString(), "OCR");
        // Seven parameters are compared above; the total makes an added or dropped one show up.
        EXPECT_EQ(params.size(), 12);
    }
}

// 4 and 0 share the name "fuzzy", so the name doesn't lead back to a single type.
TEST(UsageEventsNamesTest, SearchTypesHaveTheirEventNames) {
    EXPECT_EQ(CUsageEvents::SearchTypeName(2), "advance");
    EXPECT_EQ(CUsageEvents::SearchTypeName(1), "whole");
    EXPECT_EQ(CUsageEvents::SearchTypeName(4), "fuzzy");
    EXPECT_EQ(CUsageEvents::SearchTypeName(0), "fuzzy");
}

}  // namespace
