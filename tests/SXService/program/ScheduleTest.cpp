// The running service follows its schedule setting: every so many hours (here a
// fraction of a second), daily in the scheduled minute, and a reload through
// SyncSchedule switches it off.
#include <QTime>

#include "ServiceProgramTest.h"
#include "TestEnvironment.h"
#include "settings/SettingAccess.h"
#include "settings/SettingNames.h"
#include "store/IndexStat.h"

class ScheduleTest : public CServiceProgramTest {
protected:
    int FullSyncs() const { return LogCount(QStringLiteral("IndexMgr sync index rule.")); }
};

TEST_F(ScheduleTest, HourlyScheduleSyncsAgainAndAgainUntilSwitchedOff) {
    ASSERT_TRUE(SetSettingValue(kSettingIndexSchedule, QStringLiteral("0.0003")));  // 1.08 s
    auto service = StartForeground();
    EXPECT_EQ(LogCount(QStringLiteral("Auto index at every 0.0003 hour(s).")), 1);
    EXPECT_TRUE(sxtest::WaitUntil([this] { return FullSyncs() >= 2; }, 30000)) << FullSyncs();

    ASSERT_TRUE(SetSettingValue(kSettingIndexSchedule, QStringLiteral("0")));
    EXPECT_EQ(Result(QStringLiteral("SyncSchedule")), QJsonValue(true));
    EXPECT_EQ(LogCount(QStringLiteral("Auto index is disabled.")), 1);
}

TEST_F(ScheduleTest, DailyScheduleLoadedBySyncScheduleSyncsInItsMinute) {
    m_env.insert(QStringLiteral("SX_SCHEDULE_TICK_MS"), QStringLiteral("200"));
    auto service = StartForeground();
    // The schedule comes once the first pass is over, so its sync is not refused.
    ASSERT_TRUE(
        sxtest::WaitUntil([] { return CIndexStat().Block()->nState == IndexStatDone; }, 30000));
    // Leave room for the first short tick inside the minute chosen.
    ASSERT_TRUE(sxtest::WaitUntil([] { return QTime::currentTime().second() < 50; }, 15000));
    const QString minute = QTime::currentTime().toString(QStringLiteral("hh:mm"));
    ASSERT_TRUE(SetSettingValue(kSettingIndexSchedule, minute));
    EXPECT_EQ(Result(QStringLiteral("SyncSchedule")), QJsonValue(true));
    EXPECT_EQ(LogCount(QStringLiteral("Auto index at every day %1.").arg(minute)), 1);
    EXPECT_TRUE(sxtest::WaitUntil(
        [this] { return LogCount(QStringLiteral("Schedule to sync index.")) >= 1; }, 15000));
    EXPECT_TRUE(sxtest::WaitUntil([this] { return FullSyncs() >= 1; }, 15000));
}
