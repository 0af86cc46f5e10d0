// Hit lists of programming-interface requests; see SearchV3HitList.h.
#include "search/SearchV3HitList.h"

#include <algorithm>

#include "store/IdxSQLite3DB.h"
#include "store/IdxSQLite3Exception.h"
#include "store/IdxSQLite3Query.h"
#include "store/IdxSQLite3Statement.h"
#include "store/IndexSchema.h"

namespace {

constexpr int kHitId = 0;
constexpr int kHitScore = 1;
constexpr int kHitMtime = 2;

const char kRowQuery[] = "SELECT mtime, size, path FROM FileStat WHERE id = ?1";

// Whether a comes before b in the default order: score descending, a NULL score
// below every number (as SQLite sorts NULL), then file id.
bool ByScore(const SearchV3Hit& a, const SearchV3Hit& b) {
    if (a.scored != b.scored) {
        return a.scored;
    }
    if (a.scored && a.score != b.score) {
        return a.score > b.score;
    }
    return a.id < b.id;
}

bool ByMtimeAscending(const SearchV3Hit& a, const SearchV3Hit& b) {
    return a.mtime != b.mtime ? a.mtime < b.mtime : a.id < b.id;
}

bool ByMtimeDescending(const SearchV3Hit& a, const SearchV3Hit& b) {
    return a.mtime != b.mtime ? a.mtime > b.mtime : a.id < b.id;
}

// One read transaction around statements that would each start one of their own
// (a lock on the log's index per row). End commits it and throws what that
// throws; a transaction left open by an exception is rolled back.
class CReadTransaction {
public:
    explicit CReadTransaction(CIdxSQLite3DB& db) : m_db(db) { m_db.ExecSql(kSqlBegin); }
    ~CReadTransaction() {
        if (!m_open) {
            return;
        }
        try {
            m_db.ExecSql(kSqlRollback);
        } catch (const CIdxSQLite3Exception&) {
            // The exception under way is the one reported; its connection is closed.
        }
    }
    CReadTransaction(const CReadTransaction&) = delete;
    CReadTransaction& operator=(const CReadTransaction&) = delete;
    void End() {
        m_open = false;
        m_db.ExecSql(kSqlCommit);
    }

private:
    CIdxSQLite3DB& m_db;
    bool m_open = true;
};

using HitOrder = bool (*)(const SearchV3Hit&, const SearchV3Hit&);

HitOrder OrderOf(int order) {
    switch (order) {
        case 1:
            return ByMtimeAscending;
        case 2:
            return ByMtimeDescending;
        default:
            return ByScore;
    }
}

}  // namespace

void RunSearchV3Hits(CIdxSQLite3DB& db, const SearchV3Request& request, int maxKept,
                     SearchV3HitList& list) {
    list = SearchV3HitList();
    CIdxSQLite3Statement statement = PrepareSearchV3Hits(db, request);
    for (CIdxSQLite3Query row = statement.Query(); !row.IsDone(); row.Step()) {
        ++list.count;
        if (list.count > maxKept) {
            list.complete = false;
            continue;
        }
        SearchV3Hit hit;
        hit.id = row.Int64Value(kHitId);
        hit.scored = !row.IsNull(kHitScore);
        hit.score = row.DoubleValue(kHitScore);
        hit.mtime = row.Int64Value(kHitMtime);
        list.hits.push_back(hit);
    }
    if (!list.complete) {
        list.hits.clear();
    }
}

bool IsSearchV3HitOrder(int order) {
    return order != 3 && order != 4;
}

std::vector<qint64> SearchV3PageIds(const SearchV3HitList& list, int limit, int offset, int order) {
    const size_t total = list.hits.size();
    const size_t first = std::min(total, static_cast<size_t>(std::max(offset, 0)));
    const size_t end = limit < 0 ? total : std::min(total, first + static_cast<size_t>(limit));
    std::vector<SearchV3Hit> sorted = list.hits;
    const HitOrder before = OrderOf(order);
    std::partial_sort(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(end),
                      sorted.end(), before);
    std::vector<qint64> ids;
    ids.reserve(end - first);
    for (size_t i = first; i < end; ++i) {
        ids.push_back(sorted[i].id);
    }
    return ids;
}

bool ReadSearchV3Rows(CIdxSQLite3DB& db, const std::vector<qint64>& ids, QVariantList& rows) {
    CReadTransaction transaction(db);
    QVariantList page;
    page.reserve(static_cast<int>(ids.size()));
    {
        CIdxSQLite3Statement statement = db.PrepareStatement(kRowQuery);
        for (const qint64 id : ids) {
            statement.Bind(1, id);
            CIdxSQLite3Query row = statement.Query();
            if (row.IsDone()) {
                break;
            }
            page << SearchV3Row(id, row.Int64Value(0), row.Int64Value(1), row.TextValue(2, ""));
        }
    }
    transaction.End();
    if (page.size() != static_cast<int>(ids.size())) {
        return false;
    }
    rows << page;
    return true;
}
