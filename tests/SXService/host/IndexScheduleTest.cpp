// The schedule setting's value forms and the retry pause.
#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "host/IndexSchedule.h"

namespace {

// Compares all three fields for every value, so a Daily result must leave periodMs at 0, and
// Hourly and Off results must leave time as a default, invalid QTime.
TEST(IndexScheduleTest, ValueFormsGiveDailyHourlyOrOff) {
    struct Case {
        const char* value;
        IndexSchedule::Kind kind;
        QTime time;
        int periodMs;
    };
    // Hours become milliseconds: 1.5 * 3600000 = 5400000. 596 gives 2145600000, below the signed
    // 32-bit limit of 2147483647, while 600 would give 2160000000. A period that cannot be used
    // stays Hourly with 0, distinct from Off.
    const Case kCases[] = {
        {"07:30", IndexSchedule::Daily, QTime(7, 30), 0},
        {"00:00", IndexSchedule::Daily, QTime(0, 0), 0},
        {"23:59", IndexSchedule::Daily, QTime(23, 59), 0},
        {"1.5", IndexSchedule::Hourly, QTime(), 5400000},
        {"24", IndexSchedule::Hourly, QTime(), 86400000},
        {"596", IndexSchedule::Hourly, QTime(), 2145600000},  // still fits 32 bits
        {"600", IndexSchedule::Hourly, QTime(), 0},           // does not: no timer
        {"0.0000000001", IndexSchedule::Hourly, QTime(), 0},  // under 1 ms: no timer
        {"0", IndexSchedule::Off, QTime(), 0},
        {"-2", IndexSchedule::Off, QTime(), 0},
        {"abc", IndexSchedule::Off, QTime(), 0},
        {"24:00", IndexSchedule::Off, QTime(), 0},
        {"07:60", IndexSchedule::Off, QTime(), 0},
        {"", IndexSchedule::Off, QTime(), 0},
        {"nan", IndexSchedule::Off, QTime(), 0},
    };
    for (const Case& c : kCases) {
        const IndexSchedule schedule = ParseIndexSchedule(c.value);
        EXPECT_EQ(schedule.kind, c.kind) << c.value;
        EXPECT_EQ(schedule.time, c.time) << c.value;
        EXPECT_EQ(schedule.periodMs, c.periodMs) << c.value;
    }
}

TEST(IndexScheduleTest, RetryPauseIsWholeSecondsFromTenToThirty) {
    SX_RUN_IN_OWN_PROCESS();
    bool sawLow = false;
    bool sawHigh = false;
    // There are 21 possible pauses; if they are drawn evenly, 2000 draws practically cannot miss
    // either end.
    for (int i = 0; i < 2000; ++i) {
        const int pause = ScheduleRetryPauseMs();
        ASSERT_GE(pause, 10000);
        ASSERT_LE(pause, 30000);
        ASSERT_EQ(pause % 1000, 0);
        sawLow = sawLow || pause == 10000;
        sawHigh = sawHigh || pause == 30000;
    }
    EXPECT_TRUE(sawLow);
    EXPECT_TRUE(sawHigh);
    // 51 s is shorter than a minute, so on-time ticks cannot step over the scheduled minute,
    // though two may land in it, as at 07:30:05 and 07:30:56.
    EXPECT_EQ(ScheduleTickMs(), 51000);
}

}  // namespace
