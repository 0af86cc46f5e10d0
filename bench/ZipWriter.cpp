// Zip files from deflated members (see ZipWriter.h for the format).
#include "ZipWriter.h"

#include "DeflateStream.h"

#include <QDataStream>
#include <QFile>

namespace {

// Lays out a whole zip in memory and writes it to disk in one call. ZipBytes first puts down each
// member's header and data while noting where it began, then uses those offsets for the directory
// entries. The stream writes integers at the width of their type, so the casts decide the layout.
constexpr quint16 kVersion = 20;
constexpr quint16 kDeflate = 8;
// 2023-11-14 12:00:00 in DOS form.
constexpr quint16 kDosTime = 12 << 11;
// Year since 1980, month and day, packed from the top: 22016 + 352 + 14 = 22382.
constexpr quint16 kDosDate = ((2023 - 1980) << 9) | (11 << 5) | 14;

// The fields that the local header and the directory entry share, from the
// method on.
void PutCommonFields(QDataStream& out, const ZipMember& member) {
    out << kDeflate << kDosTime << kDosDate << member.crc << quint32(member.deflated.size())
        << member.size << quint16(member.name.size());
}

void PutLocalHeader(QDataStream& out, const ZipMember& member) {
    out << quint32(0x04034b50) << kVersion << quint16(0);
    PutCommonFields(out, member);
    out << quint16(0);
    // The << operator would put a length before the bytes of a QByteArray; writeRawData does not.
    out.writeRawData(member.name.constData(), member.name.size());
}

void PutDirectoryEntry(QDataStream& out, const ZipMember& member, quint32 offset) {
    out << quint32(0x02014b50) << kVersion << kVersion << quint16(0);
    PutCommonFields(out, member);
    out << quint16(0) << quint16(0) << quint16(0) << quint16(0) << quint32(0) << offset;
    out.writeRawData(member.name.constData(), member.name.size());
}

}  // namespace

ZipMember ZipMemberOf(const QByteArray& name, const QByteArray& data) {
    // The checksum and size are those of the data before compression.
    return ZipMember{name, DeflateBytes(data, false), Crc32Of(data), quint32(data.size())};
}

QByteArray ZipBytes(const std::vector<ZipMember>& members) {
    QByteArray zip;
    QDataStream out(&zip, QIODevice::WriteOnly);
    // QDataStream is big-endian by default, so this must come before the first write.
    out.setByteOrder(QDataStream::LittleEndian);
    std::vector<quint32> offsets;
    for (const ZipMember& member : members) {
        // Taken before the header is written; the first member gets 0.
        offsets.push_back(quint32(zip.size()));
        PutLocalHeader(out, member);
        out.writeRawData(member.deflated.constData(), member.deflated.size());
    }
    const quint32 directory = quint32(zip.size());
    for (size_t i = 0; i < members.size(); ++i) {
        PutDirectoryEntry(out, members[i], offsets[i]);
    }
    const quint16 count = quint16(members.size());
    out << quint32(0x06054b50) << quint16(0) << quint16(0) << count << count
        << quint32(quint32(zip.size()) - directory) << directory << quint16(0);
    return zip;
}

bool WriteZip(const QString& path, const std::vector<ZipMember>& members) {
    QFile file(path);
    const QByteArray zip = ZipBytes(members);
    // A partial write counts as failure.
    return file.open(QIODevice::WriteOnly) && file.write(zip) == zip.size();
}
