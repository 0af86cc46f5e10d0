// Makes small real archives for the archive layer's tests with libarchive's writer:
// any member names (unsafe ones included), folders and links, in zip, tar, tar.gz
// or 7z.
#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

namespace sxtest {

struct ArchiveMember {
    enum Kind { File, Dir, Link };
    QString path;
    QByteArray data;  // file bytes, or the target of a link
    Kind kind = File;
    qint64 mtime = 1700000000;
};

enum class ArchiveKind { Zip, Tar, TarGz, SevenZip };

// Writes the archive to path; false when libarchive refuses.
bool WriteArchive(const QString& path, ArchiveKind kind, const std::vector<ArchiveMember>& members);

}  // namespace sxtest
