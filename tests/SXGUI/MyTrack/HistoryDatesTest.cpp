// Date groups at local midnights, under two time zones and across changes of
// daylight-saving time (the boundaries are calendar days, not multiples of 24
// hours), and the local-time texts of the rows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "HistoryTestSetup.h"
#include "MyTrack/HistoryDates.h"
#include "TestLanguagePack.h"

namespace {

// Runs the test body under TZ=zone and puts the old zone back.
class ZoneScope {
public:
    explicit ZoneScope(const char* zone) {
        const char* old = std::getenv("TZ");
        m_had = old != nullptr;
        m_old = m_had ? old : "";
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneScope() {
        if (m_had) {
            setenv("TZ", m_old.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    bool m_had = false;
    std::string m_old;
};

struct BoundaryCase {
    const char* zone;
    qint64 now;       // the moment the groups are taken
    qint64 midnight;  // the local midnight of the boundary, as fixed epoch seconds
    TimePeriod atMidnight;
    TimePeriod secondBefore;
};

// Epoch seconds worked out for these zones' rules; a boundary computed as a
// multiple of 24 hours would miss by an hour on the days after a change.
const BoundaryCase kBoundaries[] = {
    // Berlin, summer time began on 2026-03-29: now 2026-03-30 12:00 CEST.
    {"Europe/Berlin", 1774864800, 1774821600, TP_TODAY, TP_YESTERDAY},           // 03-30 00:00
    {"Europe/Berlin", 1774864800, 1774738800, TP_YESTERDAY, TP_LAST_7_DAYS},     // 03-29 00:00 CET
    {"Europe/Berlin", 1774864800, 1774220400, TP_LAST_7_DAYS, TP_LAST_30_DAYS},  // 03-23 00:00
    {"Europe/Berlin", 1774864800, 1772233200, TP_LAST_30_DAYS, TP_EARLIER},      // 02-28 00:00
    // Berlin, summer time ended on 2026-10-25: now 2026-10-26 12:00 CET.
    {"Europe/Berlin", 1793012400, 1792969200, TP_TODAY, TP_YESTERDAY},
    {"Europe/Berlin", 1793012400, 1792879200, TP_YESTERDAY, TP_LAST_7_DAYS},
    {"Europe/Berlin", 1793012400, 1792360800, TP_LAST_7_DAYS, TP_LAST_30_DAYS},
    {"Europe/Berlin", 1793012400, 1790373600, TP_LAST_30_DAYS, TP_EARLIER},
    // New York, daylight time began on 2026-03-08: now 2026-03-10 12:00 EDT.
    {"America/New_York", 1773158400, 1773115200, TP_TODAY, TP_YESTERDAY},
    {"America/New_York", 1773158400, 1773028800, TP_YESTERDAY, TP_LAST_7_DAYS},
    {"America/New_York", 1773158400, 1772514000, TP_LAST_7_DAYS, TP_LAST_30_DAYS},
    {"America/New_York", 1773158400, 1770526800, TP_LAST_30_DAYS, TP_EARLIER},
    // Santiago skips the midnight of 2026-09-06 (00:00 becomes 01:00): that day
    // begins at 01:00 -03. Now 2026-09-06 12:00.
    {"America/Santiago", 1788706800, 1788667200, TP_TODAY, TP_YESTERDAY},
    {"America/Santiago", 1788706800, 1788580800, TP_YESTERDAY, TP_LAST_7_DAYS},
};

TEST(HistoryDatesTest, GroupsChangeExactlyAtLocalMidnights) {
    for (const BoundaryCase& c : kBoundaries) {
        ZoneScope zone(c.zone);
        const CDateBounds bounds = CDateBounds::At(c.now);
        EXPECT_EQ(bounds.GroupOf(c.midnight), c.atMidnight) << c.zone << " " << c.midnight;
        EXPECT_EQ(bounds.GroupOf(c.midnight - 1), c.secondBefore) << c.zone << " " << c.midnight;
    }
}

TEST(HistoryDatesTest, TimesAheadOfNowAreToday) {
    ZoneScope zone("Europe/Berlin");
    EXPECT_EQ(CDateBounds::At(1774864800).GroupOf(1774864800 + 86400 * 3), TP_TODAY);
}

// The groups of the running clock follow the zone: the same instant is "today"
// in one zone and "yesterday" in another when their dates differ.
TEST(HistoryDatesTest, TheCurrentZoneDecides) {
    const qint64 now = 1773151200;     // 2026-03-10 14:00 UTC
    const qint64 record = 1773111600;  // 2026-03-10 03:00 UTC
    {
        ZoneScope zone("America/New_York");  // 03-09 23:00 local: yesterday
        EXPECT_EQ(CDateBounds::At(now).GroupOf(record), TP_YESTERDAY);
    }
    {
        ZoneScope zone("Asia/Shanghai");  // 03-10 11:00 local, now 22:00: today
        EXPECT_EQ(CDateBounds::At(now).GroupOf(record), TP_TODAY);
    }
}

TEST(HistoryDatesTest, LocalTimeTexts) {
    ZoneScope zone("Europe/Berlin");
    EXPECT_EQ(FormatLocalTime(1774864800, "%Y/%m/%d %H:%M:%S"),
              QStringLiteral("2026/03/30 12:00:00"));
    EXPECT_EQ(FormatLocalTime(1774864800, "%H:%M"), QStringLiteral("12:00"));
    const QString fallback = QStringLiteral("1970/01/01 00:00:00");
    EXPECT_EQ(FormatLocalTime(0, "%H:%M"), fallback);
    EXPECT_EQ(FormatLocalTime(-5, "%H:%M"), fallback);
    EXPECT_EQ(FormatLocalTime(1774864800, "%Y %Y %Y %Y %Y %Y %Y %Y %Y %Y %Y %Y %Y %Y %Y %Y"),
              fallback);
}

TEST(HistoryDatesTest, GroupTitlesComeFromTheLanguageFile) {
    sxtest::UseHistoryLanguage();
    const struct {
        int group;
        int text;
    } cases[] = {{0, 1439}, {1, 1440}, {2, 1441}, {3, 1442}, {4, 1443}, {5, 1443}, {-1, 1443}};
    for (const auto& c : cases) {
        EXPECT_EQ(GetDateGroupText(c.group), sxtest::PackText(c.text)) << c.group;
    }
}

}  // namespace
