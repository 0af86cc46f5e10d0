// The file-record cache of one volume; see the header.
#include "search/FileRecordCache.h"

#include <mutex>

#include "log/Logger.h"
#include "search/IndexExceptionText.h"
#include "store/IdxSQLite3DB.h"
#include "store/IdxSQLite3Exception.h"
#include "store/IndexSchema.h"

namespace {

// 0 file id, 1 path, 2 modification time, 3 size, 4 container id or NULL, 5 item index
const char kSqlFileQuery[] =
    "SELECT id, CAST(path AS TEXT), mtime, size, parent, item FROM FileStat";
// param file id; the columns 1 to 5 of the file query
const char kSqlOneFileQuery[] =
    "SELECT CAST(path AS TEXT), mtime, size, parent, item FROM FileStat WHERE id = ?1";

}  // namespace

CFileRecordCache::CFileRecordCache(QMutex& dbMutex, CIdxSQLite3DB& db, const QString& indexFile)
    : m_dbMutex(dbMutex), m_db(db), m_indexFile(indexFile) {}

// The two file queries list the same five columns in the same order, so one reader serves both.
// firstColumn is 1 for the query of all rows, where the id comes first, and 0 for the query of one
// row. A column added to one query has to be added to the other.
CSearchFileRecord CFileRecordCache::RecordOf(const CIdxSQLite3Query& row, int firstColumn) {
    CSearchFileRecord record;
    record.path = QString::fromUtf8(row.TextValue(firstColumn, ""));
    record.modifyTime = row.Int64Value(firstColumn + 1);
    record.size = row.Int64Value(firstColumn + 2);
    // A NULL parent keeps the defaults, container 0 and index -1, which the getters below read as
    // a file on disk.
    if (!row.IsNull(firstColumn + 3)) {
        record.containerId = row.Int64Value(firstColumn + 3);
        record.archiveIndex = row.IntValue(firstColumn + 4);
    }
    return record;
}

int CFileRecordCache::CountDocuments() {
    return m_db.Query(kSqlCountQuery).IntValue(0, 0);
}

QHash<qint64, CSearchFileRecord> CFileRecordCache::ReadAll() {
    QHash<qint64, CSearchFileRecord> rows;
    for (CIdxSQLite3Query row = m_db.Query(kSqlFileQuery); !row.IsDone(); row.Step()) {
        rows.insert(row.Int64Value(0), RecordOf(row, 1));
    }
    return rows;
}

void CFileRecordCache::Load() {
    const int count = CountDocuments();
    // Read outside the lock, so lookups go on while the rows come in.
    const QHash<qint64, CSearchFileRecord> rows = ReadAll();
    QWriteLocker locker(&m_lock);
    m_fileCount = count;
    // Merges into the map instead of swapping it, so records whose ids are absent from the new
    // rows stay available.
    for (auto it = rows.constBegin(); it != rows.constEnd(); ++it) {
        m_records.insert(it.key(), it.value());
    }
}

void CFileRecordCache::Clear() {
    QWriteLocker locker(&m_lock);
    // m_fileCount keeps its value, so a later Reload that counts the same number fetches only the
    // single row asked for.
    m_records.clear();
}

int CFileRecordCache::FileCount() const {
    QReadLocker locker(&m_lock);
    return m_fileCount;
}

bool CFileRecordCache::RefreshFileRecords(const qint64& fileId) {
    // Trying instead of waiting keeps a getter from stalling behind a long database job; the
    // caller just gets false.
    std::unique_lock<QMutex> dbLock(m_dbMutex, std::try_to_lock);
    // The connection is looked at only once the mutex is owned, since another thread may be using
    // it until then.
    if (!dbLock.owns_lock() || !m_db.IsOpen()) {
        return false;
    }
    try {
        return Reload(fileId);
    } catch (const CIdxSQLite3Exception& e) {
        SX_LOG(IndexExceptionText(m_indexFile, e));
        return false;
    }
}

bool CFileRecordCache::Reload(const qint64& fileId) {
    const int count = CountDocuments();
    // FileCount takes the read lock and releases it before the write lock below is requested;
    // calling it under that write lock would block, as the lock is not recursive. A count of 0
    // skips the full read and tries just the one row.
    if (count != 0 && count != FileCount()) {
        const QHash<qint64, CSearchFileRecord> rows = ReadAll();
        QWriteLocker locker(&m_lock);
        m_fileCount = count;
        for (auto it = rows.constBegin(); it != rows.constEnd(); ++it) {
            auto known = m_records.find(it.key());
            if (known == m_records.end()) {
                m_records.insert(it.key(), it.value());
                continue;
            }
            // The path, container and archive index of a known id stay as first read.
            known->modifyTime = it->modifyTime;
            known->size = it->size;
        }
        // An id missing from the full read still gets the single-row query below. The write lock
        // ends with the enclosing block, so it can be taken again there.
        if (rows.contains(fileId)) {
            return true;
        }
    }
    CIdxSQLite3Statement oneFile = m_db.PrepareStatement(kSqlOneFileQuery);
    oneFile.Bind(1, fileId);
    CIdxSQLite3Query row = oneFile.Query();
    if (row.IsDone()) {
        return false;
    }
    const CSearchFileRecord record = RecordOf(row, 0);
    QWriteLocker locker(&m_lock);
    m_records.insert(fileId, record);
    return true;
}

bool CFileRecordCache::Lookup(const qint64& fileId, CSearchFileRecord& record) const {
    QReadLocker locker(&m_lock);
    const auto it = m_records.constFind(fileId);
    if (it == m_records.constEnd()) {
        return false;
    }
    // The record is copied out under the lock, so the caller can use it after a refresh has
    // changed the map.
    record = it.value();
    return true;
}

bool CFileRecordCache::Find(const qint64& fileId, CSearchFileRecord& record, bool reload) {
    if (Lookup(fileId, record)) {
        return true;
    }
    // The refresh reports only success, so the record is fetched by a second lookup. Neither
    // lookup holds the lock while the refresh runs, which needs it for writing.
    return reload && RefreshFileRecords(fileId) && Lookup(fileId, record);
}

bool CFileRecordCache::GetFilePath(const qint64& fileId, QString& path, bool reload, bool full) {
    CSearchFileRecord record;
    if (!Find(fileId, record, reload)) {
        return false;
    }
    // Set before the checks below, so with full off a false result still leaves the whole path in
    // the output.
    path = record.path;
    if (full) {
        return true;
    }
    CSearchFileRecord container;
    // The container is sought in the cache alone, without a refresh, and its path must be shorter
    // than the member's for the cut below to be valid.
    if (record.containerId == 0 || !Lookup(record.containerId, container) ||
        container.path.size() >= path.size()) {
        return false;
    }
    // The extra 1 skips the separator: with container "/a/b.zip" (8 units) and member
    // "/a/b.zip/c.txt", the text from position 9 is "c.txt".
    path = path.mid(container.path.size() + 1);
    return true;
}

bool CFileRecordCache::GetContainer(const qint64& fileId, qint64& containerId,
                                    QString& containerPath, bool reload, bool full) {
    CSearchFileRecord record;
    if (!Find(fileId, record, reload) || record.containerId == 0) {
        return false;
    }
    containerId = record.containerId;
    // The result is that of the container's own path lookup. With full off, an archive lying
    // directly on disk therefore gives false, although both outputs have been filled.
    return GetFilePath(containerId, containerPath, reload, full);
}

bool CFileRecordCache::GetFileSize(const qint64& fileId, qint64& size, bool reload) {
    CSearchFileRecord record;
    if (!Find(fileId, record, reload)) {
        return false;
    }
    size = record.size;
    return true;
}

bool CFileRecordCache::GetModifyTime(const qint64& fileId, qint64& time, bool reload) {
    CSearchFileRecord record;
    if (!Find(fileId, record, reload)) {
        return false;
    }
    time = record.modifyTime;
    return true;
}

bool CFileRecordCache::GetArchiveIndex(const qint64& fileId, int& index) {
    CSearchFileRecord record;
    if (!Find(fileId, record, true)) {
        return false;
    }
    index = record.archiveIndex;
    // The index is written even when the result is false; a file on disk then yields -1.
    return index >= 0;
}
