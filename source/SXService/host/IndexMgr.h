// The index manager: the one object of the index service that owns the indexing
// pipeline. Start takes the per-user lock, then resets the index status block,
// loads the schedule and starts the manager thread, which creates the indexer, the
// enumerator and the watcher, loads and starts them and then serves their timers
// in its event loop. The manager keeps the schedule (daily at a minute of the day,
// or every so many hours) and offers the sync requests of the JSON-RPC service and
// the change watcher: a full sync, a sync of one folder, an update of a list of
// files, a reload of the schedule and whether a drive is indexed.
//
// Until the components exist and run (IsReady), and again from Stop on, every
// request is refused: false, or nothing done. A full sync is refused while
// indexing is still running unless the force setting is not 0.
//
// Threads:
// - main: construction, Start, Stop, SyncSchedule, the schedule's timer and its
//   retries (single-shot timers, never a sleep), and the requests;
// - manager thread (idle priority): run and its event loop, the objects made in
//   it, and the change watcher's handlers (which call SyncIndexByPath);
// - the request worker: syncs by folder and file-list updates, in order;
// - one thread per full sync (timers, SyncIndexAsync) and per deferred file-stat
//   sync. The sync mutex serialises the reload phase of concurrent full syncs.
// No call made on the main or the manager thread waits for the pipeline, except
// Stop, whose waits are bounded by the components' own stops.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QTime>
#include <QWaitCondition>
#include <atomic>
#include <functional>

#include "core/Singleton.h"
#include "host/RequestWorker.h"
#include "host/ThreadGroup.h"

class CEnumer;
class CIndexer;
class CIndexProgress;
class CWatcher;
class QTimer;

class CIndexMgr : public QThread, public CSingleton<CIndexMgr> {
    Q_OBJECT
    friend class CIndexMgrTestAccess;

public:
    explicit CIndexMgr(QObject* parent = nullptr);
    // Stops what still runs and gives up the instance lock if Start took it.
    ~CIndexMgr() override;

    // Takes the per-user lock (false, logged, when another process holds it), then
    // resets the status block, loads the schedule and starts the manager thread.
    // The manager starts once per process.
    bool Start();
    // Stops the watcher, the indexer and the enumerator, ends the manager thread and
    // every sync thread, and returns when all of them have ended.
    void Stop();
    // Reloads the schedule setting.
    void SyncSchedule();
    // A full sync on a thread of its own; its result is dropped.
    void SyncIndexAsync();
    // Reloads the index rules and enumerates the folder's canonical path, on the
    // request worker (a request made while the pipeline starts waits for it).
    void SyncIndexByPath(const QString& qstrFolder);
    // Removes, hands on or leaves each path by its canonical form (see
    // FileSyncRequest.h), on the request worker.
    void SyncIndexByFiles(const QStringList& qslFiles);
    // Whether the indexer has an open index for exactly this drive key.
    bool IsIndexDrive(const QString& qstrDrive);
    // Whether the components exist and run.
    bool IsReady() const;

protected:
    void run() override;

protected slots:
    // A full sync: reloads settings, rules and the components' configuration and
    // restarts the full enumeration. False when refused (busy, not ready, stopping).
    bool syncIndex();
    // The daily schedule's tick: starts the day's sync in the scheduled minute.
    void syncScheduleIndex();

private:
    void LoadSchedule();
    void ArmSchedule(const QString& value);
    void ResetStatusBlock();
    void LogVolumes();
    bool RunStep(const std::function<void()>& step);
    void CreateComponents();
    void StopComponents();
    void RunScheduledSync(int round);
    void OnScheduledSyncDone(int round, bool ok);
    // Runs syncIndex on a thread of its own; done (if any) gets the result on the
    // main thread.
    void StartSyncThread(std::function<void(bool)> done);
    void StartDeferredFileStatSync();
    // Waits up to ms or until Stop; true when stopping.
    bool WaitForStop(int ms);
    // Sets the ready flag and wakes the requests waiting for it.
    void MarkReady();
    // Waits until the components run; false when they never will (stopped, or the
    // start failed).
    bool AwaitReady();
    // False (logged) before Start and from Stop on.
    bool TakesRequests() const;
    void SyncFile(const QString& path);
    QDateTime Now() const;

    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bStarted{false};
    std::atomic<bool> m_bReady{false};
    bool m_bLockTaken = false;
    std::atomic<CIndexer*> m_pIndexer{nullptr};
    std::atomic<CEnumer*> m_pEnumer{nullptr};
    std::atomic<CWatcher*> m_pWatcher{nullptr};
    CIndexProgress* m_pProgress;
    QTime m_scheduledTime;     // main thread
    QTimer* m_pScheduleTimer;  // child, main thread
    QDate m_lastScheduledRun;  // main thread: the day's sync runs once
    int m_nScheduleRound = 0;  // main thread: the day's run that retries belong to
    int m_nScheduleRefusals = 0;
    QMutex m_stepMutex;  // held by run while it creates or starts a component
    QMutex m_syncMutex;  // the reload phase of a full sync
    QMutex m_waitMutex;
    QWaitCondition m_stopWait;  // woken by Stop
    CRequestWorker m_worker;
    CThreadGroup m_syncThreads;

    // The clock of the daily schedule; tests set their own.
    static std::function<QDateTime()> s_clock;
    // How long a full sync's file-stat pass waits; tests lengthen it.
    static int s_nDeferredSyncMs;
};
