// The log text of a database failure on an index the search engine reads:
// "Index file <path> have an exception <stored code>." Any thread.
#pragma once

#include <QString>

#include "store/IdxSQLite3Exception.h"

inline QString IndexExceptionText(const QString& indexFile, const CIdxSQLite3Exception& e) {
    // One pass over both values, so a "%" in the path is never read as a marker.
    return QStringLiteral("Index file %1 have an exception %2.")
        .arg(indexFile, QString::number(e.Code()));
}
