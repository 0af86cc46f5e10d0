// Data root, sub-folders and path helpers.
#include "core/AppPath.h"

#include "system/MemoryProbe.h"

#include <sys/stat.h>
#include <sys/types.h>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QStringList>
#include <mutex>

namespace {

// Creates every missing component of an absolute folder path, owner-only.
void MakeOwnerFolders(const QString& path) {
    // Splitting drops the leading slash, and the loop puts it back, so "/home/u/x" is tried as
    // "/home", "/home/u" and "/home/u/x", outermost first.
    const QStringList parts = QDir::fromNativeSeparators(path).split('/', Qt::SkipEmptyParts);
    QString current;
    for (const QString& part : parts) {
        current += '/' + part;
        const QByteArray local = QFile::encodeName(current);
        // EEXIST is the normal answer for the upper components. After any other failure the deeper
        // folders could not be made either, so the walk stops without reporting it.
        if (::mkdir(local.constData(), 0700) != 0 && errno != EEXIST) {
            return;
        }
    }
}

QString ComputeDataDir() {
    const QStringList locations =
        QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    QString base = locations.isEmpty() ? QString() : locations.first();
    if (base.isEmpty()) {
        base = QDir::homePath() + "/.local/share";
    }
    // The data root is created here as a side effect of asking for its path.
    return JoinPath(base, kDataFolderName, true);
}

QString FileInFolder(const QString& folder, const QString& fileName) {
    if (fileName.isEmpty()) {
        return folder;
    }
    // absoluteFilePath returns an absolute fileName unchanged and does not collapse "..", so the
    // result can lie outside folder. GetTempPath relies on its own test for that.
    return QDir::toNativeSeparators(QDir(folder).absoluteFilePath(fileName));
}

QString RootDevice() {
    return QString::fromUtf8(QStorageInfo::root().device());
}

}  // namespace

const QString& GetDataDir() {
    // The static is initialised once, so the root stays the same for the life of the process even
    // if the environment changes later.
    static const QString dataDir = ComputeDataDir();
    return dataDir;
}

QString JoinPath(const QString& dir, const QString& name, bool create) {
    // cleanPath collapses doubled slashes and "..": "/a/" with "b" gives "/a/b", and "/a" with
    // "../b" gives "/b".
    const QString joined = QDir::toNativeSeparators(QDir::cleanPath(dir + '/' + name));
    // A folder that already exists keeps its permissions; only a missing one is created and passed
    // to GrantFullAccess.
    if (create && !QFileInfo(joined).isDir()) {
        MakeOwnerFolders(QFileInfo(joined).absoluteFilePath());
        GrantFullAccess(joined);
    }
    return joined;
}

QString GetAppDataSubPath(const QString& subFolder, const QString& fileName) {
    return FileInFolder(JoinPath(GetDataDir(), subFolder, true), fileName);
}

QString GetLogPath(const QString& fileName) {
    return GetAppDataSubPath("log", fileName);
}
QString GetDataDirPath(const QString& fileName) {
    return GetAppDataSubPath("data", fileName);
}
QString GetConfigPath(const QString& fileName) {
    return GetAppDataSubPath(kConfigFolderName, fileName);
}
QString GetPrivatePath(const QString& fileName) {
    return GetAppDataSubPath(kPrivateFolderName, fileName);
}
QString GetRpcPath(const QString& fileName) {
    return GetAppDataSubPath("rpc", fileName);
}
QString GetTempPath(const QString& name) {
    const QString path = GetAppDataSubPath("temp", name);
    // Names come from archives too: one that leads out of the folder gets no path.
    const QString folder = JoinPath(GetDataDir(), "temp", false);
    // The comparison needs the cleaned path: "../temp2/x" becomes "<root>/temp2/x", which shares
    // the text "temp" but not the whole component, and gives an empty result. An empty name gives
    // the folder itself, which passes.
    return IsPathPrefix(folder, QDir::cleanPath(path)) ? path : QString();
}

QString GetLockPath(const QString& name) {
    // An empty name must stay empty to mean the folder; with the suffix added it would name a file
    // called ".lock".
    return GetAppDataSubPath("lock", name.isEmpty() ? QString() : name + ".lock");
}

void RemoveTempFile(const QString& path, bool remove) {
    if (!remove) {
        return;
    }
    const QString tempDir = GetTempPath();
    // Cleaning comes before the prefix test, so "<temp>/../config/x" is seen as lying in the
    // configuration folder and is left alone.
    const QString file =
        QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    // The added separator rules out the temp folder itself and siblings such as "temp2".
    if (!file.startsWith(tempDir + QDir::separator())) {
        return;
    }
    QFile::remove(file);
    // Remove the folders left empty, innermost first; rmdir fails on the first
    // folder that still holds something, and the data root always does.
    QDir folder = QFileInfo(file).dir();
    // For "<root>/temp/a/f" this tries "a", then "temp"; the root itself fails the test and ends
    // the climb. The temp folder can go too, and the next GetTempPath call creates it again.
    while (folder.absolutePath().startsWith(GetDataDir() + QDir::separator())) {
        const QString current = folder.absolutePath();
        // The name is taken before moving up because rmdir works from the parent folder.
        if (!folder.cdUp() || !folder.rmdir(QFileInfo(current).fileName())) {
            return;
        }
    }
}

QString GetPathDevice(const QString& path) {
    QString existing = path;
    if (QDir::isAbsolutePath(existing)) {
        // A missing "/mnt/a/b" is shortened to "/mnt/a", then "/mnt". When "/x" is missing nothing
        // is left, and the root device answers. Relative paths are not shortened.
        while (existing.length() > 1 && !QFileInfo::exists(existing)) {
            existing = existing.left(existing.lastIndexOf('/'));
        }
    }
    if (existing.isEmpty()) {
        return RootDevice();
    }
    const QStorageInfo storage(existing);
    if (!storage.isValid()) {
        return RootDevice();
    }
    // Only the part before the first NUL byte is used, so bytes after it never reach the returned
    // text.
    const QByteArray device = storage.device();
    return QString::fromUtf8(
        device.left(device.indexOf('\0') < 0 ? device.size() : device.indexOf('\0')));
}

bool IsArchiveExt(const QString& ext) {
    static const QSet<QString> kArchiveExts = {
        ".7z",  ".bz2",  ".bzip2", ".tbz2", ".tbz", ".gz",   ".gzip", ".tgz", ".tar",
        ".xz",  ".txz",  ".zip",   ".zipx", ".apm", ".ar",   ".a",    ".deb", ".lib",
        ".arj", ".cpio", ".dmg",   ".lzh",  ".lha", ".lzma", ".mslz", ".rar", ".rar5",
        ".r00", ".rpm",  ".001",   ".xar",  ".pkg", ".z",    ".taz"};
    if (ext.isEmpty()) {
        return false;
    }
    // "ZIP", "zip" and ".Zip" all become ".zip", the form the set holds.
    QString key = ext.toLower();
    if (!key.startsWith('.')) {
        key.prepend('.');
    }
    return kArchiveExts.contains(key);
}

QString formatByteSize(const qint64& bytes) {
    const quint64 count = static_cast<quint64>(bytes);
    // Anything from 1 to 1023 bytes shows as "1.00 KB", so that only an empty size reads as zero.
    if (count < 1024) {
        return QString("%1 KB").arg(count == 0 ? 0.0 : 1.0, 0, 'f', 2);
    }
    static const char* const kUnits[] = {"KB", "MB", "GB", "TB"};
    double value = static_cast<double>(count);
    int unit = -1;
    // The unit starts at -1 because the first division already gives KB: 1536 becomes 1.5 with
    // unit 0, "1.50 KB". The bound keeps the index inside kUnits, so larger sizes stay in TB with
    // a value above 1024.
    while (value >= 1024 && unit < 3) {
        ++unit;
        value *= 1.0 / 1024;
    }
    return QString("%1 %2").arg(value, 0, 'f', 2).arg(kUnits[unit]);
}

bool IsPathPrefix(const QString& prefix, const QString& path, Qt::CaseSensitivity cs) {
    // Every string starts with the empty one, so an empty prefix is refused explicitly.
    if (prefix.isEmpty() || !path.startsWith(prefix, cs)) {
        return false;
    }
    if (path.length() == prefix.length() || prefix.endsWith('/')) {
        return true;
    }
    // The path is longer than the prefix here, so the index is in range.
    return path.at(prefix.length()) == '/';
}

QString GetProgramDir() {
    if (QCoreApplication::instance() != nullptr) {
        return QCoreApplication::applicationDirPath();
    }
    // applicationDirPath needs the application object; without it, the kernel's link to the
    // running executable is resolved instead.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

QString GetProgramFilePath() {
    if (QCoreApplication::instance() != nullptr) {
        return QCoreApplication::applicationFilePath();
    }
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString FindInstalledFile(const QString& relativePath, const QString& buildPath) {
    const QDir programDir(GetProgramDir());
    const QString candidates[] = {programDir.filePath(relativePath),
                                  programDir.filePath("../" + relativePath)};
    for (const QString& candidate : candidates) {
        if (QFileInfo::exists(candidate)) {
            return QDir::cleanPath(candidate);
        }
    }
    // This path is returned without an existence test, so a caller still has to handle a file that
    // cannot be opened.
    return QDir::cleanPath(buildPath);
}
