// The paths of the present documents holding a word, read through a loaded search
// on one drive's index the way the search program runs it. Test thread.
#pragma once

#include <gtest/gtest.h>

#include <QStringList>
#include <QVariantList>

#include "search/Search.h"

namespace sxtest {

inline QStringList FindIndexedPaths(CSearch& search, const QString& word) {
    constexpr qint64 kAllTime = 2147483647;
    QVariantList rows;
    search.GetSearchResultV3(rows, word, "*", "*", 100, 0, 0, 0, kAllTime);
    QStringList paths;
    for (const QVariant& row : rows) {
        QString path;
        // Ids travel as unsigned numbers.
        const qint64 id = qint64(row.toStringList().value(0).toULongLong());
        EXPECT_TRUE(search.GetFilePath(id, path, true, true)) << id;
        paths << path;
    }
    paths.sort();
    return paths;
}

}  // namespace sxtest
