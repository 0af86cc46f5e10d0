// Sits between the platform watcher and the change handlers: receives every file
// action on the watcher thread, drops temporary, cache, lock, journal and log
// files, and keeps the rest in a batch in which each path holds only its latest
// action. A timer (60 to 120 s, or the longer commit-interval setting) hands the
// batch over once no action has come for 3 s; under steady activity it is handed
// over anyway at the kMaxDeferredTicks-th tick that had to wait, so no change
// waits for ever.
//
// A path in the batch ends with "/" when the entry is a folder (the platform
// watcher reports folders so), so a removed folder whose name has a dot is still
// known as a folder.
//
// Threads: OnFileChange on the watcher thread; onCommit and the handlers on the
// thread that owns the listener (the index manager's). m_mtxChanges is the only
// lock; onCommit only tries it and holds it just to take the batch.
//
// Environment (read once, for tests): SX_CHANGE_COMMIT_MS replaces the timer's
// interval, SX_CHANGE_QUIET_MS the quiet time, both in milliseconds.
#pragma once

#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>

#include "indexer/FileWatchListener.h"

class IChangeHandler;
class QTimer;

// True for names of temporary, backup, lock and journal files: beginning or
// ending with "~", or ending (any case) with ".tmp", ".temp", ".lock", "-shm",
// "-wal" or "-journal".
bool IsIgnoredFileName(const QString& name);
// True for a path whose changes are never indexed: below /tmp, an ignored file
// name, a folder component tmp, temp, cache or .cache, or the extension of a log,
// database, temporary or dump file. Components and extensions are matched whole,
// without regard to case ("template.docx" and "blog/a.txt" are documents).
bool IsIgnoredChangePath(const QString& path);

class CChangeListener : public QObject, public FW::IFileWatchListener {
    Q_OBJECT

public:
    // Ticks in a row that may find the file system busy before the batch is
    // handed over regardless.
    static constexpr int kMaxDeferredTicks = 5;

    CChangeListener();
    ~CChangeListener() override;

    // The receiver of the batches; set once before the watcher thread starts.
    void SetWatcher(IChangeHandler* watcher);

    void OnFileChange(qint64 watchDescriptor, const QString& dir, const QString& name,
                      FW::FileAction action) override;
    void ResetCommitTimer() override;

public slots:
    void onCommit();

private:
    // Takes the batch when it is due; empty otherwise.
    QMap<QString, int> TakeDueBatch();

    QMutex m_mtxChanges;
    QTimer* m_pTimer;                 // owned
    QMap<QString, int> m_mapActions;  // under m_mtxChanges
    IChangeHandler* m_pWatcher = nullptr;
    qint64 m_tLastChange = 0;  // ms since the epoch, under m_mtxChanges
    int m_nDeferredTicks = 0;  // under m_mtxChanges
};
