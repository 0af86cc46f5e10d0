// Small Word packages made in the test and then damaged the ways a hostile zip
// lies (sizes, CRC, offsets, methods, flags, names, links, bombs), for the tests
// that hold the extractor's own zip reader to the archive layer's results.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "ArchiveFixture.h"
#include "TestEnvironment.h"
#include "ZipPatch.h"

namespace sxtest {

// What the extractor's own reader does with a package.
enum class OwnReader {
    Reads,    // same members and bytes as the archive layer
    Refuses,  // not opened: the archive layer reads it all
    Fails,    // a member fails: the archive layer reads it all again
};

struct HostileZip {
    const char* name;
    OwnReader own;
    std::function<void(QByteArray&)> damage;  // applied to the written package
    QString firstMember = "word/document.xml";
    QByteArray body = QByteArray("<w:t>hostileword</w:t>").repeated(50);
};

inline std::vector<ArchiveMember> HostileWordPackage(const HostileZip& zip) {
    const QByteArray rels =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
        "2006/relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>";
    const QByteArray document =
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
        "<w:body><w:p><w:r>" +
        zip.body + "</w:r></w:p></w:body></w:document>";
    return {{zip.firstMember, document},
            {"[Content_Types].xml", "<Types/>"},
            {"_rels/.rels", rels},
            {"word/", QByteArray(), ArchiveMember::Dir}};
}

// Sets the 2 or 4 bytes at offset `at` of every header with signature in zip.
inline void PatchHeaderField(QByteArray& zip, const QByteArray& signature, int at, quint32 value,
                             int width = 4) {
    for (int head = zip.indexOf(signature); head >= 0; head = zip.indexOf(signature, head + 4)) {
        for (int i = 0; i < width; ++i) {
            zip[head + at + i] = char((value >> (8 * i)) & 0xff);
        }
    }
}

inline const QByteArray kLocalHeader("PK\3\4", 4);
inline const QByteArray kCentralHeader("PK\1\2", 4);

inline std::vector<HostileZip> HostileZips() {
    return {
        {"plain", OwnReader::Reads, [](QByteArray&) {}},
        {"size listed too small", OwnReader::Fails,
         [](QByteArray& z) { PatchZipUnpackedSize(z, 30, "word/document.xml"); }},
        {"size listed too large", OwnReader::Fails,
         [](QByteArray& z) { PatchZipUnpackedSize(z, 100000, "word/document.xml"); }},
        {"wrong CRC", OwnReader::Fails,
         [](QByteArray& z) {
             PatchHeaderField(z, kLocalHeader, 14, 0x12345678);
             PatchHeaderField(z, kCentralHeader, 16, 0x12345678);
         }},
        {"cut short", OwnReader::Refuses, [](QByteArray& z) { z.chop(10); }},
        {"member offset past the end", OwnReader::Refuses,
         [](QByteArray& z) { PatchHeaderField(z, kCentralHeader, 42, 0x7fffff00); }},
        {"members share one offset", OwnReader::Refuses,
         [](QByteArray& z) { PatchHeaderField(z, kCentralHeader, 42, 0); }},
        {"encrypted", OwnReader::Refuses,
         [](QByteArray& z) {
             PatchHeaderField(z, kLocalHeader, 6, 1, 2);
             PatchHeaderField(z, kCentralHeader, 8, 1, 2);
         }},
        {"unknown method", OwnReader::Refuses,
         [](QByteArray& z) {
             PatchHeaderField(z, kLocalHeader, 8, 12, 2);
             PatchHeaderField(z, kCentralHeader, 10, 12, 2);
         }},
        {"climbing name", OwnReader::Refuses, [](QByteArray&) {}, "../word/document.xml"},
        {"non-ASCII name", OwnReader::Refuses, [](QByteArray&) {}, "word/d\xC3\xB6cument.xml"},
        {"bomb", OwnReader::Fails, [](QByteArray&) {}, "word/document.xml",
         QByteArray(2 << 20, 'a')},
    };
}

// The package of zip, damaged, in a fresh file named name; its bytes in bytes.
inline QString WriteHostileZip(const HostileZip& zip, const QString& name, QByteArray& bytes) {
    const QString path = MakeTempDir("hostilezips") + "/" + name;
    bool written = WriteArchive(path, ArchiveKind::Zip, HostileWordPackage(zip));
    bytes = ReadFile(path);
    zip.damage(bytes);
    written = written && WriteFile(path, bytes);
    return written ? path : QString();
}

}  // namespace sxtest
