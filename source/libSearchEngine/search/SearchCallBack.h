// The receiver of one search request's results: the search manager of the search
// program and the remote-search server implement it. Calls arrive from search
// threads and their batch workers, so implementations must be thread-safe; a hit
// list is valid only during the call.
//
// Contract per volume search that was started: exactly one OnRowCount, any number
// of OnResultRows, then exactly one OnIndexSearchFinished; also when the search
// fails (count 0). A pattern with a syntax error is no search: in place of the
// row count it reports OnSearchDone(kSearchSyntaxError), then the end, and no
// hits. A stopped search (cancelled or replaced) reports nothing more.
#pragma once

#include <QList>
#include <QString>

#include "search/SearchHit.h"

// The OnSearchDone code of a pattern that has no valid expression
// (QueryTranslator.h): "bad pattern", told apart from "no hits". The next code
// after those of the remote search (8 to 10), which carries the same codes; also
// the status of the programming-interface requests (Search.h).
inline constexpr int kSearchSyntaxError = 11;

class ISearchCallBack {
public:
    // The id of the request; a new search with an id already registered on a
    // volume replaces the older one there.
    virtual qint64 GetSearchId() = 0;
    // A batch of hits.
    virtual void OnResultRows(const QList<CSearchHit>& rows) = 0;
    // The number of rows one volume's search found.
    virtual void OnRowCount(int count) = 0;
    // The number of volume searches just started for one request.
    virtual void OnIndexSearchesStarted(int count) = 0;
    // One volume's search has ended (not called for a stopped search).
    virtual void OnIndexSearchFinished() = 0;
    // Loading state of a volume's index: 0 loading, 1 loaded, 2 failed.
    virtual void OnIndexStatus(const QString& drive, int status) = 0;
    // A request has ended: 0 done, 8 remote search failed, 9 the library does not
    // exist, 10 remote library authentication failed, 11 (kSearchSyntaxError) the
    // pattern has a syntax error, reported by each volume search of the request.
    virtual void OnSearchDone(int code) = 0;

protected:
    // Implementers are never deleted through this interface.
    ~ISearchCallBack() = default;
};
