// File names as the file system holds them: bytes, not always valid UTF-8. Qt 5
// decodes such a name lossily: QFile::decodeName turns each invalid byte into
// U+FFFD, so QFile::encodeName does not give the bytes back, and QDirIterator
// leaves the name out altogether. Nothing in Qt 5 round-trips them, so a file's
// path stays the decoded text (what the index stores and shows) and the bytes
// are found again here whenever the file itself must be reached: each path
// component holding U+FFFD is looked up in its folder by its decoded text.
// Any thread.
#pragma once

#include <dirent.h>

#include <QByteArray>
#include <QString>
#include <memory>

// Whether the name's bytes come back from its decoded text.
bool IsLosslessName(const QByteArray& name);

// The bytes of the file that path names: QFile::encodeName of a path without
// U+FFFD; otherwise each component holding it is replaced by the first entry of
// its folder whose decoded name equals it. Empty when no entry matches.
QByteArray NativePathBytes(const QString& path);

struct NativeDirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};
using NativeDir = std::unique_ptr<DIR, NativeDirCloser>;

// Opens the folder that path (or its bytes) names for readdir; null when it cannot.
NativeDir OpenNativeDir(const QByteArray& path);
NativeDir OpenNativeDir(const QString& path);

// Whether path names an existing entry (links followed), as QFile::exists.
bool NativePathExists(const QString& path);
