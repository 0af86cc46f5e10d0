// One volume's cache of file records: path, size, modification time and the
// archive that holds each document of the index, read whole when the volume is
// loaded and refreshed on demand when a getter meets an unknown file id, so the
// result list shows thousands of hits without a query per row.
//
// Rows read (FileStat of the index): id, path (UTF-8), mtime (seconds since the
// epoch), size (bytes), parent (container's file id, NULL on disk) and item
// (index inside the container). Rows marked removed are read too: records are
// never dropped, a document that left the index keeps answering.
//
// Threads: Load runs with the volume's database mutex held by the caller; the
// refresh takes that mutex itself, only when it is free at once. The getters
// come from any thread; the records sit behind a read/write lock, so a lookup
// never reads them while a refresh on another thread writes them.
#pragma once

#include <QHash>
#include <QMutex>
#include <QReadWriteLock>
#include <QString>
#include <QtGlobal>

class CIdxSQLite3DB;
class CIdxSQLite3Query;

// One cached FileStat row; created empty it is a file on disk without a path.
struct CSearchFileRecord {
    qint64 modifyTime = 0;
    qint64 size = 0;
    QString path;
    int archiveIndex = -1;   // -1 for a file on disk
    qint64 containerId = 0;  // 0 for a file on disk
};

class CFileRecordCache {
public:
    // dbMutex guards db, the volume's main connection; both outlive the cache.
    // indexFile names the index in log lines.
    CFileRecordCache(QMutex& dbMutex, CIdxSQLite3DB& db, const QString& indexFile);
    CFileRecordCache(const CFileRecordCache&) = delete;
    CFileRecordCache& operator=(const CFileRecordCache&) = delete;

    // Counts the documents and reads every record (replacing entries of the same
    // id). The caller holds dbMutex; throws CIdxSQLite3Exception.
    void Load();
    // Forgets every record (a failed load).
    void Clear();
    // The number of documents when last counted.
    int FileCount() const;

    // Reads records again for a file id the cache lacks: all rows when the number
    // of documents changed (new ids whole, known ids their time and size), else
    // the one row. False when dbMutex is busy, the connection is closed, the id is
    // not in the index or the database fails (logged).
    bool RefreshFileRecords(const qint64& fileId);

    // The document's path. With full: the whole path. Without: an archive member's
    // path inside its archive (true), or the whole path of a file on disk (false).
    bool GetFilePath(const qint64& fileId, QString& path, bool reload, bool full);
    // Id and path (as GetFilePath) of the archive that holds the document; false
    // for a file on disk.
    bool GetContainer(const qint64& fileId, qint64& containerId, QString& containerPath,
                      bool reload, bool full);
    bool GetFileSize(const qint64& fileId, qint64& size, bool reload);
    bool GetModifyTime(const qint64& fileId, qint64& time, bool reload);
    // False for a file on disk; always allows one refresh.
    bool GetArchiveIndex(const qint64& fileId, int& index);

private:
    // The record of fileId; when missing and reload allows, after one refresh.
    bool Find(const qint64& fileId, CSearchFileRecord& record, bool reload);
    bool Lookup(const qint64& fileId, CSearchFileRecord& record) const;
    // The refresh's work on the main connection (dbMutex held); throws.
    bool Reload(const qint64& fileId);
    int CountDocuments();
    // Every row of the file query, each to apply (whole or time and size).
    QHash<qint64, CSearchFileRecord> ReadAll();
    static CSearchFileRecord RecordOf(const CIdxSQLite3Query& row, int firstColumn);

    QMutex& m_dbMutex;
    CIdxSQLite3DB& m_db;
    const QString m_indexFile;
    mutable QReadWriteLock m_lock;  // guards the two below
    QHash<qint64, CSearchFileRecord> m_records;
    int m_fileCount = 0;
};
