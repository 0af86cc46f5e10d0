// The volume's kept hit lists; see SearchV3HitCache.h.
#include "search/SearchV3HitCache.h"

#include <QMutexLocker>

namespace {

// Texts are compared exactly, so the same filter written in another case or order counts as
// another request and gets its own list.
bool SameRequest(const SearchV3Request& a, const SearchV3Request& b) {
    return a.pattern == b.pattern && a.filterDir == b.filterDir && a.filterExt == b.filterExt &&
           a.lastModifyBegin == b.lastModifyBegin && a.lastModifyEnd == b.lastModifyEnd;
}

}  // namespace

CSearchV3HitCache::CSearchV3HitCache(std::shared_ptr<CIndexConnectionPool> pool)
    : pool(std::move(pool)) {}

int CSearchV3HitCache::Count(CIdxSQLite3DB& db, const SearchV3Request& request) {
    CIndexConnectionPool::Mark mark;
    if (!pool->ReadMark(mark)) {
        return RunSearchV3Count(db, request);  // nothing could be kept: count only
    }
    return Make(db, request, mark)->count;
}

bool CSearchV3HitCache::Page(CIdxSQLite3DB& db, const SearchV3Request& request, int limit,
                             int offset, int order, QVariantList& rows) {
    CIndexConnectionPool::Mark mark;
    // An unsuitable order is turned away before the mark is read or any match is run.
    if (!IsSearchV3HitOrder(order) || !pool->ReadMark(mark)) {
        return false;
    }
    List list = Find(request, mark);
    if (!list) {
        list = Make(db, request, mark);
    }
    // An incomplete list was not kept either, so each further page of such a request runs the
    // match again before it ends here.
    if (!list->complete) {
        return false;
    }
    // Rows are gathered in a local list, so that a failed read or a changed mark leaves the
    // caller's rows untouched.
    QVariantList page;
    if (!ReadSearchV3Rows(db, SearchV3PageIds(*list, limit, offset, order), page)) {
        return false;
    }
    // The rows were read on the state the list was made on only if nothing was
    // committed since the mark was read.
    CIndexConnectionPool::Mark after;
    if (!pool->ReadMark(after) || after != mark) {
        return false;
    }
    rows << page;
    return true;
}

CSearchV3HitCache::List CSearchV3HitCache::Make(CIdxSQLite3DB& db, const SearchV3Request& request,
                                                const CIndexConnectionPool::Mark& mark) {
    auto list = std::make_shared<SearchV3HitList>();
    RunSearchV3Hits(db, request, kMaxHits, *list);
    if (!list->complete) {
        return list;
    }
    // The match above runs without the mutex, so two threads may make the same list at once; the
    // later one replaces the earlier.
    QMutexLocker locker(&mutex);
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (SameRequest(it->request, request)) {
            // Erasing invalidates the iterator, so the loop must end here; one pass is enough, as
            // a request has at most one entry.
            entries.erase(it);
            break;
        }
    }
    entries.push_front({request, mark, list});
    // A fifth list drops the one made longest ago, even if it was just used, since Find doesn't
    // reorder; a page still reading it holds its own reference.
    if (static_cast<int>(entries.size()) > kMaxLists) {
        entries.pop_back();
    }
    return list;
}

CSearchV3HitCache::List CSearchV3HitCache::Find(const SearchV3Request& request,
                                                const CIndexConnectionPool::Mark& mark) {
    QMutexLocker locker(&mutex);
    for (const Entry& entry : entries) {
        if (SameRequest(entry.request, request)) {
            // A list with an outdated mark stays in its place until Make replaces it or newer
            // lists push it out.
            return entry.mark == mark ? entry.list : List();
        }
    }
    return List();
}
