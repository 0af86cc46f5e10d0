// Counts the documents of one volume's index that match a programming-interface
// request (SearchV3Statements.h; the volume's hit lists keep what it found for
// the pages that follow, SearchV3HitCache.h), as a task of the global thread pool: the volume's
// CSearchPrivate creates it, starts it and waits for reply->wait in a nested event
// loop. The task writes reply->result (0 when it starts, and on any failure, which
// is logged as "Search SDK has an exception <code>."; a pattern with a syntax error
// runs nothing and sets reply->status to kSearchSyntaxError) and then finishes the
// wait.
// Threads: made on the requesting thread, run on a pool thread, deleted by the pool.
#pragma once

#include <QRunnable>
#include <QString>
#include <memory>

#include "search/IndexTaskConnection.h"
#include "search/PoolTaskWait.h"
#include "search/SearchV3HitCache.h"
#include "search/SearchV3Statements.h"

class CIdxSQLite3DB;

class CThreadGetSearchResultCountV3 : public QRunnable {
public:
    struct Reply {
        CPoolTaskWait wait;
        int result = 0;
        int status = 0;  // kSearchSyntaxError for a pattern without expression
    };

    CThreadGetSearchResultCountV3(std::shared_ptr<Reply> reply,
                                  std::shared_ptr<CIndexConnectionPool> pool,
                                  std::shared_ptr<CSearchV3HitCache> hitLists,
                                  const QString& indexFile, const SearchV3Request& request);
    ~CThreadGetSearchResultCountV3() override;

    void run() override;

private:
    std::shared_ptr<Reply> reply;
    QString indexFile;
    CIndexTaskConnection connection;  // run takes it from the volume's pool and gives it back
    std::shared_ptr<CSearchV3HitCache> hitLists;
    SearchV3Request request;
};
