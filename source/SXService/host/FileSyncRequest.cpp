// The decision for one path of a file-list update; see FileSyncRequest.h.
#include "host/FileSyncRequest.h"

#include <sys/stat.h>

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include "core/NativePath.h"
#include "indexer/FileSearcher.h"
#include "log/ClientText.h"
#include "log/Logger.h"

namespace {

// Resolves a requested path to its real location, then examines the file itself to choose between
// removing, handing on and skipping. The canonical path is what reaches the entry, while the file
// checks use the path as requested, so a link in the last position can still be recognised. Skips
// for an unresolvable path or a bad time are logged; the others are silent.
void RequestLog(int line, const QString& message) {
    WriteLog(LOG_ALL, "IndexMgr", line, message);
}

// An empty path stands for the root, which is what remains once "/name" is cut at its only slash.
// An empty result means the path does not exist.
QString ExistingCanonical(const QString& path) {
    return QFileInfo(path.isEmpty() ? QStringLiteral("/") : path).canonicalFilePath();
}

}  // namespace

QString CanonicalRequestPath(const QString& path) {
    if (!QDir::isAbsolutePath(path)) {
        return QString();
    }
    QString rest = path;
    QStringList missing;
    QString canonical = ExistingCanonical(rest);
    // Moves names from the end of rest to the front of missing until an ancestor exists. If /a
    // links to /d and holds no b, "/a/b/x" collects b and x, resolves /a to /d and yields
    // "/d/b/x".
    while (canonical.isEmpty()) {
        const int cut = rest.lastIndexOf(QLatin1Char('/'));
        const QString name = rest.mid(cut + 1);
        if (name == QLatin1String(".") || name == QLatin1String("..")) {
            return QString();
        }
        // Doubled and trailing slashes produce empty names, which are dropped.
        if (!name.isEmpty()) {
            missing.prepend(name);
        }
        rest.truncate(cut);
        canonical = ExistingCanonical(rest);
    }
    for (const QString& name : qAsConst(missing)) {
        // Only the root already ends in a slash; without this test "/" and "x" would give "//x".
        if (!canonical.endsWith(QLatin1Char('/'))) {
            canonical += QLatin1Char('/');
        }
        canonical += name;
    }
    return canonical;
}

FileSyncAction DecideFileSync(const QString& path, FileSearchEntry& entry) {
    const QString canonical = CanonicalRequestPath(path);
    if (canonical.isEmpty()) {
        RequestLog(
            __LINE__,
            QStringLiteral("Path %1 cannot be resolved, skipped.").arg(ClientTextForLog(path)));
        return FileSyncAction::Skip;
    }
    // The request's own last name decides about links; the folders above it may be
    // links, since the canonical path is what is judged. Looked at by the name's
    // bytes, which a name that is not valid UTF-8 arrives without.
    const QByteArray native = NativePathBytes(path);
    struct stat info;
    if (native.isEmpty() || stat(native.constData(), &info) != 0) {
        entry.path = canonical;
        return FileSyncAction::Remove;
    }
    struct stat link;
    // stat followed the link, so info alone would show a link to a regular file as regular; lstat
    // describes the name itself.
    if (lstat(native.constData(), &link) != 0 || S_ISLNK(link.st_mode) || !S_ISREG(info.st_mode)) {
        return FileSyncAction::Skip;
    }
    const qint64 size = info.st_size;
    if (size < CFileSearcher::kMinFileSize || size > CFileSearcher::kMaxFileSize) {
        return FileSyncAction::Skip;
    }
    const qint64 seconds = info.st_mtim.tv_sec;
    if (seconds < 0) {
        RequestLog(__LINE__, QStringLiteral("File %1 has no valid modification time, skipped.")
                                 .arg(ClientTextForLog(path)));
        return FileSyncAction::Skip;
    }
    // Filled only after every check has passed, so a skip leaves entry untouched.
    entry.modifyTime = seconds;
    entry.path = canonical;
    entry.suffix = QFileInfo(canonical).suffix();
    entry.size = size;
    return FileSyncAction::HandOn;
}
