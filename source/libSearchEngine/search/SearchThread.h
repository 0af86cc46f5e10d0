// One search over one volume's index database, on a thread of its own (started at
// the highest priority). The volume's CSearchPrivate creates it per request,
// registers it, starts it and stops it on cancel, replace or close; the thread
// opens its own read-only connection and reports to an ISearchCallBack:
//   full text (every type but 4): the count first (once), then the hits in
//       batches of 151, then the end;
//   regular expression (type 4): the stored texts read and matched by several
//       reader threads at once, each with a connection of its own (RegexScan.h);
//       the hits of every 128 rows read in one batch, batches in the order of the
//       file ids; then the count (the hits reported), then the end.
// A failing search reports count 0 (or, in a regular-expression scan, the hits
// already reported) once, then the end, so a caller never waits for nothing. A
// pattern with a syntax error runs no statement: it is logged, and reported as
// OnSearchDone(kSearchSyntaxError) in place of the count, then the end. A
// stopped search reports nothing more.
//
// Every request text reaches the SQL as data: the full-text expression and the
// extension list are bound parameters; the folder and name conditions carry their
// values in quoted literals (FilterClauses.h) and are put into the statement text
// in one pass, so nothing in one value can reach another's place.
//
// Statements (tables of store/IndexSchema.h; removed documents, present = 0, are
// never found):
//   full text:   FileText MATCH ?1 joined with FileStat; column 0 the file id,
//                column 1 the score sxbm25 over the content column;
//   inverted:    FileStat rows passing the filters whose id is not among the
//                matches (score 0);
//   regex:       FileStat rows passing the filters with file ids from ?3 to ?4,
//                column 1 the stored content;
//   extension:   FileExt.ext IN json_each('[' || ?2 || ']') when a list is given;
//   count:       the same rows counted.
//
// Threads: Start on the requesting thread, Stop on any thread, run on the search
// thread; the scan's readers call ReportRows from their threads.
#pragma once

#include <QMutex>
#include <QString>
#include <QThread>
#include <atomic>
#include <memory>

#include "search/SearchHit.h"

class CIdxSQLite3DB;
class CIdxSQLite3Statement;
class CRegexScan;
class CSearchPrivate;
class ISearchCallBack;

class CSearchThread : public QThread {
    Q_OBJECT

public:
    CSearchThread(ISearchCallBack* callback, CSearchPrivate* owner, bool useSharedCache);
    ~CSearchThread() override;

    // Stores the request, builds the clauses and the expression, starts the thread.
    void Start(const QString& pattern, const QString& folders, const QString& names,
               const QString& exts, int searchType, bool invert);
    // Clears the active flag and interrupts a running statement; never waits.
    // Returns whether the thread is still running.
    bool Stop();
    // Closes the connection when open; errors are swallowed.
    void CloseConnection();
    // From Start until the search has given its last report (or, stopped, has
    // given up); the thread may still be closing its connection afterwards.
    bool IsSearching() const { return searching; }
    // Passes hits to the callback and counts them, under reportMutex.
    void ReportRows(const QList<CSearchHit>& hits);

public slots:
    void run() override;

private:
    // The rows statement (count false) or the full-text count statement, prepared
    // on the connection with the expression and the extension list bound.
    CIdxSQLite3Statement Prepare(bool count) const;
    QString StatementText(bool count) const;
    QString RegexStatementText(const QString& filters) const;
    bool OpenConnection();
    void RunFullText(bool& countReported);
    void RunRegexScan(bool& countReported);
    void ReportFailure(bool& countReported);
    void ReportSyntaxError();
    static int RegexWorkerCount();

    std::atomic<bool> active{true};
    std::atomic<bool> searching{false};
    int rowCount = 0;
    ISearchCallBack* callback;
    bool invert = false;
    int searchType = 0;
    QString folderClause;
    QString nameClause;
    QString extClause;
    QString expression;
    QString syntaxError;  // the log line when the pattern has no expression, else empty
    bool useSharedCache;
    std::unique_ptr<CIdxSQLite3DB> connection;  // set and closed under connectionMutex
    CSearchPrivate* owner;
    QMutex reportMutex;
    CRegexScan* regexScan = nullptr;  // the running scan, under connectionMutex
    QMutex connectionMutex;           // Stop's interrupt never meets the open or the close
};
