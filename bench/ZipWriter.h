// Writes zip files for the generated hostile documents and the good files beside
// them, from members whose deflate streams are made beforehand (DeflateStream.h),
// so one stream can stand for many members: a bomb of many large zero members
// costs one compression.
// Format (little-endian): per member a local header (0x04034b50, version 20,
// flags 0, method 8 = deflate, DOS time and date, CRC-32, compressed size, size,
// name length, extra length 0, the name) and its deflate stream; then a central
// directory entry per member (0x02014b50, made-by and needed version 20, the
// local header's fields, comment length, disk, attributes 0, the local header's
// offset, the name); then the end record (0x06054b50, disks 0, the entry counts,
// the directory's size and offset, comment length 0). No zip64: each member and
// the file stay below 4 GiB.
// Any thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

struct ZipMember {
    QByteArray name;
    QByteArray deflated;  // raw deflate stream
    quint32 crc = 0;
    quint32 size = 0;
};

// A member holding data.
ZipMember ZipMemberOf(const QByteArray& name, const QByteArray& data);
// The zip's bytes.
QByteArray ZipBytes(const std::vector<ZipMember>& members);
// Writes the zip to path; false when it cannot be written.
bool WriteZip(const QString& path, const std::vector<ZipMember>& members);
