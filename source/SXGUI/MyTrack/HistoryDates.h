// The date groups of the quick-history window and the local-time texts of its
// rows. A record's group follows from its time (seconds since 1970 UTC) against
// the local midnights of today and of 1, 7 and 30 calendar days before, so a
// change of daylight-saving time does not move the boundaries. Local time is the
// C library's (TZ). Any thread; no state.
#pragma once

#include <QString>
#include <QtGlobal>

enum TimePeriod : int {
    TP_TODAY = 0,
    TP_YESTERDAY = 1,
    TP_LAST_7_DAYS = 2,
    TP_LAST_30_DAYS = 3,
    TP_EARLIER = 4,
};
inline constexpr int kTimePeriodCount = 5;

// The four boundaries of one moment, taken once so that grouping many records
// costs one comparison chain each.
class CDateBounds {
public:
    // The boundaries as seen at now (seconds since the epoch).
    static CDateBounds At(qint64 now);
    static CDateBounds Now();

    TimePeriod GroupOf(qint64 secs) const;
    // The local midnight daysBack calendar days before today's.
    qint64 Midnight(int daysBack) const;

private:
    qint64 m_midnight[4] = {};  // today, 1, 7 and 30 days back
};

// The group of a record written at secs, as seen now.
TimePeriod GetDateGroup(qint64 secs);

// The title of a group (texts 1439 to 1443); any other value: text 1443.
QString GetDateGroupText(const int& group);

// secs as local time in strftime's format; "1970/01/01 00:00:00" when secs is 0
// or negative or the text does not fit 64 bytes.
QString FormatLocalTime(qint64 secs, const char* format);
