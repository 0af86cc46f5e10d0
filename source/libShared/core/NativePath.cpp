// File names that are not valid UTF-8; see NativePath.h.
#include "core/NativePath.h"

#include <sys/stat.h>

#include <QFile>
#include <QStringList>

namespace {

// The bytes of the entry of folder (ending with "/") whose decoded name is name.
QByteArray FindEntry(const QByteArray& folder, const QString& name) {
    const NativeDir dir = OpenNativeDir(folder);
    if (!dir) {
        return QByteArray();
    }
    while (const dirent* entry = readdir(dir.get())) {
        const QByteArray bytes(entry->d_name);
        // Different byte names can decode to the same text; the first one readdir delivers wins.
        if (QFile::decodeName(bytes) == name) {
            return bytes;
        }
    }
    return QByteArray();
}

}  // namespace

bool IsLosslessName(const QByteArray& name) {
    // An invalid byte decodes to U+FFFD, which encodes as three other bytes, so the comparison
    // fails.
    return QFile::encodeName(QFile::decodeName(name)) == name;
}

QByteArray NativePathBytes(const QString& path) {
    if (!path.contains(QChar::ReplacementCharacter)) {
        return QFile::encodeName(path);
    }
    // An absolute path starts with an empty part, so its leading slash is added at the second
    // part, and bytes ends with "/" whenever a later component is looked up.
    const QStringList parts = path.split(QLatin1Char('/'));
    QByteArray bytes;
    for (int i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            bytes += '/';
        }
        if (!parts[i].contains(QChar::ReplacementCharacter)) {
            bytes += QFile::encodeName(parts[i]);
            continue;
        }
        // A relative path's first component is looked up in the current folder, but "./" is not
        // added to the result.
        const QByteArray found = FindEntry(bytes.isEmpty() ? QByteArray("./") : bytes, parts[i]);
        if (found.isEmpty()) {
            return QByteArray();
        }
        bytes += found;
    }
    return bytes;
}

NativeDir OpenNativeDir(const QByteArray& path) {
    return NativeDir(opendir(path.constData()));
}

NativeDir OpenNativeDir(const QString& path) {
    return OpenNativeDir(NativePathBytes(path));
}

bool NativePathExists(const QString& path) {
    const QByteArray bytes = NativePathBytes(path);
    struct stat info;
    // Empty bytes mean that a component was not found, or that path was empty.
    return !bytes.isEmpty() && stat(bytes.constData(), &info) == 0;
}
