// Per-file questions about search hits on the loaded drive indexes: path, size,
// modification time, archive position, containers, stored text and snippets. A
// file id is the hash of its path, so the path is asked of every loaded index at
// once (in-memory records first, the databases only when that finds nothing);
// everything else is asked of the index of the path's volume. Answers are cached
// (FileLookupCache.h). Remote libraries are not handled here (the search manager
// sends their questions to the remote side).
//
// Threads: any (main thread, remote-search server threads); the path lookup fans
// out to OpenMP workers. Indexes are read through copies of the drive map.
#pragma once

#include <QSharedPointer>
#include <QString>
#include <functional>

#include "front/DriveIndexMap.h"
#include "front/FileLookupCache.h"
#include "front/SearchFileInfo.h"

class CFileLookup {
public:
    using PathDevice = std::function<QString(const QString& path)>;

    CFileLookup(const CDriveIndexMap& drives, PathDevice pathDevice);

    bool GetFilePath(const qint64& fileId, QString& path, bool fullPath);
    bool GetFileSize(const qint64& fileId, qint64& size);
    bool GetModifyTime(const qint64& fileId, qint64& time);
    bool GetArchiveIndex(const qint64& fileId, int& index);
    bool GetContainer(const qint64& fileId, qint64& containerId, QString& containerPath,
                      bool fullPath);
    bool IsInContainer(const qint64& fileId);
    bool GetRootContainer(const qint64& fileId, qint64& rootId, QString& path, bool fullPath);
    bool GetFileInfo(const qint64& fileId, SearchFileInfo& info);
    bool GetFileText(const qint64& fileId, QString& text);
    bool GetSnippet(const qint64& fileId, const QString& pattern, int searchType, QString& snippet);
    bool GetSnippetByPath(const qint64& fileId, const QString& path, const QString& pattern,
                          int searchType, QString& snippet);

    // Forgets every cached answer.
    void Clear() { m_cache.Clear(); }
    CFileLookupCache& Cache() { return m_cache; }

private:
    // One pass over every loaded index; true when one knew the id.
    bool FindPathOnce(const qint64& fileId, QString& path, bool reload, bool fullPath);
    // The index of the volume holding path; null when none is loaded.
    QSharedPointer<CSearch> IndexOfPath(const QString& path) const;
    // The index of the volume holding the file; null when unknown.
    QSharedPointer<CSearch> IndexOfFile(const qint64& fileId);
    bool FindRoot(const qint64& fileId, qint64& rootId, QString& rootPath);
    static bool ExtractFromDisk(const QString& path, QString& text);

    const CDriveIndexMap& m_drives;
    PathDevice m_pathDevice;
    CFileLookupCache m_cache;
};
