// Rewrites listed sizes in zip headers (see ZipPatch.h).
//
// Zip headers (little-endian): a local header "PK\3\4" holds the unpacked size at
// offset 22, the name length at 26 and the name at 30; a central header "PK\1\2"
// holds the unpacked size at 24, the name length at 28 and the name at 46.
#include "ZipPatch.h"

namespace sxtest {

namespace {

quint32 ReadLittle16(const QByteArray& bytes, int at) {
    return quint8(bytes[at]) | (quint32(quint8(bytes[at + 1])) << 8);
}

int PatchHeaders(QByteArray& zip, const QByteArray& signature, int sizeAt, int nameLengthAt,
                 int nameAt, quint32 size, const QByteArray& name) {
    int patched = 0;
    for (int at = zip.indexOf(signature); at >= 0; at = zip.indexOf(signature, at + 4)) {
        const int length = int(ReadLittle16(zip, at + nameLengthAt));
        if (!name.isEmpty() && zip.mid(at + nameAt, length) != name) {
            continue;
        }
        for (int i = 0; i < 4; ++i) {
            zip[at + sizeAt + i] = char((size >> (8 * i)) & 0xff);
        }
        ++patched;
    }
    return patched;
}

}  // namespace

int PatchZipUnpackedSize(QByteArray& zip, quint32 size, const QString& member) {
    const QByteArray name = member.toUtf8();
    return PatchHeaders(zip, QByteArray("PK\x03\x04", 4), 22, 26, 30, size, name) +
           PatchHeaders(zip, QByteArray("PK\x01\x02", 4), 24, 28, 46, size, name);
}

}  // namespace sxtest
