// Counting and status texts of the window's search; see the header.
#include "front/SearchCounter.h"

#include <QElapsedTimer>
#include <mutex>

#include "front/MsgLoop.h"
#include "front/UiCallBack.h"

namespace {

// Above this many rows the status tells the user that the list is large.
constexpr qint64 kManyRows = 10000;

// The timer starts at the first call, so a single value means nothing by itself; only the
// difference of two readings does.
qint64 MonotonicMs() {
    static QElapsedTimer timer = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return timer.elapsed();
}

// Trailing zeros are left out: 1500 gives "1.5" and 2000 gives "2".
QString Seconds(int ms) {
    return QString::number(ms / 1000.0, 'g', -1);
}

}  // namespace

CSearchCounter::CSearchCounter() : m_clock(MonotonicMs) {}

void CSearchCounter::SetTargets(IUiCallBack* ui, CMsgLoop* msgLoop) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pUiCallBack = ui;
    m_pMsgLoop = msgLoop;
}

void CSearchCounter::SetIdleCheck(const IdleCheck& idle) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_idle = idle;
}

void CSearchCounter::SetClock(const Clock& clock) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_clock = clock;
}

quint64 CSearchCounter::Begin() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The new number and the reset counters appear under one lock, so a report sees either the old
    // search whole or the new one whole.
    ++m_generation;
    m_nRowCount = 0;
    m_nRowReports = 0;
    m_nSearching = 0;
    m_nAnnounced = 0;
    m_nSearchTime = 1;
    m_startMs = m_clock();
    m_bEnded = false;
    ShowLocked(UiText{kTextSearching, {}});
    return m_generation;
}

quint64 CSearchCounter::Generation() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_generation;
}

void CSearchCounter::Announce(quint64 generation, int searches) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (generation != m_generation || m_bEnded) {
        return;
    }
    // Announcing 0 while nothing is pending ends the search at once, since no finish report would
    // follow. Announcing 0 while two searches are pending changes nothing.
    m_nSearching += searches;
    m_nAnnounced += searches;
    if (m_nSearching <= 0) {
        EndLocked();
    }
}

void CSearchCounter::AddRows(quint64 generation, const QList<CSearchHit>& rows) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (generation != m_generation || m_bEnded || m_pUiCallBack == nullptr) {
        return;
    }
    // The window is called with the mutex held, here and in ShowLocked. The mutex is not
    // recursive, so a callback that calls back into this object on the same thread would deadlock.
    m_pUiCallBack->OnResultRows(rows);
}

void CSearchCounter::AddRowCount(quint64 generation, int rowCount) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (generation != m_generation || m_bEnded) {
        return;
    }
    ++m_nRowReports;
    m_nRowCount += rowCount;
    m_nSearchTime = ElapsedLocked();
    const QString rows = QString::number(m_nRowCount);
    // With three searches announced and counts of 0, 12 and 5, the first report shows nothing, the
    // second shows 12 rows so far and the third shows the final 17.
    if (m_nRowReports >= m_nAnnounced) {
        const qint32 id = m_nRowCount > kManyRows ? kTextManyRows : kTextRows;
        ShowLocked(UiText{id, {rows, Seconds(m_nSearchTime)}});
    } else if (m_nRowCount > 0) {
        ShowLocked(UiText{kTextRowsSoFar, {rows}});
    }
}

void CSearchCounter::FinishOne(quint64 generation) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (generation != m_generation || m_bEnded) {
            return;
        }
        // When other searches are still pending and no row has been found, the searching text is
        // put back in place of whatever stood there. The last one falls through to the end text.
        if (--m_nSearching > 0) {
            if (m_nRowCount == 0) {
                ShowLocked(UiText{kTextSearching, {}});
            }
            return;
        }
        EndLocked();
    }
    // Outside the mutex: the check may ask the system about processes.
    AskForBusyMessage();
}

void CSearchCounter::Fail(quint64 generation, const UiText& text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (generation != m_generation || m_bEnded) {
        return;
    }
    // Set before the text is shown; from here on the other indexes' reports of this generation are
    // turned away.
    m_bEnded = true;
    m_nSearchTime = ElapsedLocked();
    ShowLocked(text);
    if (m_pUiCallBack != nullptr) {
        m_pUiCallBack->SetStatus(0);
    }
}

void CSearchCounter::ShowFor(quint64 generation, const UiText& text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The ended flag is not tested, so a text of the current search still shows after its end.
    if (generation == m_generation) {
        ShowLocked(text);
    }
}

void CSearchCounter::ShowText(const UiText& text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    ShowLocked(text);
}

int CSearchCounter::SearchTime() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nSearchTime;
}

int CSearchCounter::RowCount() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(m_nRowCount);
}

void CSearchCounter::Drop() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Both steps are needed: the new number turns away reports stamped earlier, and the ended flag
    // turns away those that ask for the current number after the drop.
    ++m_generation;
    m_bEnded = true;
    m_nRowCount = 0;
}

bool CSearchCounter::IsRunning() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_bEnded;
}

void CSearchCounter::ShowLocked(const UiText& text) {
    if (m_pUiCallBack != nullptr) {
        m_pUiCallBack->SetStatusbar(text);
    }
}

void CSearchCounter::EndLocked() {
    // The reporting methods test this flag first, so the end text and status 0 go out once per
    // generation.
    m_bEnded = true;
    m_nSearchTime = ElapsedLocked();
    ShowLocked(UiText{kTextSearchDone, {QString::number(m_nRowCount), Seconds(m_nSearchTime)}});
    if (m_pUiCallBack != nullptr) {
        m_pUiCallBack->SetStatus(0);
    }
}

int CSearchCounter::ElapsedLocked() const {
    // At least 1 ms, so a very fast search does not show zero seconds.
    return int(qMax<qint64>(1, m_clock() - m_startMs));
}

void CSearchCounter::AskForBusyMessage() {
    IdleCheck idle;
    CMsgLoop* msgLoop = nullptr;
    {
        // The targets are copied under the lock and used after it, so a slow check or an open
        // message box does not hold up reports from other threads.
        std::lock_guard<std::mutex> lock(m_mutex);
        idle = m_idle;
        msgLoop = m_pMsgLoop;
    }
    if (msgLoop != nullptr && idle && !idle()) {
        msgLoop->ShowMsgBox(kTextIndexBusyAfterSearch, false);
    }
}
