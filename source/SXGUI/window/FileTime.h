// The local time of a Unix time as the result list and its export show it.
// Any thread (localtime_r, no shared buffer).
#pragma once

#include <QString>

// "%Y/%m/%d %H:%M:%S" in local time; "1970/01/01 00:00:00" for 0 or a negative
// time, or when nothing could be formatted.
QString FormatFileTime(qint64 seconds);
