// Every document a programming-interface request selects, with what the default
// and the modification-time orders sort by, so that pages can be cut from one run
// of the match instead of a statement each (SearchV3HitCache.h keeps such lists).
// A page cut from a list holds the rows, in the order, that the page statement of
// SearchV3Statements.h gives on the same index state: the same sort keys (score
// descending with documents without a score, SQL NULL, last; mtime ascending or
// descending; ties by file id ascending) and SQLite's LIMIT and OFFSET rules (a
// negative limit is no limit, a negative offset none).
//
// Pure functions, any thread (the statements run on the caller's connection).
#pragma once

#include <QVariantList>
#include <vector>

#include "search/SearchV3Statements.h"

class CIdxSQLite3DB;

struct SearchV3Hit {
    qint64 id = 0;
    double score = 0.0;
    bool scored = false;  // false where the score is NULL
    qint64 mtime = 0;
};

struct SearchV3HitList {
    int count = 0;                  // documents selected
    bool complete = true;           // every one of them is in hits
    std::vector<SearchV3Hit> hits;  // in the statement's order (file id)
};

// Runs the hits statement: counts every selected document and keeps at most
// maxKept of them (complete is false when there were more).
void RunSearchV3Hits(CIdxSQLite3DB& db, const SearchV3Request& request, int maxKept,
                     SearchV3HitList& list);

// Whether a page in order can be cut from a hit list (the path orders cannot).
bool IsSearchV3HitOrder(int order);

// The file ids of the page (limit, offset) of a complete list, in order.
std::vector<qint64> SearchV3PageIds(const SearchV3HitList& list, int limit, int offset, int order);

// Appends the page rows of ids, in their order, as RunSearchV3Page does (read in
// one transaction); false
// when a document is no longer in FileStat (rows are then left as they were).
bool ReadSearchV3Rows(CIdxSQLite3DB& db, const std::vector<qint64>& ids, QVariantList& rows);
