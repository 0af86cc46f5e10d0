// The programming interface's count task; see ThreadGetSearchResultCountV3.h.
#include "search/ThreadGetSearchResultCountV3.h"

#include "search/IndexTaskConnection.h"
#include "search/SearchCallBack.h"
#include "store/IdxSQLite3DB.h"

CThreadGetSearchResultCountV3::CThreadGetSearchResultCountV3(
    std::shared_ptr<Reply> reply, std::shared_ptr<CIndexConnectionPool> pool,
    std::shared_ptr<CSearchV3HitCache> hitLists, const QString& indexFile,
    const SearchV3Request& request)
    : reply(std::move(reply)),
      indexFile(indexFile),
      connection(std::move(pool)),
      hitLists(std::move(hitLists)),
      request(request) {}

CThreadGetSearchResultCountV3::~CThreadGetSearchResultCountV3() = default;

// The pattern is checked before a connection is used, so a syntax error costs no database work.
// The result is written only once Count returns; if Count throws, it stays 0.
void CThreadGetSearchResultCountV3::run() {
    reply->result = 0;
    if (!IsSearchV3PatternValid(request.pattern)) {
        reply->status = kSearchSyntaxError;
    } else {
        connection.Run(
            indexFile, [this](CIdxSQLite3DB& db) { reply->result = hitLists->Count(db, request); },
            SearchSdkExceptionText);
    }
    // Both branches end here, after result and status are written, so the requester that wakes up
    // reads final values.
    reply->wait.Finish();
}
