// The index manager's schedule: how the setting arms the timer, that a reload
// leaves one binding, the daily tick (once a day, in the scheduled minute), and a
// refused scheduled sync retried on timers while the main thread keeps serving.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimer>
#include <memory>

#include "ChildProcess.h"
#include "IndexMgrFixture.h"
#include "StdoutCapture.h"
#include "TestEnvironment.h"
#include "indexer/IndexProgress.h"
#include "settings/SettingAccess.h"
#include "settings/SettingNames.h"
#include "store/IndexRenewStatAuto.h"

namespace {

constexpr char kScheduled[] = "Schedule to sync index.";
constexpr char kBusy[] = "Indexing engine is busy.";
constexpr char kSynced[] = "IndexMgr sync index rule.";
constexpr char kRetry[] = "Schedule to sync index, retry ";

// Counts the timeouts of a timer from now on (until the timer's connections are
// dropped by a schedule reload).
std::shared_ptr<int> CountTicks(QTimer* timer) {
    auto ticks = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [ticks] { ++*ticks; });
    return ticks;
}

class IndexMgrScheduleTest : public IndexMgrFixture {
protected:
    void SetSchedule(const QString& value) {
        ASSERT_TRUE(SetSettingValue(kSettingIndexSchedule, value));
        Mgr()->SyncSchedule();
    }

    // Keeps indexing "running": a renew stays open (so the status loop never marks
    // the pass done) and the tally has open work.
    // The first pass must be over first: a pass that ends meanwhile would mark
    // the tally finished over the held work.
    void HoldBusy() {
        ASSERT_TRUE(sxtest::WaitUntil([] { return CIndexProgress::Instance()->IsFinished(); }));
        m_busy = std::make_unique<CIndexRenewStatAuto>();
        CIndexProgress::Instance()->AddTotal(IndexProgressStage::ScanFile, 1);
    }
    void ReleaseBusy() {
        m_busy.reset();
        CIndexProgress::Instance()->Finish();
    }

    std::unique_ptr<CIndexRenewStatAuto> m_busy;
};

TEST_F(IndexMgrScheduleTest, SettingValueArmsTheTimerAndSaysWhat) {
    struct Case {
        const char* value;
        bool active;
        int intervalMs;
        const char* line;
    };
    const Case kCases[] = {
        {"07:30", true, 51000, "Auto index at every day 07:30."},
        {"1.5", true, 5400000, "Auto index at every 1.5 hour(s)."},
        {"0", false, 0, "Auto index is disabled."},
        {"07:30", true, 51000, "Auto index at every day 07:30."},
        {"-2", false, 0, "Auto index is disabled."},
        {"1.5", true, 5400000, "Auto index at every 1.5 hour(s)."},
        {"abc", false, 0, "Auto index is disabled."},
        {"07:30", true, 51000, "Auto index at every day 07:30."},
        {"24:00", false, 0, "Auto index is disabled."},
        {"1.5", true, 5400000, "Auto index at every 1.5 hour(s)."},
        {"600", false, 0, "Auto index at every 600 hour(s)."},  // too long for a timer
    };
    QTimer* timer = Access().ScheduleTimer();
    {
        sxtest::StdoutCapture out;
        Mgr()->SyncSchedule();  // no setting yet: nothing changes, nothing said
        EXPECT_FALSE(timer->isActive());
        EXPECT_TRUE(out.LinesContaining("Auto index").isEmpty());
    }
    for (const Case& c : kCases) {
        sxtest::StdoutCapture out;
        SetSchedule(c.value);
        EXPECT_EQ(timer->isActive(), c.active) << c.value;
        if (c.active) {
            EXPECT_EQ(timer->interval(), c.intervalMs) << c.value;
        }
        EXPECT_EQ(out.LinesContaining("Auto index").size(), 1) << c.value;
        EXPECT_EQ(out.LinesContaining(c.line).size(), 1) << c.value;
    }
}

TEST_F(IndexMgrScheduleTest, ReloadingTheScheduleLeavesOneBinding) {
    // 0.0001 hours: a timer of about a third of a second. The manager is not
    // started, so every sync the timer starts is refused with one line.
    sxtest::StdoutCapture out;
    SetSchedule("0.0001");
    SetSchedule("0.0001");
    QTimer* timer = Access().ScheduleTimer();
    const auto ticks = CountTicks(timer);
    ASSERT_TRUE(sxtest::WaitUntil([&] { return *ticks >= 3; }, 10000));
    SetSchedule("0");  // stops the timer and drops its bindings, the counter's too
    EXPECT_FALSE(timer->isActive());
    const int fired = *ticks;
    ASSERT_TRUE(sxtest::WaitUntil([&] { return Access().RunningSyncThreads() == 0; }));
    EXPECT_EQ(out.LinesContaining("sync refused").size(), fired);
}

TEST_F(IndexMgrScheduleTest, DailyTickSyncsOnceADayInTheScheduledMinute) {
    SX_RUN_IN_OWN_PROCESS();
    qputenv("SX_SCHEDULE_TICK_MS", "20");
    qputenv("SX_SCHEDULE_RETRY_MS", "50");
    qputenv("SX_INDEXER_STATUS_MS", "50");
    UseNoDrives();
    ASSERT_TRUE(StartManager());
    CIndexProgress* progress = CIndexProgress::Instance();
    ASSERT_TRUE(sxtest::WaitUntil([&] { return progress->IsFinished(); }));

    QDateTime now(QDate(2030, 5, 1), QTime(7, 29, 50));
    CIndexMgrTestAccess::SetClock([&now] { return now; });
    sxtest::StdoutCapture out;
    SetSchedule("07:30");
    const auto ticks = CountTicks(Access().ScheduleTimer());
    const auto waitTicks = [&](int n) {
        const int target = *ticks + n;
        return sxtest::WaitUntil([&] { return *ticks >= target; });
    };
    ASSERT_TRUE(waitTicks(5));
    EXPECT_EQ(out.LinesContaining(kScheduled).size(), 0);

    now = QDateTime(QDate(2030, 5, 1), QTime(7, 30, 5));
    ASSERT_TRUE(sxtest::WaitUntil([&] { return out.LinesContaining(kSynced).size() == 1; }));
    now = QDateTime(QDate(2030, 5, 1), QTime(7, 30, 55));  // the minute's second tick
    ASSERT_TRUE(waitTicks(5));
    now = QDateTime(QDate(2030, 5, 1), QTime(7, 31, 10));
    ASSERT_TRUE(waitTicks(5));
    EXPECT_EQ(out.LinesContaining(kScheduled).size(), 1);

    ASSERT_TRUE(sxtest::WaitUntil([&] { return progress->IsFinished(); }));
    now = QDateTime(QDate(2030, 5, 2), QTime(7, 30, 1));
    EXPECT_TRUE(sxtest::WaitUntil([&] { return out.LinesContaining(kSynced).size() == 2; }));
    EXPECT_EQ(out.LinesContaining(kScheduled).size(), 2);
}

TEST_F(IndexMgrScheduleTest, BusyScheduledSyncIsRetriedOnTimersFiveTimesInAll) {
    SX_RUN_IN_OWN_PROCESS();
    qputenv("SX_SCHEDULE_TICK_MS", "20");
    qputenv("SX_SCHEDULE_RETRY_MS", "100");
    UseNoDrives();
    ASSERT_TRUE(StartManager());
    HoldBusy();

    CIndexMgrTestAccess::SetClock([] { return QDateTime(QDate(2030, 5, 1), QTime(7, 30)); });
    // The main thread must keep serving events through the pauses.
    int served = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&served] { ++served; });
    ticker.start(10);
    sxtest::StdoutCapture out;
    SetSchedule("07:30");
    ASSERT_TRUE(
        sxtest::WaitUntil([&] { return !out.LinesContaining(kRetry + QString("5.")).isEmpty(); }));
    const auto ticks = CountTicks(Access().ScheduleTimer());
    // Well past another pause: a sixth try would have come by now.
    ASSERT_TRUE(sxtest::WaitUntil([&] { return *ticks >= 15; }));
    ASSERT_TRUE(sxtest::WaitUntil([&] { return Access().RunningSyncThreads() == 0; }));

    EXPECT_EQ(out.LinesContaining(kScheduled).size(), 1);
    EXPECT_EQ(out.LinesContaining(kBusy).size(), 5);
    const QStringList retries = out.LinesContaining(kRetry);
    ASSERT_EQ(retries.size(), 5);
    for (int i = 0; i < retries.size(); ++i) {
        EXPECT_TRUE(retries[i].endsWith(kRetry + QString::number(i + 1) + ".")) << i;
    }
    EXPECT_EQ(out.LinesContaining(kSynced).size(), 0);
    EXPECT_GE(served, 20);  // four pauses of 100 ms at least, ticked every 10 ms
}

TEST_F(IndexMgrScheduleTest, ScheduledSyncGoesAheadOnceIndexingIsDone) {
    SX_RUN_IN_OWN_PROCESS();
    qputenv("SX_SCHEDULE_TICK_MS", "20");
    // Pauses long enough that a loaded machine sees the second refusal and frees
    // the engine before the tries run out.
    qputenv("SX_SCHEDULE_RETRY_MS", "2000");
    UseNoDrives();
    ASSERT_TRUE(StartManager());
    HoldBusy();

    CIndexMgrTestAccess::SetClock([] { return QDateTime(QDate(2030, 5, 1), QTime(7, 30)); });
    sxtest::StdoutCapture out;
    SetSchedule("07:30");
    ASSERT_TRUE(
        sxtest::WaitUntil([&] { return !out.LinesContaining(kRetry + QString("2.")).isEmpty(); }));
    ReleaseBusy();
    ASSERT_TRUE(sxtest::WaitUntil([&] { return out.LinesContaining(kSynced).size() == 1; }));

    EXPECT_EQ(out.LinesContaining(kBusy).size(), 2);
    EXPECT_EQ(out.LinesContaining(kRetry).size(), 2);
    EXPECT_EQ(out.LinesContaining(kScheduled).size(), 1);
}

TEST_F(IndexMgrScheduleTest, ForceSettingDecidesWhetherABusySyncGoesAhead) {
    UseNoDrives();
    ASSERT_TRUE(StartManager());
    HoldBusy();
    struct Case {
        const char* force;
        bool synced;
    };
    const Case kCases[] = {{"0", false}, {"1", true}, {"abc", false}, {"2", true}};
    for (const Case& c : kCases) {
        sxtest::StdoutCapture out;
        ASSERT_TRUE(SetSettingValue(kSettingForceRescan, c.force));
        EXPECT_EQ(Access().SyncIndex(), c.synced) << c.force;
        EXPECT_EQ(out.LinesContaining(kBusy).size(), c.synced ? 0 : 1) << c.force;
        EXPECT_EQ(out.LinesContaining(kSynced).size(), c.synced ? 1 : 0) << c.force;
    }
}

}  // namespace
