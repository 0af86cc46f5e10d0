// Timing of searches for the benchmarks; see the header.
#include "SearchTiming.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutexLocker>
#include <algorithm>
#include <cstdio>
#include <memory>

#include "BenchOutput.h"
#include "search/Search.h"

namespace {

// Runs a query over one or more indexes at once, repeats it, and turns the timings into
// percentiles and JSON lines. TimeQuery gives each CSearch its own callback with a common start
// time, then waits for them one by one and merges their figures. The callbacks are filled under a
// mutex, and a semaphore tells the waiting thread that a search has ended. A result is fit for
// printing only when its complete flag is set, since the percentiles need at least one value.
constexpr int kSearchLimitMs = 300000;

}  // namespace

QByteArray JsonString(const QString& text) {
    // QJsonDocument takes an array or object at the top, so the string is wrapped in an array to
    // get its quoting and escapes: ba becomes ["ba"], and the middle four bytes are kept.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);  // "[...]" without the brackets
}

void EndQueryLine(const QStringList* paths) {
    // A null pointer leaves the field out, while an empty list prints as []. The closing brace
    // belongs to the object the caller began.
    if (paths != nullptr) {
        std::fprintf(BenchOut(), ", \"paths\": %s",
                     QJsonDocument(QJsonArray::fromStringList(*paths))
                         .toJson(QJsonDocument::Compact)
                         .constData());
    }
    std::fprintf(BenchOut(), "}\n");
    std::fflush(BenchOut());
}

TimingCallBack::TimingCallBack(qint64 searchId, Clock::time_point start, bool keepIds)
    : m_searchId(searchId), m_start(start), m_keepIds(keepIds) {}

void TimingCallBack::OnResultRows(const QList<CSearchHit>& rows) {
    QMutexLocker locker(&m_mutex);
    // Negative means no batch yet, so later batches leave the time alone.
    if (m_firstBatchMs < 0) {
        m_firstBatchMs = MsSinceStart();
    }
    m_rows += rows.size();
    if (m_keepIds) {
        for (const CSearchHit& hit : rows) {
            m_ids << hit.fileId;
        }
    }
}

void TimingCallBack::OnRowCount(int count) {
    QMutexLocker locker(&m_mutex);
    m_count = count;
}

void TimingCallBack::OnIndexSearchFinished() {
    {
        QMutexLocker locker(&m_mutex);
        m_totalMs = MsSinceStart();
    }
    // Released only after the total is stored, so whoever gets through Wait reads a finished time.
    m_finished.release();
}

bool TimingCallBack::Wait(Clock::time_point deadline) {
    // Each try blocks for at most 1 ms, then events queued for this thread get their turn. The
    // deadline is checked only after a failed try, so a search that has already ended counts even
    // when its turn comes late. Success uses up the release, so call this once per search.
    while (!m_finished.tryAcquire(1, 1)) {
        QCoreApplication::processEvents();
        if (Clock::now() > deadline) {
            return false;
        }
    }
    return true;
}

int TimingCallBack::Hits() {
    QMutexLocker locker(&m_mutex);
    // The reported count can exceed the rows delivered, or the reverse; with a count of 500 and
    // 300 rows this gives 500.
    return std::max(m_count, m_rows);
}

double TimingCallBack::FirstBatchMs() {
    QMutexLocker locker(&m_mutex);
    return m_firstBatchMs;
}

double TimingCallBack::TotalMs() {
    QMutexLocker locker(&m_mutex);
    return m_totalMs;
}

QList<qint64> TimingCallBack::Ids() {
    QMutexLocker locker(&m_mutex);
    return m_ids;
}

double TimingCallBack::MsSinceStart() const {
    return std::chrono::duration<double, std::milli>(Clock::now() - m_start).count();
}

QueryTimes TimeQuery(const std::vector<CSearch*>& searches, int type, const QString& pattern,
                     int repetitions, qint64& searchId, bool keepIds) {
    QueryTimes times;
    for (int i = 0; i < repetitions; ++i) {
        // The caller's counter moves on with each repetition, so ids stay distinct across queries
        // that share it.
        const qint64 id = ++searchId;
        const auto start = TimingCallBack::Clock::now();
        std::vector<std::unique_ptr<TimingCallBack>> callbacks;
        for (CSearch* search : searches) {
            callbacks.push_back(std::make_unique<TimingCallBack>(id, start, keepIds));
            search->Search(pattern, "*", "*", "*", type, false, callbacks.back().get());
        }
        // One deadline for all searches of this repetition, not one each.
        const auto deadline = start + std::chrono::milliseconds(kSearchLimitMs);
        double firstBatch = -1;
        double total = 0;
        int hits = 0;
        for (size_t n = 0; n < callbacks.size(); ++n) {
            if (!callbacks[n]->Wait(deadline)) {
                for (CSearch* search : searches) {
                    search->Cancel(id);
                }
                // Leaves before complete is set; the times of earlier repetitions remain in the
                // result.
                return times;
            }
            const double batch = callbacks[n]->FirstBatchMs();
            // The earliest batch of any index wins and the slowest index sets the total: first
            // batches at 12 and 8 ms with totals of 40 and 55 give 8 and 55. An index without a
            // batch reports a negative time and is passed over.
            firstBatch = batch >= 0 && (firstBatch < 0 || batch < firstBatch) ? batch : firstBatch;
            total = std::max(total, callbacks[n]->TotalMs());
            hits += callbacks[n]->Hits();
        }
        // With no batch from any index, the total stands in, so both lists keep one entry per
        // repetition.
        times.firstBatchMs.push_back(firstBatch < 0 ? total : firstBatch);
        times.totalMs.push_back(total);
        times.hits = hits;
        // Only the last repetition's ids are kept, in the order of the searches, which HitPaths
        // relies on to match ids to their index.
        times.ids.clear();
        for (const auto& callback : callbacks) {
            times.ids.push_back(callback->Ids());
        }
    }
    times.complete = !times.totalMs.empty();
    return times;
}

QStringList HitPaths(const std::vector<CSearch*>& searches, const QueryTimes& times) {
    QStringList paths;
    for (size_t i = 0; i < searches.size() && i < times.ids.size(); ++i) {
        for (const qint64 id : times.ids[i]) {
            QString path;
            // Ids whose path cannot be found are dropped, so the list can be shorter than the hit
            // count.
            if (searches[i]->GetFilePath(id, path, true, true)) {
                paths << path;
            }
        }
    }
    paths.sort();
    return paths;
}

double Percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    // Nearest rank, rounded half up, on a list that must not be empty: for 20 values, 0.5 gives
    // index 10 and 0.95 gives 18 (18.55 cut down); for 5 values, 0.95 gives 4, the largest.
    const size_t rank = size_t(fraction * double(values.size() - 1) + 0.5);
    return values[std::min(rank, values.size() - 1)];
}

void PrintQueryLine(int type, const QString& pattern, const QueryTimes& times,
                    const QStringList* paths) {
    std::fprintf(BenchOut(),
                 "{\"type\": %d, \"pattern\": %s, \"hits\": %d, \"first_batch_ms_p50\": %.2f, "
                 "\"first_batch_ms_p95\": %.2f, \"total_ms_p50\": %.2f",
                 type, JsonString(pattern).constData(), times.hits,
                 Percentile(times.firstBatchMs, 0.5), Percentile(times.firstBatchMs, 0.95),
                 Percentile(times.totalMs, 0.5));
    EndQueryLine(paths);
}
