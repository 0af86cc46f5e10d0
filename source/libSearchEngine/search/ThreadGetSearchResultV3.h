// Reads one page of the documents of one volume's index that match a
// programming-interface request (SearchV3Statements.h; cut from one of the volume's
// hit lists where one serves, SearchV3HitCache.h), as a task of the global
// thread pool: the volume's CSearchPrivate creates it, starts it and waits for
// reply->wait in a nested event loop. The task appends the page's rows to
// reply->rows (the rows read before a failure stay; the failure is logged as
// "Search SDK has an exception <code>."; a pattern with a syntax error reads nothing
// and sets reply->status to kSearchSyntaxError) and then finishes the wait.
// Threads: made on the requesting thread, run on a pool thread, deleted by the pool.
#pragma once

#include <QRunnable>
#include <QString>
#include <QVariantList>
#include <memory>

#include "search/IndexTaskConnection.h"
#include "search/PoolTaskWait.h"
#include "search/SearchV3HitCache.h"
#include "search/SearchV3Statements.h"

class CIdxSQLite3DB;

class CThreadGetSearchResultV3 : public QRunnable {
public:
    struct Reply {
        CPoolTaskWait wait;
        QVariantList rows;
        int status = 0;  // kSearchSyntaxError for a pattern without expression
    };

    CThreadGetSearchResultV3(std::shared_ptr<Reply> reply,
                             std::shared_ptr<CIndexConnectionPool> pool,
                             std::shared_ptr<CSearchV3HitCache> hitLists, const QString& indexFile,
                             const SearchV3Request& request, int limit, int offset, int order);
    ~CThreadGetSearchResultV3() override;

    void run() override;

private:
    std::shared_ptr<Reply> reply;
    QString indexFile;
    CIndexTaskConnection connection;  // run takes it from the volume's pool and gives it back
    std::shared_ptr<CSearchV3HitCache> hitLists;
    SearchV3Request request;
    int limit;
    int offset;
    int order;
};
