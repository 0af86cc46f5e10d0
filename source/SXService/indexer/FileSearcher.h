// Walks one folder tree for the enumerator: lists one folder at a time on a pool
// of 2 to 4 threads, reports every regular file of a wanted type and size to the
// callback and queues every subfolder the callback admits, at the front, so the
// walk goes depth first and the queue stays short. Symbolic links and hidden
// entries are neither listed nor followed. A name that is not valid UTF-8 is
// reported under its decoded text (see core/NativePath.h).
//
// Threads: Search runs on the enumerator's thread and returns when the walk is
// over or stopped; ProcessDir runs on the pool threads, concurrently. The walk
// ends exactly when no folder is queued, being handed to the pool or being
// listed (the queue counts a folder as in flight from the moment it is taken).
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <atomic>

#include "indexer/AsyncDequeThreadPool.h"
#include "indexer/FileSearchCallback.h"
#include "indexer/IndexerWorkItems.h"

class QByteArray;

class CFileSearcher {
public:
    // Files of at most 2 bytes and above 1 GiB are not reported.
    static constexpr qint64 kMinFileSize = 3;
    static constexpr qint64 kMaxFileSize = 0x40000000;

    // stop: the owner's stop flag (not owned), read without a lock.
    CFileSearcher(const QString& root, const std::atomic<bool>* stop);
    ~CFileSearcher() = default;
    CFileSearcher(const CFileSearcher&) = delete;
    CFileSearcher& operator=(const CFileSearcher&) = delete;

    // types: extensions with a leading ".", matched without regard to case.
    // Walks the whole tree; always true.
    bool Search(const QStringList& types, IFileSearchCallback* callback);
    // Lists one folder; always true (false would make the queue retry it).
    bool ProcessDir(const QString& dir);

private:
    static bool ProcessDirItem(_tag_SX_ENUM_DIR& item, void* searcher);
    bool IsStopping() const;
    void ProcessEntry(const QString& dir, int dirFd, const QByteArray& name);
    void ReportFile(const QString& path, qint64 size, qint64 modifyTime);
    void QueueFolder(const QString& path);

    const std::atomic<bool>* m_pbStop;
    QString m_strRoot;
    QStringList m_qslTypes;
    QSet<QString> m_setTypes;  // m_qslTypes lower-cased, for the per-file test
    IFileSearchCallback* m_pCallback = nullptr;
    CAsyncDequeThreadPool<_tag_SX_ENUM_DIR> m_pool;
};
