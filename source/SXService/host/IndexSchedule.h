// The index schedule as the settings store keeps it, and the timing of the daily
// schedule's tick and of its retries. Pure functions; any thread.
//
// Setting value forms:
//   "hh:mm"   daily, in that minute of the day ("07:30");
//   a number  every so many hours, fractions allowed ("1.5"), read as a
//             single-precision number; the period is hours x 3600 x 1000 ms in
//             single precision, truncated towards zero;
//   anything else, 0 or less: no schedule.
// An hourly period that does not fit a signed 32-bit millisecond count (from about
// 596.5 hours on) or truncates to 0 ms starts no timer.
#pragma once

#include <QString>
#include <QTime>

struct IndexSchedule {
    enum Kind { Off, Daily, Hourly };
    Kind kind = Off;
    QTime time;        // Daily: the minute of the day
    int periodMs = 0;  // Hourly: the timer's period; 0 when it fits no timer
};

IndexSchedule ParseIndexSchedule(const QString& value);

// How many times a scheduled sync is tried in all when indexing is busy.
constexpr int kScheduleAttempts = 5;

// The daily schedule's tick: 51 s, so every minute of the day gets one tick or two.
// The environment variable SX_SCHEDULE_TICK_MS (above 0) replaces it; read once.
int ScheduleTickMs();

// The pause before a refused scheduled sync is tried again: a random whole number
// of seconds from 10 to 30. SX_SCHEDULE_RETRY_MS (above 0) replaces it; read once.
int ScheduleRetryPauseMs();
