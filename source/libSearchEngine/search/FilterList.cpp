// Filter list helpers (see FilterList.h).
#include "search/FilterList.h"

bool IsMatchAllPattern(const QString& s) {
    return s == QLatin1String("*") || s == QLatin1String("*.*");
}

void TrimStringList(QStringList& list, bool removeEmpty) {
    // The index advances only past a kept element, because a removal moves the next one into the
    // same place.
    for (int i = 0; i < list.size();) {
        list[i] = list[i].trimmed();
        if (removeEmpty && list[i].isEmpty()) {
            list.removeAt(i);
        } else {
            ++i;
        }
    }
}
