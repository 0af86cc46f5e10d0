// The index service's handle of one volume's index database. The indexing
// pipeline keeps one CIndex per indexed volume, keyed by the volume root, and
// applies its work items to it; every operation forwards to the writer
// CIndexPrivate, which owns the connection and does the work.
//
// Threads: construct on the thread whose event loop runs the writer's commit and
// merge timers (the index manager's thread) and destroy it there; call InitToken
// once per process, then Open; the loads and writes may then come from any
// thread, serialised by the writer's lock.
//
// Writes: with wait false an operation that finds the index busy returns false at
// once without doing anything, with wait true it waits for the lock. False also
// means the work was not done for another reason (the index is unavailable until
// it is opened again, or a database failure): the caller queues the item again.
#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QSharedPointer>
#include <QString>
#include <QVector>
#include <boost/shared_ptr.hpp>

#include "store/IndexFileStat.h"
#include "store/IndexWorkItemType.h"

class CDocFile;
class CIndexPrivate;
class IIndexCallBack;

class CIndex : public QObject {
public:
    // Nothing is opened yet; the writer's timers start on this thread.
    CIndex(const QString& drive, const QString& indexDir, IIndexCallBack* callback);
    ~CIndex() override;

    // Prepares the tokenizers' word segmentation once per process; true when ready.
    static bool InitToken();

    // The volume root given to the constructor, unchanged.
    QString GetDrive() const;

    // Opens the index, creating it anew when it is missing, damaged, wrongly keyed
    // or too old; false when it cannot be used now (busy or unreadable: try later).
    bool Open();
    // Whether the index holds more than 10 documents.
    bool IsPopulated();

    // Load operations: one entry per document; false when the index could not be
    // read now (the container is then left empty; a damaged index is rebuilt).
    bool LoadFileStats(QHash<qint64, IndexFileStat>& stats);
    bool LoadPaths(QHash<qint64, QString>& paths);
    bool LoadParents(QHash<qint64, qint64>& parents);
    bool LoadRemovedIds(QSet<qint64>& ids);
    bool LoadFileIds(QVector<qint64>& ids);

    bool AddFile(const boost::shared_ptr<CDocFile>& doc, bool wait);
    bool UpdateFile(const boost::shared_ptr<CDocFile>& doc, bool wait);
    bool ReturnFile(const qint64& fileId, bool wait);
    bool RemoveFile(const qint64& fileId, bool wait);
    bool RemoveFileType(const QString& ext);
    bool DeleteFile(const qint64& fileId, bool wait);
    bool RenameFile(const QString& oldPath, const QString& newPath, bool wait);

    // Commits and merges when the index is free now.
    void Flush();
    // Waits up to 5 s for the index, commits, merges and flushes the file system.
    void FlushAndSync();

private:
    QSharedPointer<CIndexPrivate> m_private;
};
