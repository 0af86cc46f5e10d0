// Image fixtures; see ImageFixtures.h.
#include "ImageFixtures.h"

#include <zlib.h>

namespace sxtest {

namespace {

void AppendBe(QByteArray& bytes, quint64 value, int width) {
    for (int i = width - 1; i >= 0; --i) {
        bytes += char((value >> (8 * i)) & 0xff);
    }
}

void AppendLe(QByteArray& bytes, quint64 value, int width) {
    for (int i = 0; i < width; ++i) {
        bytes += char((value >> (8 * i)) & 0xff);
    }
}

void AppendChunk(QByteArray& png, const char* type, const QByteArray& data) {
    AppendBe(png, quint64(data.size()), 4);
    const QByteArray typed = QByteArray(type) + data;
    png += typed;
    AppendBe(png, crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size())),
             4);
}

// Raw deflate of count zero bytes ending in a full flush: byte-aligned and with
// no reference to earlier data, so copies of it in a row form one valid stream.
QByteArray DeflatedZeros(uInt count) {
    const QByteArray zeros(int(count), '\0');
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    QByteArray out(int(deflateBound(&stream, count)) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.constData()));
    stream.avail_in = count;
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FULL_FLUSH);
    out.resize(int(stream.total_out));
    deflateEnd(&stream);
    return out;
}

uLong ZerosSum(uInt count) {
    const QByteArray zeros(int(count), '\0');
    return adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(zeros.constData()),
                   count);
}

// A zlib stream of total zero bytes, built from copies of one compressed block.
QByteArray ZlibZeros(quint64 total) {
    const uInt kBlock = 1 << 20;
    const QByteArray block = DeflatedZeros(kBlock);
    const uLong blockSum = ZerosSum(kBlock);
    QByteArray stream("\x78\x01", 2);
    uLong sum = adler32(0, nullptr, 0);
    for (quint64 done = 0; done < total; done += kBlock) {
        const uInt size = uInt(qMin<quint64>(kBlock, total - done));
        stream += size == kBlock ? block : DeflatedZeros(size);
        sum = adler32_combine(sum, size == kBlock ? blockSum : ZerosSum(size), z_off_t(size));
    }
    stream += QByteArray("\x03\x00", 2);  // the final, empty block
    AppendBe(stream, sum, 4);
    return stream;
}

void AppendSegment(QByteArray& jpeg, quint8 marker, const QByteArray& payload) {
    jpeg += char(0xff);
    jpeg += char(marker);
    AppendBe(jpeg, quint64(payload.size() + 2), 2);
    jpeg += payload;
}

QByteArray Frame(int width, int height, int components) {
    QByteArray frame;
    frame += char(8);
    AppendBe(frame, quint64(height), 2);
    AppendBe(frame, quint64(width), 2);
    frame += char(components);
    for (int c = 1; c <= components; ++c) {
        frame += char(c) + QByteArray("\x11\x00", 2);  // 1x1 sampling, table 0
    }
    return frame;
}

QByteArray Scan(int components) {
    QByteArray scan;
    scan += char(components);
    for (int c = 1; c <= components; ++c) {
        scan += char(c) + QByteArray("\x00", 1);  // Huffman tables 0 and 0
    }
    return scan + QByteArray("\x00\x3f\x00", 3);  // the whole band of coefficients
}

}  // namespace

QByteArray BlackPng(quint32 width, quint32 height) {
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    AppendBe(header, width, 4);
    AppendBe(header, height, 4);
    header += QByteArray("\x08\x00\x00\x00\x00", 5);  // 8-bit grey, no interlace
    AppendChunk(png, "IHDR", header);
    // Each row: filter byte 0, then its zero pixels.
    AppendChunk(png, "IDAT", ZlibZeros(quint64(width + 1) * height));
    AppendChunk(png, "IEND", QByteArray());
    return png;
}

QByteArray Jpeg(int width, int height, const JpegLayout& layout) {
    QByteArray jpeg("\xff\xd8", 2);
    AppendSegment(jpeg, 0xe0, QByteArray("JFIF\0\x01\x01\x00\x00\x01\x00\x01\x00\x00", 14));
    for (int i = 0; i < layout.fillerSegments; ++i) {
        AppendSegment(jpeg, 0xe1, QByteArray(65533, 'x'));
    }
    AppendSegment(jpeg, 0xdb, QByteArray(1, '\0') + QByteArray(64, '\x01'));
    // One code of one bit for each table: DC difference 0, and end of block.
    const QByteArray oneCode = QByteArray(1, '\x01') + QByteArray(15, '\0') + QByteArray(1, '\0');
    AppendSegment(jpeg, 0xc4, QByteArray(1, '\x00') + oneCode + QByteArray(1, '\x10') + oneCode);
    AppendSegment(jpeg, layout.frameMarker, Frame(width, height, layout.components));
    AppendSegment(jpeg, 0xda, Scan(layout.scanComponents));
    jpeg += QByteArray(16, '\0');  // the first blocks: every one flat
    return jpeg + QByteArray("\xff\xd9", 2);
}

QByteArray ProgressiveJpeg(int width, int height) {
    JpegLayout layout;
    layout.frameMarker = 0xc2;
    return Jpeg(width, height, layout);
}

QByteArray BmpHeader(qint32 width, qint32 height) {
    QByteArray bmp("BM", 2);
    AppendLe(bmp, 54, 4);  // file size: the headers alone
    AppendLe(bmp, 0, 4);
    AppendLe(bmp, 54, 4);  // pixel data offset
    AppendLe(bmp, 40, 4);
    AppendLe(bmp, quint32(width), 4);
    AppendLe(bmp, quint32(height), 4);
    AppendLe(bmp, 1, 2);   // planes
    AppendLe(bmp, 24, 2);  // bits per pixel
    bmp += QByteArray(24, '\0');
    return bmp;
}

}  // namespace sxtest
