// The regular-expression scan of one volume search: reads the stored texts that
// pass the search's filters on several reader threads at once, each with a
// read-only connection of its own, and matches every text as soon as it is read
// (StoredTextMatcher.h), so reading, decompressing and matching all spread over
// the readers.
//
// Work: the file ids of FileStat, [min, max], are cut into consecutive ranges
// (units), handed out in ascending order. A reader runs the rows statement over
// one unit at a time and gathers the hits of every 128 rows it reads into one
// batch. Batches reach the report function in the order one reader going through
// the ids would have produced them: a unit's batches as they come while it is the
// lowest unit not yet finished, later units' batches once it is. A stopped or
// failed scan reports nothing more, and units not yet reported are dropped.
//
// One index state: each reader holds one read transaction for the whole scan. The
// units are handed out only once every reader has begun its transaction and the
// control connection saw no commit from before the first to after the last
// (PRAGMA data_version), so all readers read the same state, as one statement
// would; otherwise they begin again (a few times at most).
//
// Rows statement: column 0 the file id, column 1 the stored content (UTF-8);
// parameters ?2 the extension list (bound when given), ?3 and ?4 the first and
// last file id of a unit.
//
// Threads: Run on the search thread, which controls the readers and waits for
// them; the readers are threads of the scan's own, all ended before Run returns.
// Interrupt from any thread. The report function is called on reader threads,
// one call at a time.
#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <vector>

#include "search/SearchHit.h"
#include "search/StoredTextMatcher.h"

class CIdxSQLite3DB;
class CIdxSQLite3Statement;
class CSearchPrivate;

class CRegexScan {
public:
    using Report = std::function<void(const QList<CSearchHit>&)>;

    struct Request {
        QString statement;  // the rows statement (see above)
        QString extList;    // bound as ?2 unless empty
        bool invert = false;
        int readers = 4;
    };

    CRegexScan(CSearchPrivate* owner, const std::atomic<bool>& active,
               const CStoredTextMatcher& matcher, Request request, Report report);
    CRegexScan(const CRegexScan&) = delete;
    CRegexScan& operator=(const CRegexScan&) = delete;

    // Runs the scan and waits for every reader; control is the search's own
    // connection (not in shared-cache mode), used to watch for commits. The first
    // failure of a reader (or of control) is thrown once all readers have ended.
    void Run(CIdxSQLite3DB& control);
    // Interrupts every reader's statement and wakes the waits; any thread.
    void Interrupt();

private:
    enum class Gate { Closed, Open, Again, Abort };
    // count consecutive id ranges from first to last, step ids each (the last
    // one to last).
    struct Units {
        qint64 first = 0;
        qint64 last = 0;
        quint64 step = 0;
        int count = 0;
    };
    struct Pending {
        QList<QList<CSearchHit>> batches;
        bool done = false;
    };

    void Reader();
    CIdxSQLite3DB* OpenReader();
    void CloseReader(CIdxSQLite3DB* db);
    // Begins the read transaction and waits at the gate until it opens: false
    // when the scan is given up.
    bool AwaitCommonState(CIdxSQLite3DB& db, Units& units);
    // The search thread's part: opens the gate once every reader has begun its
    // transaction in one index state.
    void ControlGate(CIdxSQLite3DB& control, qint64 before);
    bool WaitForReaders();
    void SetGate(Gate gate);
    Units MakeUnits(CIdxSQLite3DB& db) const;
    static qint64 UnitStart(const Units& units, int unit);
    void ReadUnits(CIdxSQLite3Statement& rows, const Units& units);
    // False when the scan stopped or failed inside the unit.
    bool ReadUnit(CIdxSQLite3Statement& rows, const Units& units, int unit,
                  CStoredTextMatcher::Scratch& scratch);
    // Hands a batch on in order (see above); done marks the unit's last batch.
    void Deliver(int unit, QList<CSearchHit> hits, bool done);
    void Fail(std::exception_ptr error);
    bool Going() const { return m_active && !m_failed; }

    CSearchPrivate* m_owner;
    const std::atomic<bool>& m_active;
    const CStoredTextMatcher& m_matcher;
    const Request m_request;
    const Report m_report;

    std::atomic<bool> m_failed{false};
    std::atomic<int> m_nextUnit{0};

    std::mutex m_mutex;  // the gate, the readers' connections and the first error
    std::condition_variable m_changed;
    Gate m_gate = Gate::Closed;
    int m_round = 0;
    int m_arrived = 0;  // readers at the gate in this round
    int m_exited = 0;   // readers that gave up before the gate opened
    std::vector<CIdxSQLite3DB*> m_connections;
    std::exception_ptr m_error;

    std::mutex m_orderMutex;  // the delivery order
    int m_headUnit = 0;
    QMap<int, Pending> m_pending;
};
