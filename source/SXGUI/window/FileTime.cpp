// strftime over localtime_r: the UI thread and the export thread format at once.
#include "window/FileTime.h"

#include <time.h>

QString FormatFileTime(qint64 seconds) {
    static const QString kEpoch = QStringLiteral("1970/01/01 00:00:00");
    if (seconds <= 0) {
        return kEpoch;
    }
    const time_t time = static_cast<time_t>(seconds);
    struct tm local {};
    if (!localtime_r(&time, &local)) {
        return kEpoch;
    }
    char buffer[64];
    const size_t length = strftime(buffer, sizeof buffer, "%Y/%m/%d %H:%M:%S", &local);
    return length ? QString::fromLatin1(buffer, static_cast<int>(length)) : kEpoch;
}
