// The counting of the window's current search and the status texts built from it.
// Each window search is a generation: Begin starts a new one (counters reset,
// text 1112) and every report carries the generation it belongs to, so late
// reports of a replaced search (its threads are stopped but may be inside a
// report) change nothing and reach no window.
//
// Texts: a row count shows 1391 (rows so far) until every announced index search
// has reported its count, then 1115 (more than 10000 rows) or 1116, with the
// rows and the real elapsed seconds; the end of the last announced index search
// shows 1114 and sets the window's status to 0, then asks for message 1138 when
// the index service is still indexing. Every search ends with status 0: also one
// that announced no index search, and one that failed (Fail shows its text).
//
// Threads: any; Begin on the main thread, reports on search and remote-client
// threads. One mutex serializes the counters, the texts and the rows handed to
// the window, so that after Begin returns no row of an older generation arrives.
#pragma once

#include <QList>
#include <functional>
#include <mutex>

#include "front/UiText.h"
#include "search/SearchHit.h"

class IUiCallBack;
class CMsgLoop;

class CSearchCounter {
public:
    using Clock = std::function<qint64()>;  // milliseconds, monotonic
    using IdleCheck = std::function<bool()>;

    CSearchCounter();

    void SetTargets(IUiCallBack* ui, CMsgLoop* msgLoop);
    void SetIdleCheck(const IdleCheck& idle);
    // Test seam: replaces the clock of the elapsed time.
    void SetClock(const Clock& clock);

    // Starts a new generation and returns it.
    quint64 Begin();
    quint64 Generation();

    void Announce(quint64 generation, int searches);
    void AddRows(quint64 generation, const QList<CSearchHit>& rows);
    void AddRowCount(quint64 generation, int rowCount);
    void FinishOne(quint64 generation);
    // Ends the search of generation at once with text in the status bar.
    void Fail(quint64 generation, const UiText& text);
    // A text of the search of generation (remote failures); dropped for older ones.
    void ShowFor(quint64 generation, const UiText& text);
    // A text outside the counting (index loading states).
    void ShowText(const UiText& text);

    int SearchTime();
    int RowCount();
    // The running search was cancelled: it ends without a text, its rows no
    // longer count, and its late reports are dropped as a replaced search's are.
    void Drop();
    // Whether the current search has neither ended nor been dropped.
    bool IsRunning();

private:
    void ShowLocked(const UiText& text);
    // Under m_mutex: the end text and status 0.
    void EndLocked();
    int ElapsedLocked() const;
    void AskForBusyMessage();

    std::mutex m_mutex;
    IUiCallBack* m_pUiCallBack = nullptr;
    CMsgLoop* m_pMsgLoop = nullptr;
    IdleCheck m_idle;
    Clock m_clock;
    quint64 m_generation = 0;
    qint64 m_nRowCount = 0;
    int m_nRowReports = 0;
    int m_nSearching = 0;
    int m_nAnnounced = 0;
    int m_nSearchTime = 0;
    qint64 m_startMs = 0;
    bool m_bEnded = true;
};
