// One volume search on its own thread; see SearchThread.h.
#include "search/SearchThread.h"

#include <QList>
#include <QMutexLocker>
#include <exception>

#include "log/Logger.h"
#include "search/FilterClauses.h"
#include "search/PatternHelper.h"
#include "search/QueryTranslator.h"
#include "search/RegexScan.h"
#include "search/SearchCallBack.h"
#include "search/SearchPrivate.h"
#include "search/StoredTextMatcher.h"
#include "store/IdxSQLite3Exception.h"
#include "store/IdxSQLite3Query.h"
#include "store/IdxSQLite3Statement.h"
#include "system/SystemUtil.h"

namespace {

// Hits go to the callback in batches of this many plus one (151), not one by one.
constexpr int kHitBatchLimit = 150;

const QString kExtJoin = QStringLiteral(" JOIN FileExt e ON e.id = s.id");
const QString kExtCondition =
    QStringLiteral(" AND e.ext IN (SELECT value FROM json_each('[' || ?2 || ']'))");

// Makes a running scan reachable by Stop, under the connection mutex.
class ScanRegistration {
public:
    ScanRegistration(QMutex& mutex, CRegexScan*& slot, CRegexScan* scan)
        : m_mutex(mutex), m_slot(slot) {
        QMutexLocker locker(&m_mutex);
        m_slot = scan;
    }
    ~ScanRegistration() {
        QMutexLocker locker(&m_mutex);
        m_slot = nullptr;
    }
    ScanRegistration(const ScanRegistration&) = delete;
    ScanRegistration& operator=(const ScanRegistration&) = delete;

private:
    QMutex& m_mutex;
    CRegexScan*& m_slot;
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
    if (IsPatternSyntaxError(expression, searchType)) {
        syntaxError = PatternSyntaxErrorText(pattern);
    }
    searching = true;
    start(QThread::HighestPriority);
}

bool CSearchThread::Stop() {
    active = false;
    {
        QMutexLocker locker(&connectionMutex);
        if (connection && connection->IsOpen()) {
            connection->Interrupt();
        }
        if (regexScan != nullptr) {
            regexScan->Interrupt();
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
        return RegexStatementText(filters);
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

QString CSearchThread::RegexStatementText(const QString& filters) const {
    const QString columns = QStringLiteral("SELECT s.id, CAST(FileText.content AS TEXT) FROM ");
    if (IsMatchAllClause(folderClause) && IsMatchAllClause(nameClause) &&
        IsMatchAllClause(extClause)) {
        // Every text is read anyway: in stored order, each document's record looked
        // up by its id, which costs less than the opposite.
        return columns +
               QStringLiteral(
                   "FileText CROSS JOIN FileStat s ON s.id = FileText.docid WHERE s.present = 1 "
                   "AND FileText.docid BETWEEN ?3 AND ?4") +
               filters;
    }
    // The filters select documents first, so only their texts are read.
    const bool byExt = !IsMatchAllClause(extClause);
    return columns + QStringLiteral("FileStat s JOIN FileText ON FileText.docid = s.id") +
           (byExt ? kExtJoin + QStringLiteral(" AND e.id BETWEEN ?3 AND ?4") : QString()) +
           QStringLiteral(" WHERE s.present = 1 AND s.id BETWEEN ?3 AND ?4") + filters;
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
    // A scan reads every page once: in the shared cache it would only push out
    // the pages that full-text searches keep finding there.
    CIdxSQLite3DB* opened = owner->OpenConnection(useSharedCache && searchType != SEARCH_REGEX);
    QMutexLocker locker(&connectionMutex);
    connection.reset(opened);
    return opened != nullptr;
}

void CSearchThread::run() {
    bool countReported = false;
    if (!syntaxError.isEmpty()) {
        ReportSyntaxError();
    } else if (!OpenConnection()) {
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
    // Done searching: what is left is closing the connection, so a search that
    // starts now runs as the volume's only one.
    searching = false;
    if (active) {
        callback->OnIndexSearchFinished();
    }
    CloseConnection();
}

void CSearchThread::ReportSyntaxError() {
    if (!active) {
        return;
    }
    SX_LOG(syntaxError);
    callback->OnSearchDone(kSearchSyntaxError);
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
    // The scan's readers: half the cores, at least 4 (and at most 32767).
    return qBound(4, GetCoreCount() * 50 / 100, 32767);
}

void CSearchThread::RunRegexScan(bool& countReported) {
    // Used exactly as typed: case-sensitive, no options; compiled once.
    const CStoredTextMatcher matcher(expression);
    CRegexScan::Request request;
    request.statement = StatementText(false);
    request.extList = IsMatchAllClause(extClause) ? QString() : extClause;
    request.invert = invert;
    request.readers = RegexWorkerCount();
    CRegexScan scan(owner, active, matcher, request, [this](const QList<CSearchHit>& hits) {
        if (active) {
            ReportRows(hits);
        }
    });
    {
        const ScanRegistration registration(connectionMutex, regexScan, &scan);
        scan.Run(*connection);
    }
    if (!active) {
        return;
    }
    QMutexLocker locker(&reportMutex);
    callback->OnRowCount(rowCount);
    countReported = true;
}
