// Hostile documents made cheaply (see HostileDocuments.h).
// PNG: the signature, then chunks of {length (big-endian), type, data, CRC-32 of
// type and data}. JPEG: SOF0 is FF C0, a length, the sample precision, then the
// height and width (big-endian).
#include "HostileDocuments.h"

#include "DeflateStream.h"
#include "ZipWriter.h"

#include <archive.h>
#include <archive_entry.h>
#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <memory>
#include <vector>

namespace {

// QDataStream writes the length and CRC big-endian by default, as PNG needs. The type and data go
// through writeRawData because << on a QByteArray would put a length of its own before the bytes.
void PutPngChunk(QDataStream& out, const QByteArray& type, const QByteArray& data) {
    out << quint32(data.size());
    out.writeRawData(type.constData(), type.size());
    out.writeRawData(data.constData(), data.size());
    out << Crc32Of(type + data);
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray XmlEscaped(const QString& text) {
    return text.toHtmlEscaped().toUtf8();
}

// The word exists only as pixels, so a search can find it only if the page went through OCR. It is
// drawn large and well below the heading.
QImage ScannedPage(const QString& word) {
    QImage image(1240, 600, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::black);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(28);
    painter.setFont(font);
    painter.drawText(80, 120, QStringLiteral("Scanned page, archive copy"));
    font.setPixelSize(110);
    painter.setFont(font);
    painter.drawText(80, 380, word);
    return image;
}

// archive_write_free also closes an archive that is still open, so the early returns in
// WriteNestedBomb release everything.
struct ArchiveCloser {
    void operator()(archive* handle) const { archive_write_free(handle); }
};

// The size must be set before the header is written, because tar stores it ahead of the data. A
// short write counts as failure.
bool AddTarMember(archive* tar, const QByteArray& name, const QByteArray& data) {
    std::unique_ptr<archive_entry, void (*)(archive_entry*)> entry(archive_entry_new(),
                                                                   archive_entry_free);
    archive_entry_set_pathname(entry.get(), name.constData());
    archive_entry_set_filetype(entry.get(), AE_IFREG);
    archive_entry_set_perm(entry.get(), 0600);
    archive_entry_set_size(entry.get(), data.size());
    return archive_write_header(tar, entry.get()) == ARCHIVE_OK &&
           archive_write_data(tar, data.constData(), size_t(data.size())) == data.size();
}

// The zeros are compressed once and each member gets the same stream, CRC and size; only the names
// differ. The size is stored in 32 bits, so it must stay below 4 GiB. DeflateZeros gets false here
// and true in WriteHugePng: ZIP members hold raw deflate, while PNG image data is a zlib stream.
std::vector<ZipMember> BombMembers(int count, qint64 size) {
    const ZipMember zeros{QByteArray(), DeflateZeros(size, false), Crc32OfZeros(size),
                          quint32(size)};
    std::vector<ZipMember> members(size_t(count), zeros);
    for (int i = 0; i < count; ++i) {
        members[size_t(i)].name = "zeros-" + QByteArray::number(i) + ".txt";
    }
    return members;
}

}  // namespace

bool WriteHugePng(const QString& path, quint32 width, quint32 height) {
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    // Append keeps the signature already in the array; the chunks follow it.
    QDataStream out(&png, QIODevice::WriteOnly | QIODevice::Append);
    QByteArray header;
    QDataStream fields(&header, QIODevice::WriteOnly);
    // 8-bit grey, deflate, adaptive filtering, no interlace.
    fields << width << height << quint8(8) << quint8(0) << quint8(0) << quint8(0) << quint8(0);
    PutPngChunk(out, "IHDR", header);
    // Each row is one filter byte and one byte per pixel, hence width + 1. All zeros means filter
    // "none" and black pixels. A 30000 x 30000 image inflates to 30000 * 30001 = 900,030,000
    // bytes. The factors are widened first because larger images pass 32 bits.
    PutPngChunk(out, "IDAT", DeflateZeros(qint64(height) * (qint64(width) + 1), true));
    PutPngChunk(out, "IEND", QByteArray());
    return WriteFile(path, png);
}

// Encodes a real 16 x 16 image and then changes only the size in its frame header. The compressed
// data still covers 16 x 16, so the file stays tiny whatever size it claims.
bool WriteHugeJpeg(const QString& path, quint16 width, quint16 height) {
    QImage blank(16, 16, QImage::Format_RGB32);
    blank.fill(Qt::white);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    const int frame = blank.save(&buffer, "JPG") ? jpeg.indexOf("\xff\xc0") : -1;
    // The bytes replaced below are frame + 5 to frame + 8, so the array must reach at least frame
    // + 9. A failed save ends here too, through -1.
    if (frame < 0 || frame + 9 > jpeg.size()) {
        return false;
    }
    // After the marker: length (2), precision (1), height (2), width (2).
    const char size[4] = {char(height >> 8), char(height & 0xff), char(width >> 8),
                          char(width & 0xff)};
    // Height comes first, then width, high byte before low: 40000 is 0x9C40 and is written as 9C
    // 40.
    jpeg.replace(frame + 5, 4, size, 4);
    return WriteFile(path, jpeg);
}

// The byte count is a lower bound. Nodes are gathered into chunks of at least 1 MiB and only
// flushed chunks count as written, so 1,500,000 bytes takes two chunks and gives a little over 2
// MiB. With 0 bytes the file has just the root node. The running number makes each node's text
// different.
bool WriteMindMap(const QString& path, qint64 bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    QByteArray chunk = "<map version=\"1.0.1\">\n<node TEXT=\"hostile mind map\">\n";
    for (qint64 n = 0, written = 0; written < bytes; ++n) {
        chunk += "<node TEXT=\"b" + QByteArray::number(n) + "\"/>\n";
        if (chunk.size() >= (1 << 20)) {
            if (file.write(chunk) != chunk.size()) {
                return false;
            }
            written += chunk.size();
            chunk.clear();
        }
    }
    file.write(chunk + "</node>\n</map>\n");
    return file.error() == QFile::NoError;
}

bool WriteScannedPdf(const QString& path, const QString& word) {
    QPdfWriter writer(path);
    writer.setResolution(150);
    writer.setPageSize(QPageSize(QPageSize::A5));
    QPainter painter;
    if (!painter.begin(&writer)) {
        return false;
    }
    const QImage page = ScannedPage(word);
    // Fits the page image to the full width and keeps its proportions: at a device width of 800
    // the height is 800 * 600 / 1240 = 387. Multiplying before dividing matters, as 600 / 1240
    // alone would be 0 in integers.
    painter.drawImage(QRect(0, 0, painter.device()->width(),
                            painter.device()->width() * page.height() / page.width()),
                      page);
    return painter.end();
}

// Starts from a valid one-page PDF and extends it to the given length. The added part reads as
// zeros and takes hardly any disk space where the file system supports sparse files. The PDF's own
// trailer then lies far from the end of the file. The length must exceed the PDF's own, or resize
// would cut it.
bool WriteSparsePdf(const QString& path, qint64 bytes) {
    if (!WriteScannedPdf(path, QStringLiteral("Sparse"))) {
        return false;
    }
    QFile file(path);
    return file.resize(bytes);
}

// The package has just two parts, the content types and a document with one paragraph. The text is
// escaped, so characters such as & or < cannot break the XML.
bool WriteDocx(const QString& path, const QString& text) {
    const QByteArray types =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Types "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
        "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>";
    const QByteArray document =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<w:document "
        "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>"
        "<w:p><w:r><w:t>" +
        XmlEscaped(text) + "</w:t></w:r></w:p></w:body></w:document>";
    return WriteZip(path, {ZipMemberOf("[Content_Types].xml", types),
                           ZipMemberOf("word/document.xml", document)});
}

// The file holds one small compressed stream per member but unpacks to count * size bytes: 10
// members of 1 GiB give 10 GiB.
bool WriteZipBomb(const QString& path, int count, qint64 size) {
    return WriteZip(path, BombMembers(count, size));
}

// Builds the inner zip once in memory and adds it to the tar under different names. Unpacked fully
// it yields count * members * size bytes: 4 zips of 10 members of 1 GiB give 40 GiB.
bool WriteNestedBomb(const QString& path, int count, int members, qint64 size) {
    const QByteArray inner = ZipBytes(BombMembers(members, size));
    std::unique_ptr<archive, ArchiveCloser> tar(archive_write_new());
    // libarchive needs the filter and format chosen before the file is opened, and the file open
    // before the first header.
    if (archive_write_add_filter_bzip2(tar.get()) != ARCHIVE_OK ||
        archive_write_set_format_pax_restricted(tar.get()) != ARCHIVE_OK ||
        archive_write_open_filename(tar.get(), QFile::encodeName(path).constData()) != ARCHIVE_OK) {
        return false;
    }
    for (int i = 0; i < count; ++i) {
        if (!AddTarMember(tar.get(), "bomb-" + QByteArray::number(i) + ".zip", inner)) {
            return false;
        }
    }
    // Closing writes the end of the tar and the last bzip2 data, so a write error may show only
    // here. The deleter drops its result, hence the explicit call.
    return archive_write_close(tar.get()) == ARCHIVE_OK;
}
