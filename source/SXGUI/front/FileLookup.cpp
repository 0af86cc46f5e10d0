// Per-file questions about search hits; see the header.
#include "front/FileLookup.h"

#include <omp.h>

#include <QFileInfo>
#include <mutex>

#include "DocFile.h"
#include "FileTypeExt.h"
#include "core/AppPath.h"
#include "search/Search.h"

namespace {

// Indexes older than this store no document text worth showing.
constexpr int kFirstTextIndexVersion = 1236;
// Archives nest at most 10 deep; the walk to the outermost one never loops.
constexpr int kMaxContainerDepth = 64;

}  // namespace

// Answers questions about a file from its id, keeping found values in m_cache. The id does not
// tell which index holds the file, so GetFilePath asks the indexes for the path, m_pathDevice
// turns that into a device, and the index of that device answers the rest. Container questions
// build on each other: GetContainer goes one level outwards, FindRoot repeats that, and
// GetRootContainer shapes the result. Texts and snippets take the same way through the path but
// are not cached here.
CFileLookup::CFileLookup(const CDriveIndexMap& drives, PathDevice pathDevice)
    : m_drives(drives), m_pathDevice(std::move(pathDevice)) {}

bool CFileLookup::FindPathOnce(const qint64& fileId, QString& path, bool reload, bool fullPath) {
    // The copied list holds a reference to each index, so one removed from the map during the loop
    // stays alive until the loop is done.
    const QList<QSharedPointer<CSearch>> indexes = m_drives.Indexes();
    std::mutex foundMutex;
    bool found = false;
    const int count = indexes.size();
    // A thread team per lookup costs more than one index's query (the result list
    // asks once per row, on the user-interface thread): only several indexes share out.
#pragma omp parallel for schedule(dynamic, 1) if (count > 1)
    for (int i = 0; i < count; ++i) {
        {
            // Held for the test only and released before the query; otherwise the queries would
            // run one after another.
            std::lock_guard<std::mutex> lock(foundMutex);
            if (found) {
                // An OpenMP loop cannot be left with break, so the remaining rounds run but skip
                // their query.
                continue;
            }
        }
        // Each iteration writes its own string; only a hit reaches the caller's.
        QString candidate;
        if (indexes[i]->GetFilePath(fileId, candidate, reload, fullPath)) {
            std::lock_guard<std::mutex> lock(foundMutex);
            // Two queries may both have started before either one hit; the first to get here sets
            // the path and the later one is dropped.
            if (!found) {
                found = true;
                path = candidate;
            }
        }
    }
    return found;
}

bool CFileLookup::GetFilePath(const qint64& fileId, QString& path, bool fullPath) {
    // Only full paths go through the cache: its key is the id alone, so a short form stored there
    // would be given to callers who want the full one.
    if (fullPath && m_cache.Find(m_cache.m_cachePath, fileId, path)) {
        return true;
    }
    // The second round, with reload on, starts only after every index has missed without it.
    if (!FindPathOnce(fileId, path, false, fullPath) &&
        !FindPathOnce(fileId, path, true, fullPath)) {
        return false;
    }
    if (fullPath) {
        m_cache.Insert(m_cache.m_cachePath, fileId, path);
    }
    return true;
}

QSharedPointer<CSearch> CFileLookup::IndexOfPath(const QString& path) const {
    return m_drives.Find(m_pathDevice(path));
}

// Asks for the full path in any case, because the device is worked out from it. Null means either
// that no index knows the file or that no index is loaded for its device.
QSharedPointer<CSearch> CFileLookup::IndexOfFile(const qint64& fileId) {
    QString path;
    if (!GetFilePath(fileId, path, true)) {
        return QSharedPointer<CSearch>();
    }
    return IndexOfPath(path);
}

bool CFileLookup::GetFileSize(const qint64& fileId, qint64& size) {
    if (m_cache.Find(m_cache.m_cacheFileSize, fileId, size)) {
        return true;
    }
    const QSharedPointer<CSearch> index = IndexOfFile(fileId);
    if (index.isNull() || !index->GetFileSize(fileId, size, true)) {
        return false;
    }
    // Reached only with a size that was found, so after a failure the next call asks the index
    // again.
    m_cache.Insert(m_cache.m_cacheFileSize, fileId, size);
    return true;
}

bool CFileLookup::GetModifyTime(const qint64& fileId, qint64& time) {
    if (m_cache.Find(m_cache.m_cacheModifyTime, fileId, time)) {
        return true;
    }
    const QSharedPointer<CSearch> index = IndexOfFile(fileId);
    if (index.isNull() || !index->GetModifyTime(fileId, time, true)) {
        return false;
    }
    m_cache.Insert(m_cache.m_cacheModifyTime, fileId, time);
    return true;
}

bool CFileLookup::GetArchiveIndex(const qint64& fileId, int& index) {
    if (m_cache.Find(m_cache.m_cacheArchiveIndex, fileId, index)) {
        return true;
    }
    // The index writes its output also when it fails; the caller's stays as it was.
    int found = 0;
    const QSharedPointer<CSearch> search = IndexOfFile(fileId);
    if (search.isNull() || !search->GetArchiveIndex(fileId, found)) {
        return false;
    }
    index = found;
    m_cache.Insert(m_cache.m_cacheArchiveIndex, fileId, index);
    return true;
}

bool CFileLookup::GetContainer(const qint64& fileId, qint64& containerId, QString& containerPath,
                               bool fullPath) {
    qint64 cachedId = 0;
    QString cachedPath;
    // The container's id and its path lie in two caches, and only both together count as a hit.
    // The locals keep half a hit from reaching the caller's outputs.
    if (fullPath && m_cache.Find(m_cache.m_cacheContainer, fileId, cachedId) &&
        m_cache.Find(m_cache.m_cachePath, cachedId, cachedPath)) {
        containerId = cachedId;
        containerPath = cachedPath;
        return true;
    }
    const QSharedPointer<CSearch> index = IndexOfFile(fileId);
    if (index.isNull() ||
        !index->GetContainer(fileId, containerId, containerPath, true, fullPath)) {
        return false;
    }
    if (fullPath) {
        // Stores the id but not the path, so the quick way above works only once the container's
        // own path has been cached by GetFilePath or GetRootContainer.
        m_cache.Insert(m_cache.m_cacheContainer, fileId, containerId);
    }
    return true;
}

bool CFileLookup::IsInContainer(const qint64& fileId) {
    bool member = false;
    if (m_cache.Find(m_cache.m_cacheInContainer, fileId, member)) {
        return member;
    }
    qint64 containerId = 0;
    QString containerPath;
    member = GetContainer(fileId, containerId, containerPath, true);
    // Keeps a false as well, unlike the lookups that store only found values, so a plain file on
    // disk is not looked up anew on each call.
    m_cache.Insert(m_cache.m_cacheInContainer, fileId, member);
    return member;
}

// Follows the containers outwards; false when the outermost one found is itself
// a member (a level could not be read).
bool CFileLookup::FindRoot(const qint64& fileId, qint64& rootId, QString& rootPath) {
    qint64 current = fileId;
    for (int depth = 0; depth < kMaxContainerDepth; ++depth) {
        qint64 containerId = 0;
        QString containerPath;
        // A failure ends the walk and leaves the last level reached in rootId. For file 5 inside
        // archive 4 inside archive 3, the rounds set rootId to 4, then 3, and the third stops here
        // with 3.
        if (!GetContainer(current, containerId, containerPath, true)) {
            break;
        }
        rootId = containerId;
        rootPath = containerPath;
        current = containerId;
    }
    // Zero means that not even the first step succeeded, which works only if the caller passes
    // rootId in as 0, as GetRootContainer does.
    return rootId != 0 && !IsInContainer(rootId);
}

bool CFileLookup::GetRootContainer(const qint64& fileId, qint64& rootId, QString& path,
                                   bool fullPath) {
    qint64 cachedId = 0;
    QString cachedPath;
    if (fullPath && m_cache.Find(m_cache.m_cacheRootContainer, fileId, cachedId) &&
        m_cache.Find(m_cache.m_cachePath, cachedId, cachedPath)) {
        rootId = cachedId;
        path = cachedPath;
        return true;
    }
    qint64 foundId = 0;
    QString rootPath;
    // The membership test comes first, as its answer is cached and spares plain files the walk.
    if (!IsInContainer(fileId) || !FindRoot(fileId, foundId, rootPath)) {
        rootId = 0;
        path.clear();
        return false;
    }
    rootId = foundId;
    if (fullPath) {
        m_cache.Insert(m_cache.m_cacheRootContainer, fileId, rootId);
        // The quick way at the top needs the root's path as well as its id, so both are stored.
        m_cache.Insert(m_cache.m_cachePath, rootId, rootPath);
        path = rootPath;
        return true;
    }
    QString ownPath;
    // An own path no longer than the root's has no inner part to cut out. This failure still hands
    // back the root's id and path, whereas the one above clears both.
    if (!GetFilePath(fileId, ownPath, true) || ownPath.size() <= rootPath.size()) {
        path = rootPath;
        return false;
    }
    // The extra 1 skips the separator: with root C:/a.zip, 8 characters, and own path
    // C:/a.zip/b/c.txt, the cut starts at 9 and gives b/c.txt.
    path = ownPath.mid(rootPath.size() + 1);
    return true;
}

bool CFileLookup::GetFileInfo(const qint64& fileId, SearchFileInfo& info) {
    if (!GetFilePath(fileId, info.path, true)) {
        return false;
    }
    // Each field only while the one before it was found; the answer is the path's.
    QString containerPath;
    if (GetFileSize(fileId, info.size) && GetModifyTime(fileId, info.modifyTime) &&
        GetArchiveIndex(fileId, info.archiveIndex)) {
        // The result is ignored, since a file in no container is no failure. Passing false for
        // fullPath also makes this call bypass the container cache.
        GetContainer(fileId, info.containerId, containerPath, false);
    }
    return true;
}

bool CFileLookup::ExtractFromDisk(const QString& path, QString& text) {
    const QFileInfo file(path);
    const QString suffix = file.suffix().toLower();
    // The suffix was lowered above, so ZIP and zip are tested alike. A path that leads into an
    // archive names no file on disk and is turned away by isFile.
    if (!file.isFile() || IsArchiveExt(suffix) || IsImageSuffix(suffix)) {
        return false;
    }
    CDocFile document(path);
    document.ExtractText(false);
    text = document.GetText();
    // Empty text counts as a failure, so that GetFileText goes on to its last source.
    return !text.isEmpty();
}

bool CFileLookup::GetFileText(const qint64& fileId, QString& text) {
    text.clear();
    QString path;
    if (!GetFilePath(fileId, path, true)) {
        return false;
    }
    const QSharedPointer<CSearch> index = IndexOfPath(path);
    // The sources are tried in order: an index of version 1236 or later, then the file on disk,
    // then the index whatever its version.
    if (!index.isNull() && index->GetIndexVersion() >= kFirstTextIndexVersion &&
        index->GetFileText(fileId, text)) {
        return true;
    }
    if (ExtractFromDisk(path, text)) {
        return true;
    }
    // An index of version 1235 is passed over above and asked only here, once the disk has given
    // nothing.
    return !index.isNull() && index->GetFileText(fileId, text);
}

bool CFileLookup::GetSnippet(const qint64& fileId, const QString& pattern, int searchType,
                             QString& snippet) {
    QString path;
    if (!GetFilePath(fileId, path, true)) {
        return false;
    }
    return GetSnippetByPath(fileId, path, pattern, searchType, snippet);
}

// For callers that already hold the path: it spares the search through the indexes and goes
// straight to the one of the path's device.
bool CFileLookup::GetSnippetByPath(const qint64& fileId, const QString& path,
                                   const QString& pattern, int searchType, QString& snippet) {
    const QSharedPointer<CSearch> index = IndexOfPath(path);
    return !index.isNull() && index->GetSnippet(fileId, pattern, searchType, snippet);
}
