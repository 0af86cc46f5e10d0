// Date groups and local-time texts of the history; see the header. Any thread.
#include "MyTrack/HistoryDates.h"

#include <ctime>

#include "filetypes/ListTexts.h"

namespace {

// Sorts times into date groups by comparing them with four local midnights, and writes times and
// group titles as text. CDateBounds::Now takes the clock once, At works out the midnights from
// newest to oldest, and GroupOf walks them in that order. The positions in this array double as
// TimePeriod values, so both must change together.
constexpr int kDaysBack[4] = {0, 1, 7, 30};
constexpr int kFirstGroupText = 1439;
constexpr char kFallbackTime[] = "1970/01/01 00:00:00";

// mktime normalises the day and, with tm_isdst -1, settles daylight-saving time
// itself; a midnight that a change skips becomes the first moment of the day.
qint64 LocalMidnight(const std::tm& today, int daysBack) {
    std::tm day = {};
    day.tm_year = today.tm_year;
    day.tm_mon = today.tm_mon;
    // May fall to zero or below: 3 March less 7 is day -4, which mktime turns into 24 February in
    // a common year.
    day.tm_mday = today.tm_mday - daysBack;
    day.tm_isdst = -1;
    return static_cast<qint64>(std::mktime(&day));
}

}  // namespace

CDateBounds CDateBounds::At(qint64 now) {
    const std::time_t clock = static_cast<std::time_t>(now);
    std::tm today = {};
    localtime_r(&clock, &today);
    CDateBounds bounds;
    for (int k = 0; k < 4; ++k) {
        bounds.m_midnight[k] = LocalMidnight(today, kDaysBack[k]);
    }
    return bounds;
}

CDateBounds CDateBounds::Now() {
    // localtime_r need not read TZ again by itself.
    tzset();
    return At(static_cast<qint64>(std::time(nullptr)));
}

// The midnights fall from one entry to the next, so the first that fits is the narrowest group:
// noon three days ago fails entries 0 and 1 and passes entry 2, TP_LAST_7_DAYS. Times in the
// future count as today.
TimePeriod CDateBounds::GroupOf(qint64 secs) const {
    for (int k = 0; k < 4; ++k) {
        if (secs >= m_midnight[k]) {
            return static_cast<TimePeriod>(k);
        }
    }
    return TP_EARLIER;
}

qint64 CDateBounds::Midnight(int daysBack) const {
    for (int k = 0; k < 4; ++k) {
        if (kDaysBack[k] == daysBack) {
            return m_midnight[k];
        }
    }
    return -1;
}

TimePeriod GetDateGroup(qint64 secs) {
    return CDateBounds::Now().GroupOf(secs);
}

QString GetDateGroupText(const int& group) {
    if (group < TP_TODAY || group > TP_LAST_30_DAYS) {
        return ListText(kFirstGroupText + TP_EARLIER);
    }
    return ListText(kFirstGroupText + group);
}

QString FormatLocalTime(qint64 secs, const char* format) {
    if (secs <= 0) {
        return QString::fromLatin1(kFallbackTime);
    }
    const std::time_t clock = static_cast<std::time_t>(secs);
    std::tm local = {};
    char buffer[64];
    if (localtime_r(&clock, &local) == nullptr ||
        std::strftime(buffer, sizeof buffer, format, &local) == 0) {
        return QString::fromLatin1(kFallbackTime);
    }
    return QString::fromLocal8Bit(buffer);
}
