// Parallel regular-expression scan of stored texts; see RegexScan.h.
#include "search/RegexScan.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#include "search/SearchPrivate.h"
#include "search/StoredTextMatcher.h"
#include "store/IdxSQLite3DB.h"
#include "store/IdxSQLite3Exception.h"
#include "store/IdxSQLite3Query.h"
#include "store/IdxSQLite3Statement.h"
#include "store/IndexSchema.h"

namespace {

// Rows read per batch of hits.
constexpr int kBatchRows = 128;
// Units per reader: enough for the readers to finish close together however the
// documents that pass the filters spread over the ids, and for the first batch
// to come early; few enough that starting a unit's statement costs little.
constexpr int kUnitsPerReader = 16;
// Rounds of beginning the readers' transactions before the scan starts anyway;
// the index service commits every few seconds, so a second round is already rare.
constexpr int kStateRounds = 5;
// Waits re-check the active flag this often.
constexpr auto kWaitSlice = std::chrono::milliseconds(50);

// Two subqueries: each alone reads one end of the id b-tree (min and max together
// in one query would scan the table).
const char kSqlIdRange[] = "SELECT (SELECT min(id) FROM FileStat), (SELECT max(id) FROM FileStat)";
const char kSqlDataVersion[] = "PRAGMA data_version";
const char kSqlReaderCache[] = "PRAGMA cache_size=-1024";

qint64 DataVersion(CIdxSQLite3DB& db) {
    return db.Query(kSqlDataVersion).Int64Value(0, 0);
}

// Joins the readers when the scope ends, also on an exception.
class ReaderThreads {
public:
    ~ReaderThreads() {
        for (std::thread& thread : m_threads) {
            thread.join();
        }
    }
    template <class Body>
    void Start(Body body) {
        m_threads.emplace_back(std::move(body));
    }

private:
    std::vector<std::thread> m_threads;
};

}  // namespace

CRegexScan::CRegexScan(CSearchPrivate* owner, const std::atomic<bool>& active,
                       const CStoredTextMatcher& matcher, Request request, Report report)
    : m_owner(owner),
      m_active(active),
      m_matcher(matcher),
      m_request(std::move(request)),
      m_report(std::move(report)) {}

void CRegexScan::Run(CIdxSQLite3DB& control) {
    {
        ReaderThreads readers;
        try {
            const qint64 before = DataVersion(control);
            for (int i = 0; i < m_request.readers; ++i) {
                readers.Start([this] { Reader(); });
            }
            ControlGate(control, before);
        } catch (...) {
            Fail(std::current_exception());
            SetGate(Gate::Abort);
        }
    }
    if (m_error) {
        std::rethrow_exception(m_error);
    }
}

void CRegexScan::Interrupt() {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (CIdxSQLite3DB* db : m_connections) {
        db->Interrupt();
    }
    m_changed.notify_all();
}

void CRegexScan::ControlGate(CIdxSQLite3DB& control, qint64 before) {
    for (int round = 1;; ++round) {
        if (!WaitForReaders()) {
            SetGate(Gate::Abort);
            return;
        }
        // Every reader began its transaction between the two readings: with no
        // commit in between, they all see the state of the first.
        const qint64 after = DataVersion(control);
        if (after == before || round == kStateRounds) {
            SetGate(Gate::Open);
            return;
        }
        before = after;
        SetGate(Gate::Again);
    }
}

bool CRegexScan::WaitForReaders() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (m_arrived + m_exited < m_request.readers && Going()) {
        m_changed.wait_for(lock, kWaitSlice);
    }
    return Going() && m_exited == 0;
}

void CRegexScan::SetGate(Gate gate) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_gate = gate;
    ++m_round;
    m_arrived = 0;
    m_changed.notify_all();
}

void CRegexScan::Fail(std::exception_ptr error) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_error) {
        m_error = std::move(error);
    }
    m_failed = true;
    m_changed.notify_all();
}

void CRegexScan::Reader() {
    CIdxSQLite3DB* db = nullptr;
    try {
        db = OpenReader();
        // Every page is read once: a small cache keeps the pages in the processor's
        // caches instead of filling memory the scan never reads again.
        db->ExecSql(kSqlReaderCache);
        CIdxSQLite3Statement rows = db->PrepareStatement(m_request.statement);
        if (!m_request.extList.isEmpty()) {
            rows.Bind(2, m_request.extList);
        }
        Units units;
        if (AwaitCommonState(*db, units)) {
            ReadUnits(rows, units);
        }
    } catch (...) {
        Fail(std::current_exception());
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_exited;
    }
    CloseReader(db);
}

CIdxSQLite3DB* CRegexScan::OpenReader() {
    CIdxSQLite3DB* db = m_owner->OpenConnection(false);
    if (db == nullptr) {
        throw CIdxSQLite3Exception(CIDXSQLITE_ERROR, "The index cannot be opened for a reader");
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_connections.push_back(db);
    return db;
}

void CRegexScan::CloseReader(CIdxSQLite3DB* db) {
    if (db == nullptr) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_connections.erase(std::find(m_connections.begin(), m_connections.end(), db));
    }
    // Its destructor closes it (errors swallowed); Interrupt no longer sees it.
    delete db;
}

bool CRegexScan::AwaitCommonState(CIdxSQLite3DB& db, Units& units) {
    for (;;) {
        db.ExecSql(kSqlBegin);
        units = MakeUnits(db);  // its read begins the transaction's snapshot
        std::unique_lock<std::mutex> lock(m_mutex);
        const int round = m_round;
        ++m_arrived;
        m_changed.notify_all();
        while (m_round == round && Going()) {
            m_changed.wait_for(lock, kWaitSlice);
        }
        if (m_round == round || m_gate == Gate::Abort) {
            return false;
        }
        if (m_gate == Gate::Open) {
            return true;
        }
        lock.unlock();
        db.ExecSql(kSqlCommit);  // Again: begin anew
    }
}

CRegexScan::Units CRegexScan::MakeUnits(CIdxSQLite3DB& db) const {
    Units units;
    CIdxSQLite3Query range = db.Query(kSqlIdRange);
    if (range.IsDone() || range.IsNull(0)) {
        return units;  // no documents
    }
    units.first = range.Int64Value(0);
    units.last = range.Int64Value(1);
    // Unsigned: file ids are 64-bit hashes, so the span may exceed qint64.
    const quint64 span = static_cast<quint64>(units.last) - static_cast<quint64>(units.first);
    const int wanted = m_request.readers * kUnitsPerReader;
    units.count = span < static_cast<quint64>(wanted) ? static_cast<int>(span) + 1 : wanted;
    units.step = span / static_cast<quint64>(units.count);
    if (units.step == 0) {
        units.step = 1;
    }
    return units;
}

qint64 CRegexScan::UnitStart(const Units& units, int unit) {
    return static_cast<qint64>(static_cast<quint64>(units.first) +
                               static_cast<quint64>(unit) * units.step);
}

void CRegexScan::ReadUnits(CIdxSQLite3Statement& rows, const Units& units) {
    CStoredTextMatcher::Scratch scratch(m_matcher);
    for (;;) {
        const int unit = m_nextUnit.fetch_add(1);
        if (unit >= units.count || !Going() || !ReadUnit(rows, units, unit, scratch)) {
            return;
        }
    }
}

bool CRegexScan::ReadUnit(CIdxSQLite3Statement& rows, const Units& units, int unit,
                          CStoredTextMatcher::Scratch& scratch) {
    const qint64 last = unit + 1 == units.count ? units.last : UnitStart(units, unit + 1) - 1;
    rows.Bind(3, UnitStart(units, unit));
    rows.Bind(4, last);
    QList<CSearchHit> hits;
    int read = 0;
    for (CIdxSQLite3Query query = rows.Query(); !query.IsDone(); query.Step()) {
        if (!Going()) {
            return false;
        }
        if (m_matcher.Matches(query.TextValue(1, ""), scratch) != m_request.invert) {
            hits.append(CSearchHit{query.Int64Value(0, 0), 1.0, 0});
        }
        if (++read == kBatchRows) {
            Deliver(unit, std::move(hits), false);
            hits = QList<CSearchHit>();
            read = 0;
        }
    }
    Deliver(unit, std::move(hits), true);
    return true;
}

void CRegexScan::Deliver(int unit, QList<CSearchHit> hits, bool done) {
    std::lock_guard<std::mutex> lock(m_orderMutex);
    if (unit != m_headUnit) {
        Pending& pending = m_pending[unit];
        if (!hits.isEmpty()) {
            pending.batches.append(hits);
        }
        pending.done = done;
        return;
    }
    if (!hits.isEmpty() && Going()) {
        m_report(hits);
    }
    if (!done) {
        return;
    }
    // The next units may have been read ahead: theirs come now.
    for (auto it = m_pending.find(++m_headUnit); it != m_pending.end();
         it = m_pending.find(++m_headUnit)) {
        for (const QList<CSearchHit>& batch : qAsConst(it->batches)) {
            if (Going()) {
                m_report(batch);
            }
        }
        const bool finished = it->done;
        m_pending.erase(it);
        if (!finished) {
            return;  // still being read: its further batches come directly
        }
    }
}
