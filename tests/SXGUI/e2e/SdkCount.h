// The hit count of the search program's HTTP programming interface for a pattern
// in a folder: one "Search" request sent by a real curl process, as another
// program of the user would. Test thread only.
#pragma once

#include <QString>

namespace sxtest {

// The interface's count; -1 when no answer with errno 0 came within 30 s.
int SdkSearchCount(quint16 port, const QString& pattern, const QString& filterDir);

}  // namespace sxtest
