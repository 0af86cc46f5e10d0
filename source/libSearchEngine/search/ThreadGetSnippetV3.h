// The marked snippet of one document for the programming interface, as a task of
// the global thread pool: the volume's CSearchPrivate creates it, starts it and waits
// for reply->wait in a nested event loop.
//
// The pattern is translated as search type 2 with stop words kept. Two statements
// on FileText (store/IndexSchema.h), each binding 1 the start mark, 2 the end mark,
// 3 the file id, 4 the expression, give column 0 = a snippet of the document's
// content with every matched term between kApiSnippetStartMark and
// kApiSnippetEndMark: first a short one around the best hits of the content, then,
// when that is empty, a longer one over any column. Its white space is simplified
// and neighbouring marked terms are joined into one marked run (JoinMarkedRuns).
// reply->hasRow tells whether a statement yielded a row (else the caller's snippet
// stays as it was). A database failure is logged as "Index file <path> have an
// exception <code>."; a pattern with a syntax error reads nothing and sets
// reply->status to kSearchSyntaxError. Threads: made on the requesting thread, run on a pool
// thread, deleted by the pool.
#pragma once

#include <QRunnable>
#include <QString>
#include <memory>

#include "search/IndexTaskConnection.h"
#include "search/PoolTaskWait.h"

class CIdxSQLite3DB;

// The marks around a matched term in a programming-interface snippet.
inline constexpr const char kApiSnippetStartMark[] = "*<<*";
inline constexpr const char kApiSnippetEndMark[] = "*>>*";

class CThreadGetSnippetV3 : public QRunnable {
public:
    struct Reply {
        CPoolTaskWait wait;
        bool hasRow = false;
        int status = 0;  // kSearchSyntaxError for a pattern without expression
        QString snippet;
    };

    CThreadGetSnippetV3(std::shared_ptr<Reply> reply, std::shared_ptr<CIndexConnectionPool> pool,
                        const QString& indexFile, qint64 fileId, const QString& pattern);
    ~CThreadGetSnippetV3() override;

    void run() override;

    // snippet with every end mark directly followed by a start mark removed, then
    // every end mark followed by white space and a start mark replaced by one space:
    // "*<<*a*>>* *<<*b*>>*" -> "*<<*a b*>>*", "*<<*a*>>**<<*b*>>*" -> "*<<*ab*>>*".
    static QString JoinMarkedRuns(const QString& snippet);

private:
    void Query(CIdxSQLite3DB& db);

    std::shared_ptr<Reply> reply;
    QString indexFile;
    CIndexTaskConnection connection;  // run takes it from the volume's pool and gives it back
    qint64 fileId;
    QString pattern;
};
