// What the index manager tests reach inside CIndexMgr (the friend it names): its
// sync slots, its schedule timer and clock, its components and its threads.
// Thread of the test.
#pragma once

#include <QDateTime>
#include <QTimer>
#include <functional>

#include "host/IndexMgr.h"

class CIndexMgrTestAccess {
public:
    explicit CIndexMgrTestAccess(CIndexMgr& mgr) : m_mgr(mgr) {}

    bool SyncIndex() { return m_mgr.syncIndex(); }
    void ScheduleTick() { m_mgr.syncScheduleIndex(); }
    QTimer* ScheduleTimer() { return m_mgr.m_pScheduleTimer; }
    CIndexer* Indexer() { return m_mgr.m_pIndexer.load(); }
    CWatcher* Watcher() { return m_mgr.m_pWatcher.load(); }
    int RunningSyncThreads() { return m_mgr.m_syncThreads.RunningCount(); }
    bool WorkerIdle() { return m_mgr.m_worker.IsIdle(); }

    // The daily schedule's clock; an empty function restores the real one.
    static void SetClock(std::function<QDateTime()> clock) {
        CIndexMgr::s_clock = std::move(clock);
    }

    // How long a full sync's file-stat pass waits before it starts.
    static void SetDeferredSyncMs(int ms) { CIndexMgr::s_nDeferredSyncMs = ms; }

private:
    CIndexMgr& m_mgr;
};
