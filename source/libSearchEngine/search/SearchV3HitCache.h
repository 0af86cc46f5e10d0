// The hit lists of one volume's latest programming-interface requests, so that
// a client that counts and then pages through the documents of a request runs
// the match once, not once per request (a count and its first page cost one
// statement instead of two).
//
// Count always runs the match, on the index as it is now, and keeps its hit list;
// Page cuts its rows from the kept list of the same request (the same pattern and
// filter texts) while the index is unchanged, else from a list it makes and
// keeps. A list is used only while the pool's mark (IndexConnectionPool.h) read
// before it was made is still the mark after the page's rows were read, so a
// page always shows one state of the index, the one the list was made on. Path
// orders, requests selecting more than kMaxHits documents, and a state that
// cannot be marked go to the page statement, as before.
//
// Threads: any, several at once; the kept lists are behind the mutex and never
// change once kept. Shared (std::shared_ptr) between the volume and its tasks.
#pragma once

#include <QMutex>
#include <QVariantList>
#include <deque>
#include <memory>

#include "search/IndexConnectionPool.h"
#include "search/SearchV3HitList.h"

class CIdxSQLite3DB;

class CSearchV3HitCache {
public:
    // 32 bytes a hit: a list of the largest kind takes 8 MiB.
    static constexpr int kMaxHits = 262144;
    // Lists kept: a few clients paging at once.
    static constexpr int kMaxLists = 4;

    explicit CSearchV3HitCache(std::shared_ptr<CIndexConnectionPool> pool);

    // The number of documents request selects, counted on db.
    int Count(CIdxSQLite3DB& db, const SearchV3Request& request);
    // Appends the page's rows (RunSearchV3Page's) and returns true, or returns
    // false with rows untouched when the page statement must give them.
    bool Page(CIdxSQLite3DB& db, const SearchV3Request& request, int limit, int offset, int order,
              QVariantList& rows);

private:
    using List = std::shared_ptr<const SearchV3HitList>;
    struct Entry {
        SearchV3Request request;
        CIndexConnectionPool::Mark mark;
        List list;
    };

    // Runs the match and keeps the list when it is complete.
    List Make(CIdxSQLite3DB& db, const SearchV3Request& request,
              const CIndexConnectionPool::Mark& mark);
    List Find(const SearchV3Request& request, const CIndexConnectionPool::Mark& mark);

    std::shared_ptr<CIndexConnectionPool> pool;
    QMutex mutex;
    std::deque<Entry> entries;  // latest first
};
