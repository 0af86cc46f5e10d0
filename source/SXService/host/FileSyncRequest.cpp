// The decision for one path of a file-list update; see FileSyncRequest.h.
#include "host/FileSyncRequest.h"

#include <QDateTime>
#include <QFileInfo>

#include "indexer/FileSearcher.h"
#include "log/Logger.h"

FileSyncAction DecideFileSync(const QString& path, FileSearchEntry& entry) {
    const QFileInfo info(path);
    if (!info.exists()) {
        return FileSyncAction::Remove;
    }
    if (info.isSymLink() || !info.isFile()) {
        return FileSyncAction::Skip;
    }
    const qint64 size = info.size();
    if (size < CFileSearcher::kMinFileSize || size > CFileSearcher::kMaxFileSize) {
        return FileSyncAction::Skip;
    }
    const QDateTime modified = info.lastModified();
    const qint64 seconds = modified.isValid() ? modified.toSecsSinceEpoch() : -1;
    if (seconds < 0) {
        WriteLog(LOG_ALL, "IndexMgr", __LINE__,
                 QStringLiteral("File %1 has no valid modification time, skipped.").arg(path));
        return FileSyncAction::Skip;
    }
    entry.modifyTime = seconds;
    entry.path = path;
    entry.suffix = info.suffix();
    entry.size = size;
    return FileSyncAction::HandOn;
}
