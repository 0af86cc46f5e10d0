// The index schedule's value forms and timing; see IndexSchedule.h.
#include "host/IndexSchedule.h"

#include <QRandomGenerator>
#include <QtGlobal>

namespace {

constexpr int kDailyTickMs = 51000;
constexpr int kRetryMinSeconds = 10;
constexpr int kRetryMaxSeconds = 30;

// The value of a positive integer environment variable, or 0 when unset or invalid.
int PositiveEnvMs(const char* name) {
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : 0;
}

int HourlyPeriodMs(float hours) {
    const float periodMs = hours * 3600.0f * 1000.0f;
    // 2^31 is exact in single precision; anything from there on does not fit.
    if (!(periodMs < 2147483648.0f)) {
        return 0;
    }
    return static_cast<int>(periodMs);
}

}  // namespace

IndexSchedule ParseIndexSchedule(const QString& value) {
    IndexSchedule schedule;
    const QTime time = QTime::fromString(value, QStringLiteral("hh:mm"));
    if (time.isValid()) {
        schedule.kind = IndexSchedule::Daily;
        schedule.time = time;
        return schedule;
    }
    bool ok = false;
    const float hours = value.toFloat(&ok);
    if (ok && hours > 0.0f) {
        schedule.kind = IndexSchedule::Hourly;
        schedule.periodMs = HourlyPeriodMs(hours);
    }
    return schedule;
}

int ScheduleTickMs() {
    static const int fixedMs = PositiveEnvMs("SX_SCHEDULE_TICK_MS");
    return fixedMs > 0 ? fixedMs : kDailyTickMs;
}

int ScheduleRetryPauseMs() {
    static const int fixedMs = PositiveEnvMs("SX_SCHEDULE_RETRY_MS");
    if (fixedMs > 0) {
        return fixedMs;
    }
    return QRandomGenerator::global()->bounded(kRetryMinSeconds, kRetryMaxSeconds + 1) * 1000;
}
