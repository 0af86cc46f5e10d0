// Timing of searches for the benchmarks: one query run repeatedly on one or more
// volumes' searches at once, the way the search program starts a request on every
// volume, and its JSON line. Main thread (the waits run its event loop); the
// callbacks arrive on the engine's search threads.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QSemaphore>
#include <QString>
#include <QStringList>
#include <chrono>
#include <vector>

#include "search/SearchCallBack.h"

class CSearch;

// Records when the first batch and the end of one volume's search arrived, and
// optionally the ids of its hits. Also serves as a CSearch's constructor callback.
class TimingCallBack : public ISearchCallBack {
public:
    using Clock = std::chrono::steady_clock;

    TimingCallBack(qint64 searchId, Clock::time_point start, bool keepIds = false);

    qint64 GetSearchId() override { return m_searchId; }
    void OnResultRows(const QList<CSearchHit>& rows) override;
    void OnRowCount(int count) override;
    void OnIndexSearchesStarted(int) override {}
    void OnIndexSearchFinished() override;
    void OnIndexStatus(const QString&, int) override {}
    void OnSearchDone(int) override {}

    // Runs the event loop until the end came or the deadline passed; false then.
    bool Wait(Clock::time_point deadline);
    int Hits();
    // Negative when no batch came.
    double FirstBatchMs();
    double TotalMs();
    QList<qint64> Ids();

private:
    double MsSinceStart() const;

    qint64 m_searchId;
    Clock::time_point m_start;
    bool m_keepIds;
    QMutex m_mutex;
    QSemaphore m_finished;
    int m_count = 0;
    int m_rows = 0;
    double m_firstBatchMs = -1;
    double m_totalMs = 0;
    QList<qint64> m_ids;
};

// What the repetitions of one query measured.
struct QueryTimes {
    bool complete = false;  // false when a search did not end within its limit
    // Per repetition: the first batch from any volume (the end when none came),
    // and the end of the last volume's search.
    std::vector<double> firstBatchMs;
    std::vector<double> totalMs;
    int hits = 0;                    // last repetition, all volumes together
    std::vector<QList<qint64>> ids;  // last repetition, per search, when kept
};

// Starts pattern (type: SearchType) on every search at once, waits until all have
// ended (at most 300 s), and does so repetitions times. Every run takes a new id
// from searchId. A run that does not end is cancelled and ends the measurement.
QueryTimes TimeQuery(const std::vector<CSearch*>& searches, int type, const QString& pattern,
                     int repetitions, qint64& searchId, bool keepIds);

// The sorted full paths of the kept hits of each search (times from TimeQuery
// with keepIds, on the same searches).
QStringList HitPaths(const std::vector<CSearch*>& searches, const QueryTimes& times);

// The value at fraction (0..1) of the sorted values, by nearest rank; values must
// not be empty.
double Percentile(std::vector<double> values, double fraction);

// text as a JSON string literal, quotes included.
QByteArray JsonString(const QString& text);

// Ends a query's JSON line: "paths" (a list of strings) when given, then "}".
void EndQueryLine(const QStringList* paths);

// Prints {"type","pattern","hits","first_batch_ms_p50","first_batch_ms_p95",
// "total_ms_p50"} and, when paths is given, "paths" (a list of strings), as one
// line on standard output.
void PrintQueryLine(int type, const QString& pattern, const QueryTimes& times,
                    const QStringList* paths = nullptr);
