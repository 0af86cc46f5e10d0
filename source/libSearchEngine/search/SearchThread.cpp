// One volume search on its own thread; see SearchThread.h.
#include "search/SearchThread.h"

#include <omp.h>

#include <QList>
#include <QMutexLocker>
#include <exception>

#include "log/Logger.h"
#include "search/FilterClauses.h"
#include "search/PatternHelper.h"
#include "search/SearchCallBack.h"
#include "search/SearchPrivate.h"
#include "store/IdxSQLite3Exception.h"
#include "store/IdxSQLite3Query.h"
#include "store/IdxSQLite3Statement.h"
#include "system/SystemUtil.h"
#include "thread/WorkerThread.h"

namespace {

// Hits go to the callback in batches of this many plus one (151), not one by one.
constexpr int kHitBatchLimit = 150;
// Rows of stored text matched per background batch.
constexpr int kRegexBatchRows = 128;

const QString kExtJoin = QStringLiteral(" JOIN FileExt e ON e.id = s.id");
const QString kExtCondition =
    QStringLiteral(" AND e.ext IN (SELECT value FROM json_each('[' || ?2 || ']'))");

// Waits for the one batch worker of a regular-expression scan, also when the scan
// ends by an exception, so no worker outlives the search.
class BatchWorker {
public:
    BatchWorker() = default;
    BatchWorker(const BatchWorker&) = delete;
    BatchWorker& operator=(const BatchWorker&) = delete;
    ~BatchWorker() { Wait(); }
    void Wait() {
        if (m_worker != nullptr) {
            m_worker->Wait();  // deletes the worker later, on this thread
            m_worker = nullptr;
        }
    }
    template <class Task>
    void Start(Task&& task) {
        Wait();
        m_worker = new CWorkerThread(CWorkerThread::OwnedByCreator, CWorkerThread::WaitLater,
                                     std::forward<Task>(task));
    }

private:
    CWorkerThread* m_worker = nullptr;
};

}  // namespace

CSearchThread::CSearchThread(ISearchCallBack* callback, CSearchPrivate* owner, bool useSharedCache)
    : callback(callback), useSharedCache(useSharedCache), owner(owner) {}

CSearchThread::~CSearchThread() {
    CloseConnection();
    QMutexLocker locker(&connectionMutex);
    connection.reset();
}

void CSearchThread::Start(const QString& pattern, const QString& folders, const QString& names,
                          const QString& exts, int type, bool inverted) {
    searchType = type;
    invert = inverted;
    extClause = BuildExtFilter(exts);
    nameClause = BuildNameFilter(names);
    folderClause = BuildFolderFilter(folders);
    // Stop words are kept: a search finds what was typed.
    expression = CSingleton<CPatternHelper>::Instance()->Translate(pattern, searchType, false);
    start(QThread::HighestPriority);
}

bool CSearchThread::Stop() {
    active = false;
    {
        QMutexLocker locker(&connectionMutex);
        if (connection && connection->IsOpen()) {
            connection->Interrupt();
        }
    }
    return isRunning();
}

void CSearchThread::CloseConnection() {
    QMutexLocker locker(&connectionMutex);
    if (!connection || !connection->IsOpen()) {
        return;
    }
    try {
        connection->Close();
    } catch (...) {
        // The connection is dropped with the thread; nothing is left to undo.
    }
}

void CSearchThread::ReportRows(const QList<CSearchHit>& hits) {
    QMutexLocker locker(&reportMutex);
    callback->OnResultRows(hits);
    rowCount += hits.size();
}

QString CSearchThread::StatementText(bool count) const {
    const bool byExt = !IsMatchAllClause(extClause);
    const QString extJoin = byExt ? kExtJoin : QString();
    const QString extCondition = byExt ? kExtCondition : QString();
    // The filter conditions carry their values in quoted literals; they are joined
    // in by concatenation, never by a substitution that could read into them.
    const QString filters = QStringLiteral(" AND (") + folderClause + QStringLiteral(") AND (") +
                            nameClause + QStringLiteral(")") + extCondition;
    if (searchType == SEARCH_REGEX) {
        return QStringLiteral(
                   "SELECT s.id, CAST(FileText.content AS TEXT) FROM FileStat s JOIN "
                   "FileText ON FileText.docid = s.id") +
               extJoin + QStringLiteral(" WHERE s.present = 1") + filters;
    }
    if (invert) {
        return QStringLiteral("SELECT ") +
               (count ? QStringLiteral("count(*)") : QStringLiteral("s.id, 0.0")) +
               QStringLiteral(" FROM FileStat s") + extJoin +
               QStringLiteral(" WHERE s.present = 1") + filters +
               QStringLiteral(
                   " AND s.id NOT IN (SELECT docid FROM FileText WHERE FileText MATCH ?1)");
    }
    return QStringLiteral("SELECT ") +
           (count ? QStringLiteral("count(*)")
                  : QStringLiteral("FileText.docid, sxbm25(matchinfo(FileText, 'pcnalsx'), 1)")) +
           QStringLiteral(" FROM FileText JOIN FileStat s ON s.id = FileText.docid") + extJoin +
           QStringLiteral(" WHERE FileText MATCH ?1 AND s.present = 1") + filters;
}

CIdxSQLite3Statement CSearchThread::Prepare(bool count) const {
    CIdxSQLite3Statement statement = connection->PrepareStatement(StatementText(count));
    if (searchType != SEARCH_REGEX) {
        statement.Bind(1, expression);
    }
    if (!IsMatchAllClause(extClause)) {
        statement.Bind(2, extClause);
    }
    return statement;
}

bool CSearchThread::OpenConnection() {
    CIdxSQLite3DB* opened = owner->OpenConnection(useSharedCache);
    QMutexLocker locker(&connectionMutex);
    connection.reset(opened);
    return opened != nullptr;
}

void CSearchThread::run() {
    bool countReported = false;
    if (!OpenConnection()) {
        if (active) {
            callback->OnRowCount(0);
        }
    } else if (active) {
        try {
            if (searchType == SEARCH_REGEX) {
                RunRegexScan(countReported);
            } else {
                RunFullText(countReported);
            }
        } catch (const CIdxSQLite3Exception& error) {
            ReportFailure(countReported);
            SX_LOG(QStringLiteral("Search has an exception %1.").arg(error.Code()));
        } catch (const std::exception&) {
            ReportFailure(countReported);
            SX_LOG(QStringLiteral("Search has an exception."));
        }
    }
    if (active) {
        callback->OnIndexSearchFinished();
    }
    CloseConnection();
}

void CSearchThread::ReportFailure(bool& countReported) {
    QMutexLocker locker(&reportMutex);
    // A regular-expression scan keeps the hits it has already reported.
    if (searchType != SEARCH_REGEX) {
        rowCount = 0;
    }
    if (active && !countReported) {
        callback->OnRowCount(rowCount);
        countReported = true;
    }
}

void CSearchThread::RunFullText(bool& countReported) {
    {
        CIdxSQLite3Statement count = Prepare(true);
        rowCount = count.Query().IntValue(0, 0);
    }
    if (!active) {
        return;
    }
    callback->OnRowCount(rowCount);
    countReported = true;
    if (rowCount == 0) {
        return;
    }
    CIdxSQLite3Statement rows = Prepare(false);
    QList<CSearchHit> hits;
    for (CIdxSQLite3Query query = rows.Query(); !query.IsDone() && active; query.Step()) {
        hits.append(CSearchHit{query.Int64Value(0, 0), query.DoubleValue(1, 0.0), 0});
        if (hits.size() > kHitBatchLimit) {
            callback->OnResultRows(hits);
            hits.clear();
        }
    }
    if (active && !hits.isEmpty()) {
        callback->OnResultRows(hits);
    }
}

int CSearchThread::RegexWorkerCount() {
    // Half the cores, at least 4, within what OpenMP takes as a thread count.
    return qBound(4, GetCoreCount() * 50 / 100, 32767);
}

void CSearchThread::RunRegexScan(bool& countReported) {
    const int workers = RegexWorkerCount();
    // Used exactly as typed: case-sensitive, no options; compiled once.
    QRegularExpression regex(expression);
    regex.optimize();
    BatchWorker worker;
    QVector<qint64> ids;
    QStringList texts;
    CIdxSQLite3Statement rows = Prepare(false);
    for (CIdxSQLite3Query query = rows.Query(); !query.IsDone() && active; query.Step()) {
        ids.append(query.Int64Value(0, 0));
        texts.append(QString::fromUtf8(query.TextValue(1, "")).trimmed());
        if (ids.size() < kRegexBatchRows) {
            continue;
        }
        worker.Start([this, batchIds = std::move(ids), batchTexts = std::move(texts), workers,
                      regex]() { MatchRegexBatch(batchIds, batchTexts, workers, regex); });
        ids = QVector<qint64>();
        texts = QStringList();
    }
    worker.Wait();
    if (!active) {
        return;
    }
    MatchRegexBatch(ids, texts, workers, regex);
    QMutexLocker locker(&reportMutex);
    callback->OnRowCount(rowCount);
    countReported = true;
}

void CSearchThread::MatchRegexBatch(const QVector<qint64>& ids, const QStringList& texts,
                                    int workers, const QRegularExpression& regex) {
    QList<CSearchHit> hits;
    QMutex hitsMutex;
    const int rows = ids.size();
    // An invalid expression matches no text (and is not asked to, which would warn
    // once per row).
    const bool valid = regex.isValid();
#pragma omp parallel for num_threads(workers) schedule(dynamic, 1)
    for (int row = 0; row < rows; ++row) {
        if (!active) {
            continue;
        }
        const bool matches = valid && regex.match(texts.at(row)).hasMatch();
        if (matches != invert) {
            QMutexLocker locker(&hitsMutex);
            hits.append(CSearchHit{ids.at(row), 1.0, 0});
        }
    }
    if (active && !hits.isEmpty()) {
        ReportRows(hits);
    }
}
