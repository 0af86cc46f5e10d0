// The programming interface's page task; see ThreadGetSearchResultV3.h.
#include "search/ThreadGetSearchResultV3.h"

#include "search/IndexTaskConnection.h"
#include "search/SearchCallBack.h"
#include "store/IdxSQLite3DB.h"

// Answers one page request from a pool thread and hands the outcome back through the shared reply.
// The constructor only stores the request; run checks the pattern before it touches the index, so
// a bad pattern never takes a connection. A valid one fills reply->rows inside the callback that
// connection.Run is given, and the wait is finished last.
CThreadGetSearchResultV3::CThreadGetSearchResultV3(std::shared_ptr<Reply> reply,
                                                   std::shared_ptr<CIndexConnectionPool> pool,
                                                   std::shared_ptr<CSearchV3HitCache> hitLists,
                                                   const QString& indexFile,
                                                   const SearchV3Request& request, int limit,
                                                   int offset, int order)
    : reply(std::move(reply)),
      indexFile(indexFile),
      connection(std::move(pool)),
      hitLists(std::move(hitLists)),
      request(request),
      limit(limit),
      offset(offset),
      order(order) {}

CThreadGetSearchResultV3::~CThreadGetSearchResultV3() = default;

void CThreadGetSearchResultV3::run() {
    if (!IsSearchV3PatternValid(request.pattern)) {
        reply->status = kSearchSyntaxError;
    } else {
        connection.Run(
            indexFile,
            [this](CIdxSQLite3DB& db) {
                // False means no hit list served this page, so the page is read with its own
                // statement under the same limit, offset and order.
                if (!hitLists->Page(db, request, limit, offset, order, reply->rows)) {
                    RunSearchV3Page(db, request, limit, offset, order, reply->rows);
                }
            },
            SearchSdkExceptionText);
    }
    // Both branches must get here, since the requester stays in its event loop until the wait
    // finishes.
    reply->wait.Finish();
}
