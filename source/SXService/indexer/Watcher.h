// The index service's change watching: a thread that polls the inotify watcher
// every 100 ms, and the change handlers that the change listener's batches reach
// (on the listener's thread, the index manager's): a changed file of an indexed
// type goes to the indexer, a new folder is watched and synced by path, a removed
// folder's files are synced away.
//
// Which folders are watched: only folders the index rules index (IsWatchedFolder).
// Every such folder a walk lists is handed over through WatchWalkedFolder (one
// inotify watch each, registered with a trailing "/" on the watcher thread, since
// registration must not race a poll); such folders created or moved into a
// watched folder are watched as they appear. When the kernel drops events, every
// watched root is synced by path.
//
// Threads: run on the watcher thread; Start, Stop, ReloadCfg and the handlers on
// the index manager's thread; WatchFolder from any thread. The handlers' calls
// into the indexer, which can wait for room in its queues, go to the job poster
// when one is set (the service's request worker), so the manager thread, whose
// timers commit and merge the indexes, never waits for them.
#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>

#include "indexer/ChangeHandler.h"
#include "indexer/FileWatcher.h"

class CChangeListener;
class CIndexer;

class CWatcher : public QThread, public IChangeHandler {
public:
    // Made on the index manager's thread: the listener and its timer live there.
    explicit CWatcher(CIndexer* indexer, QObject* parent = nullptr);
    ~CWatcher() override;

    bool Start();
    void ReloadCfg();
    void Stop();

    // Queues a folder to be watched (a trailing "/" is added); any thread.
    void WatchFolder(const QString& dir);
    // How a folder is synced by path (the index manager's SyncIndexByPath); set
    // before Start. Without it new folders are watched but not synced.
    void SetFolderSync(std::function<void(const QString&)> sync);
    // Where the handlers' indexer calls run, in the order they are posted; set
    // before Start. Without it they run on the handler's thread.
    using JobPoster = std::function<bool(std::function<void()>)>;
    void SetJobPoster(JobPoster poster);

    // Change handlers; a path ending with "/" is a folder.
    void OnFileAdded(const QString& path) override;
    void OnFileRemoved(const QString& path) override;
    void OnFileModified(const QString& path) override;

    bool IsWatchedFile(const QString& path);
    bool IsWatchedFolder(const QString& path);

    // How many folders are watched (as of the last poll).
    int WatchCount() const { return m_nWatches; }
    // The listener that receives this watcher's file actions.
    CChangeListener* Listener() const { return m_pListener.get(); }

protected:
    void run() override;

private:
    void RegisterPending();
    void RunIndexerJob(std::function<void()> job);
    // Events were lost: each watched root is reported as added, so it is synced.
    void ReportOverflow();

    std::atomic<bool> m_bStop{false};
    std::atomic<int> m_nWatches{0};
    CIndexer* m_pIndexer;
    FW::CFileWatcher m_fileWatcher;  // watcher thread only
    std::unique_ptr<CChangeListener> m_pListener;
    QMutex m_mtxPending;
    QStringList m_qslPending;  // under m_mtxPending
    std::function<void(const QString&)> m_syncFolder;
    JobPoster m_postJob;
};

// Hands a walked folder to the running watcher, if any; any thread.
void WatchWalkedFolder(const QString& dir);
