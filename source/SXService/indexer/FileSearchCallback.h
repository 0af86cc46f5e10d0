// How a directory walker (CFileSearcher) reports files to its owner and asks it
// about folders. The enumerator implements it; the walker's pool threads call it
// concurrently, so implementations are thread-safe.
#pragma once

#include <QString>
#include <QtGlobal>

// One file found by a walker.
struct FileSearchEntry {
    // Seconds since the epoch as an unsigned 32-bit value; an invalid or
    // unrepresentable time reads 4294967295.
    qint64 modifyTime = 0;
    QString path;    // absolute, native separators
    QString suffix;  // as the file system spells it, without the dot
    qint64 size = 0;
};

class IFileSearchCallback {
public:
    virtual ~IFileSearchCallback() = default;
    // front: the work goes to the front of the indexer's queue.
    virtual void OnFile(const FileSearchEntry& entry, bool front) = 0;
    virtual bool IsStopped() = 0;
    virtual bool IsExtensionLimited(const QString& ext) = 0;
    // Whether the walker is to descend into dir.
    virtual bool IsPathIncluded(const QString& dir) = 0;
    virtual bool IsFileIndexed(const QString& path) = 0;
    virtual bool IsNewExtension(const QString& ext) = 0;
};
