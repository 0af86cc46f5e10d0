// Index names, file paths, stored content, keyed opening and the damage marker;
// see the header for the naming rule.
#include "store/IndexFormat.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>

#include "DocFile.h"
#include "core/AppPath.h"
#include "log/Logger.h"
#include "settings/SettingAccess.h"
#include "settings/SettingNames.h"
#include "store/IdxSQLite3DB.h"
#include "store/IndexKey.h"

namespace {

// The root without trailing "/" ("/" itself stays).
QString CanonicalRoot(const QString& root) {
    QString canonical = root;
    while (canonical.size() > 1 && canonical.endsWith('/')) {
        canonical.chop(1);
    }
    return canonical;
}

QString PlainIndexName(const QString& root) {
    QString name = root;
    name.replace('/', '.').replace(':', '.');
    int first = 0;
    while (first < name.size() && name.at(first) == '.') {
        ++first;
    }
    int last = name.size();
    while (last > first && name.at(last - 1) == '.') {
        --last;
    }
    return name.mid(first, last - first);
}

// Whether the plain name of a canonical root can be turned back into the root:
// "/" or an absolute path of non-empty components free of "." and ":".
bool HasReversibleName(const QString& root) {
    if (root == QLatin1String("/")) {
        return true;
    }
    if (!root.startsWith('/') || root.contains('.') || root.contains(':')) {
        return false;
    }
    return !root.mid(1).split('/').contains(QString());
}

QString RootHash(const QString& root) {
    const auto hash = static_cast<quint64>(CDocFile::MakeFileId(root));
    return QStringLiteral("%1").arg(hash, 16, 16, QLatin1Char('0'));
}

QString WithoutIndexSuffix(const QString& indexFile) {
    const QString suffix = QString::fromLatin1(kIndexFileSuffix);
    return indexFile.endsWith(suffix) ? indexFile.left(indexFile.size() - suffix.size())
                                      : indexFile;
}

}  // namespace

QString MakeIndexName(const QString& root) {
    const QString canonical = CanonicalRoot(root);
    const QString plain = PlainIndexName(canonical);
    if (HasReversibleName(canonical)) {
        return plain;
    }
    return plain + QStringLiteral("..") + RootHash(canonical);
}

QString GetIndexFolder() {
    QString folder;
    if (!GetSettingValue(kSettingIndexDir, folder) || folder.trimmed().isEmpty()) {
        folder = GetDataDirPath();
    }
    return QDir::cleanPath(folder);
}

QString MakeIndexFilePath(const QString& indexDir, const QString& indexName) {
    return JoinPath(indexDir, indexName + QString::fromLatin1(kIndexFileSuffix), false);
}

QString IndexCacheFilePath(const QString& indexFile) {
    return WithoutIndexSuffix(indexFile) + QString::fromLatin1(kCacheFileSuffix);
}

QString IndexWalIndexFilePath(const QString& indexFile) {
    return indexFile + QStringLiteral("-shm");  // where SQLite puts it
}

QStringList IndexFilePaths(const QString& indexFile) {
    return {indexFile, IndexCacheFilePath(indexFile), IndexWalIndexFilePath(indexFile)};
}

bool RemoveIndexFiles(const QString& indexFile) {
    bool removed = true;
    for (const QString& path : IndexFilePaths(indexFile)) {
        // QFileInfo::exists would follow a link; a dangling one must go too.
        const QFileInfo info(path);
        if (!info.exists() && !info.isSymLink()) {
            continue;
        }
        if (!QFile::remove(path)) {
            SX_LOG(QStringLiteral("Unable to remove index file %1.").arg(path));
            removed = false;
        }
    }
    return removed;
}

bool RestrictIndexFileModes(const QString& indexFile) {
    bool restricted = true;
    for (const QString& path : IndexFilePaths(indexFile)) {
        // Never open and close the files to change their mode: closing any
        // descriptor of a file drops every POSIX lock this process holds on it,
        // SQLite's included, and another process's connection would then take the
        // write-ahead log for its own and delete it under our writer.
        // AT_SYMLINK_NOFOLLOW: a link in the index folder never redirects the change.
        if (fchmodat(AT_FDCWD, QFile::encodeName(path).constData(), S_IRUSR | S_IWUSR,
                     AT_SYMLINK_NOFOLLOW) == 0 ||
            errno == ENOENT) {
            continue;
        }
        SX_LOG(QStringLiteral("Unable to set the mode of index file %1.").arg(path));
        restricted = false;
    }
    return restricted;
}

QString MakeIndexContent(const QString& baseName, const QString& text) {
    if (text.isEmpty()) {
        return baseName;
    }
    return baseName + QLatin1Char('\n') + text;
}

QByteArray MakeIndexContentUtf8(const QString& baseName, const QString& text) {
    if (text.isEmpty()) {
        return baseName.toUtf8();
    }
    // The text is converted once and the name put in front of it, in place when the
    // conversion left room (it allocates three bytes per UTF-16 unit), instead of
    // the text's bytes being copied once more behind the name.
    QByteArray content = text.toUtf8();
    const QByteArray head = baseName.toUtf8() + '\n';
    content.prepend(head.constData(), head.size());
    return content;
}

void OpenIndexDatabase(CIdxSQLite3DB& db, const QString& indexFile, bool readOnly,
                       bool sharedCache) {
    db.OpenAndConfigure(indexFile.toUtf8().constData(), readOnly, GetIndexKey(), sharedCache);
}

bool IsIndexMarkedDamaged(const QString& indexFile) {
    QString value = QStringLiteral("0");
    GetSettingValue(indexFile, value);
    bool isNumber = false;
    const double number = value.trimmed().toDouble(&isNumber);
    return isNumber && number != 0.0;
}

bool SetIndexDamageMarker(const QString& indexFile, bool damaged) {
    if (SetSettingValue(indexFile, damaged ? QStringLiteral("1") : QStringLiteral("0"))) {
        return true;
    }
    SX_LOG(QStringLiteral("Unable to store the damage marker of index file %1.").arg(indexFile));
    return false;
}
