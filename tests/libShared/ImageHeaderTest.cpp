// Image sizes read from headers: a table of every format's header (JPEG frames
// behind metadata, BMP both ways up, TIFF in both byte orders and BigTIFF, the
// three WebP kinds, JPEG 2000 files and codestreams, text headers), truncated and
// garbage headers, the same answers from memory and from a file, and the bound on
// what a hostile header makes the reader read.
#include "image/ImageHeader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <vector>

#include "ImageFixtures.h"
#include "TestEnvironment.h"

namespace {

using EFormat = CImageHeader::EFormat;

// Taking ints lets callers list values above 127, such as 0xff, without a cast; each one is cut to
// its low eight bits here.
QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray bytes;
    for (const int value : values) {
        bytes += char(value);
    }
    return bytes;
}

// Emits the low width bytes of value and drops higher bits. Byte i is taken with a shift of 8 * i
// when little-endian and 8 * (width - 1 - i) when big-endian: 300 (0x012c) in two bytes gives 2c
// 01 or 01 2c.
QByteArray Number(quint64 value, int width, bool littleEndian) {
    QByteArray bytes;
    for (int i = 0; i < width; ++i) {
        const int shift = 8 * (littleEndian ? i : width - 1 - i);
        bytes += char((value >> shift) & 0xff);
    }
    return bytes;
}

QByteArray Be(quint64 value, int width) {
    return Number(value, width, false);
}

QByteArray Le(quint64 value, int width) {
    return Number(value, width, true);
}

// Filled by position in the cases below, as in {true, false, 4, 5000}, so reordering the fields
// would silently change what those fixtures mean.
struct TiffLayout {
    bool little = true;
    bool bigTiff = false;
    int sizeType = 4;    // 3 SHORT, 4 LONG
    int pixelBytes = 0;  // bytes between the header and the directory
};

// One directory entry with a value count of 1. It takes 12 bytes in a classic TIFF and 20 in a
// BigTIFF, because the count and value fields grow from four to eight bytes.
QByteArray TiffEntry(const TiffLayout& t, int tag, quint64 value) {
    const bool big = t.bigTiff;
    const int valueWidth = t.sizeType == 3 ? 2 : 4;
    QByteArray entry = Number(tag, 2, t.little) + Number(t.sizeType, 2, t.little) +
                       Number(1, big ? 8 : 4, t.little) + Number(value, valueWidth, t.little);
    // TIFF keeps a short value at the start of its field in either byte order, so the padding goes
    // behind it. 4000 as a big-endian SHORT is 0f a0 00 00; zeros in front would make a reader of
    // SHORT see 0.
    return entry + QByteArray((big ? 8 : 4) - valueWidth, '\0');
}

QByteArray Tiff(quint64 width, quint64 height, const TiffLayout& t) {
    const bool big = t.bigTiff;
    QByteArray tiff = t.little ? QByteArray("II", 2) : QByteArray("MM", 2);
    tiff += Number(big ? 43 : 42, 2, t.little);
    // BigTIFF states its offset width, 8, and a zero word before the directory offset; a classic
    // header goes straight on to the offset.
    if (big) {
        tiff += Number(8, 2, t.little) + Number(0, 2, t.little);
    }
    // At this point tiff holds 4 bytes, or 8 for BigTIFF. Adding the offset field itself and the
    // filler gives the directory position: 8 or 16 without pixels, and 5008 for a classic file
    // with 5000 pixel bytes.
    tiff += Number(quint64(tiff.size() + (big ? 8 : 4) + t.pixelBytes), big ? 8 : 4, t.little);
    tiff += QByteArray(t.pixelBytes, '\x55');
    tiff += Number(3, big ? 8 : 2, t.little);
    // Entries stand in ascending tag order, as TIFF requires. The size tags come after an
    // unrelated one, so a reader has to look at the tag and not just take the first entry.
    tiff += TiffEntry(t, 254, 0) + TiffEntry(t, 256, width) + TiffEntry(t, 257, height);
    return tiff + Number(0, big ? 8 : 4, t.little);
}

// The RIFF size counts what follows its own field: "WEBP", the chunk name and the chunk size, 12
// bytes together, plus the payload. chunk must be exactly four characters, hence the trailing
// space in "VP8 ".
QByteArray Webp(const char* chunk, const QByteArray& payload) {
    return QByteArray("RIFF") + Le(quint64(payload.size() + 12), 4) + "WEBP" + chunk +
           Le(quint64(payload.size()), 4) + payload;
}

// The length covers the box's own eight header bytes, so an empty box has length 8. Nesting works
// by passing one finished box as the content of another.
QByteArray Box(const char* type, const QByteArray& content) {
    return Be(quint64(content.size() + 8), 4) + type + content;
}

QByteArray Jp2(quint32 width, quint32 height) {
    const QByteArray signature = Box("jP  ", Bytes({0x0d, 0x0a, 0x87, 0x0a}));
    const QByteArray type = Box("ftyp", QByteArray("jp2 ") + Be(0, 4) + "jp2 ");
    const QByteArray image =
        Box("ihdr", Be(height, 4) + Be(width, 4) + Be(3, 2) + Bytes({7, 7, 0, 0}));
    // The colour box stands before the image header box, so a reader must step over a sibling to
    // find the size. The signature takes 12 bytes and the type box 20, which is why cutting the
    // result to 32 bytes leaves no header box.
    return signature + type + Box("jp2h", Box("colr", Bytes({1, 0, 0, 0, 0, 0, 0x10})) + image);
}

// The codestream stores the far edge of the image and its offset, and the size is their
// difference. For 640x480 it holds 650 and 500 with offsets 10 and 20, so a reader that ignores
// the offsets gives the wrong size.
QByteArray J2k(quint32 width, quint32 height) {
    return Bytes({0xff, 0x4f, 0xff, 0x51}) + Be(41, 2) + Be(0, 2) + Be(width + 10, 4) +
           Be(height + 20, 4) + Be(10, 4) + Be(20, 4) + QByteArray(20, '\0');
}

// One fixture with the answers expected for it. With format None only the validity is compared
// when the whole fixture is read, but the prefix test still uses width and height, so they stay 0
// there.
struct Case {
    const char* name;
    QByteArray bytes;
    EFormat format;  // None: no image
    qint64 width;
    qint64 height;
    bool banded;
};

std::vector<Case> Cases() {
    sxtest::JpegLayout behindMetadata;
    behindMetadata.fillerSegments = 3;
    sxtest::JpegLayout firstScanOneComponent;
    // Only the first scan differs from an ordinary baseline file. The size must still be read, yet
    // the expected banded answer turns to false.
    firstScanOneComponent.scanComponents = 1;
    TiffLayout bigEndianShort{false, false, 3, 0};
    TiffLayout directoryAtEnd{true, false, 4, 5000};
    TiffLayout bigTiff{true, true, 4, 0};
    const QByteArray jpeg = sxtest::Jpeg(640, 480);
    // Some WebP sizes are packed. Lossless holds width - 1 in the low 14 bits and height - 1 above
    // them: 16382 | 9 << 14 means 16383x10. Extended holds both less one in three bytes, so 99999
    // means 100000. In the lossy height, 0x4000 is a scaling bit outside the 14-bit size and must
    // be masked off to get 1000.
    return {
        {"png", sxtest::BlackPng(32000, 32000), EFormat::Png, 32000, 32000, false},
        {"jpeg", jpeg, EFormat::Jpeg, 640, 480, true},
        {"jpeg behind 192 KiB of metadata", sxtest::Jpeg(65500, 300, behindMetadata), EFormat::Jpeg,
         65500, 300, true},
        {"progressive jpeg", sxtest::ProgressiveJpeg(32000, 32000), EFormat::Jpeg, 32000, 32000,
         false},
        {"jpeg scanned one component at a time", sxtest::Jpeg(100, 50, firstScanOneComponent),
         EFormat::Jpeg, 100, 50, false},
        {"bmp", sxtest::BmpHeader(30000, 20000), EFormat::Bmp, 30000, 20000, false},
        {"bmp top-down", sxtest::BmpHeader(30, -20), EFormat::Bmp, 30, 20, false},
        {"bmp core header",
         QByteArray("BM") + QByteArray(12, '\0') + Le(12, 4) + Le(300, 2) + Le(200, 2) + Le(1, 2) +
             Le(24, 2),
         EFormat::Bmp, 300, 200, false},
        {"tiff little-endian", Tiff(70000, 3, TiffLayout()), EFormat::Tiff, 70000, 3, false},
        {"tiff big-endian, SHORT sizes", Tiff(4000, 3000, bigEndianShort), EFormat::Tiff, 4000,
         3000, false},
        {"tiff directory after the pixels", Tiff(17, 19, directoryAtEnd), EFormat::Tiff, 17, 19,
         false},
        {"bigtiff", Tiff(100000, 200000, bigTiff), EFormat::Tiff, 100000, 200000, false},
        {"webp lossy",
         Webp("VP8 ",
              Bytes({0x10, 0x02, 0x00, 0x9d, 0x01, 0x2a}) + Le(16383, 2) + Le(0x4000 | 1000, 2)),
         EFormat::Webp, 16383, 1000, false},
        {"webp lossless", Webp("VP8L", Bytes({0x2f}) + Le((16383u - 1) | (9u << 14), 4)),
         EFormat::Webp, 16383, 10, false},
        {"webp extended", Webp("VP8X", Le(0x10, 4) + Le(99999, 3) + Le(49999, 3)), EFormat::Webp,
         100000, 50000, false},
        {"jpeg 2000 file", Jp2(5000, 7000), EFormat::Jpeg2000, 5000, 7000, false},
        {"jpeg 2000 codestream", J2k(640, 480), EFormat::Jpeg2000, 640, 480, false},
        {"ppm with a comment", "P6\n# made in a test\n640  480\n255\n", EFormat::Pnm, 640, 480,
         false},
        {"pfm", "Pf\n12 34\n-1.0\n", EFormat::Pnm, 12, 34, false},
        {"pam", "P7\nWIDTH 227\nHEIGHT 149\nDEPTH 3\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\n",
         EFormat::Pnm, 227, 149, false},
        {"sun raster", Bytes({0x59, 0xa6, 0x6a, 0x95}) + Be(800, 4) + Be(600, 4) + Be(24, 4),
         EFormat::SunRaster, 800, 600, false},
        {"radiance", "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 480 +X 640\n", EFormat::Radiance,
         640, 480, false},
        {"radiance turned", "#?RGBE\n\n+X 30 -Y 20\n", EFormat::Radiance, 30, 20, false},
        // Truncated and garbage headers: no image.
        {"empty", QByteArray(), EFormat::None, 0, 0, false},
        {"text", "this is text, not a picture\n", EFormat::None, 0, 0, false},
        {"gif", "GIF89a\x10\x00\x10\x00", EFormat::None, 0, 0, false},
        {"png cut in its header", sxtest::BlackPng(10, 10).left(20), EFormat::None, 0, 0, false},
        {"png without IHDR",
         QByteArray("\x89PNG\r\n\x1a\n", 8) + Be(13, 4) + "IDAT" + QByteArray(13, '\x01'),
         EFormat::None, 0, 0, false},
        {"jpeg cut before its frame", jpeg.left(jpeg.indexOf("\xff\xc0")), EFormat::None, 0, 0,
         false},
        {"jpeg with zero height", sxtest::Jpeg(640, 0), EFormat::None, 0, 0, false},
        {"jpeg segment of length 1", Bytes({0xff, 0xd8, 0xff, 0xe0, 0x00, 0x01, 0xff, 0xc0}),
         EFormat::None, 0, 0, false},
        {"jpeg scan before a frame", Bytes({0xff, 0xd8, 0xff, 0xda, 0x00, 0x08, 3, 1, 0, 2}),
         EFormat::None, 0, 0, false},
        {"bmp cut", sxtest::BmpHeader(30, 20).left(21), EFormat::None, 0, 0, false},
        {"bmp negative width", sxtest::BmpHeader(-30, 20), EFormat::None, 0, 0, false},
        {"tiff directory past the end", Tiff(10, 10, TiffLayout()).left(12), EFormat::None, 0, 0,
         false},
        {"webp lossy without start code", Webp("VP8 ", QByteArray(10, '\x01')), EFormat::None, 0, 0,
         false},
        {"jpeg 2000 without a header box", Jp2(10, 10).left(32), EFormat::None, 0, 0, false},
        {"pnm without height", "P5\n640\n", EFormat::None, 0, 0, false},
        {"pnm with letters", "P5\n64O 480\n255\n", EFormat::None, 0, 0, false},
        {"radiance without resolution", "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n", EFormat::None, 0, 0,
         false},
    };
}

void ExpectHeader(const CImageHeader& header, const Case& c, const char* from) {
    const bool image = c.format != EFormat::None;
    EXPECT_EQ(header.IsValid(), image) << c.name << " from " << from;
    if (image) {
        EXPECT_EQ(header.Format(), c.format) << c.name << " from " << from;
        EXPECT_EQ(header.Width(), c.width) << c.name << " from " << from;
        EXPECT_EQ(header.Height(), c.height) << c.name << " from " << from;
        EXPECT_EQ(header.IsBandedJpeg(), c.banded) << c.name << " from " << from;
    }
}

QString WriteFile(const QString& name, const QByteArray& bytes) {
    const QString path = sxtest::MakeTempDir("images") + "/" + name;
    QFile file(path);
    // An EXPECT is used because gtest's fatal assertions cannot stand in a function that returns a
    // value. The path is returned even after a failure. QFile closes when it leaves scope, so the
    // bytes are flushed before a caller reads them.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    return path;
}

TEST(ImageHeader, ReadsTheSizeOfEveryFormatFromMemoryAndFromAFile) {
    for (const Case& c : Cases()) {
        ExpectHeader(CImageHeader::FromBytes(c.bytes.constData(), c.bytes.size()), c, "memory");
        const std::optional<CImageHeader> fromFile =
            CImageHeader::FromFile(WriteFile("image", c.bytes));
        // A present result only means that the file could be read. Garbage and empty files must
        // pass this check too, and their invalid header is judged by ExpectHeader.
        ASSERT_TRUE(fromFile.has_value()) << c.name;
        ExpectHeader(*fromFile, c, "file");
    }
}

TEST(ImageHeader, EveryCutOfAHeaderIsReadSafely) {
    for (const Case& c : Cases()) {
        // The cap keeps the loop short, since one fixture carries 192 KiB of metadata and each
        // prefix is parsed from the start.
        const QByteArray head = c.bytes.left(512);
        for (int size = 0; size < head.size(); ++size) {
            const CImageHeader header = CImageHeader::FromBytes(head.constData(), size);
            if (header.IsValid()) {  // a cut that still holds the size gives the right one
                EXPECT_EQ(header.Width(), c.width) << c.name << " cut at " << size;
                EXPECT_EQ(header.Height(), c.height) << c.name << " cut at " << size;
            }
        }
    }
}

// The limit is inclusive: 8000 * 5000 is exactly 40,000,000 and fits, while one more row gives
// 40,008,000 and does not.
TEST(ImageHeader, ThePixelBudgetHoldsFortyMegapixels) {
    const QByteArray fits = sxtest::Jpeg(8000, 5000);
    const QByteArray over = sxtest::Jpeg(8000, 5001);
    EXPECT_TRUE(CImageHeader::FromBytes(fits.constData(), fits.size()).FitsPixelBudget());
    EXPECT_FALSE(CImageHeader::FromBytes(over.constData(), over.size()).FitsPixelBudget());
    // The product of these sides is above the signed 64-bit range. Wrapped, it would be
    // -8589934591 and pass a plain "at most" comparison, so the budget check must not rely on such
    // a product.
    const QByteArray huge = Tiff(0xffffffffULL, 0xffffffffULL, TiffLayout{true, true, 4, 0});
    EXPECT_FALSE(CImageHeader::FromBytes(huge.constData(), huge.size()).FitsPixelBudget());
    EXPECT_FALSE(CImageHeader().FitsPixelBudget());
    EXPECT_EQ(CImageHeader::FromBytes(fits.constData(), fits.size()).Describe(),
              QString("JPEG 8000x5000"));
}

TEST(ImageHeader, AHostileHeaderIsReadWithinTheByteBudget) {
    // A JPEG of 200000 empty comment segments before its frame: the walk gives up
    // once its read budget is spent, in well under a second.
    QByteArray segments = Bytes({0xff, 0xd8});
    for (int i = 0; i < 200000; ++i) {
        segments += Bytes({0xff, 0xfe, 0x00, 0x02});
    }
    // The first two bytes are dropped because segments already begins with the start marker. What
    // follows is a complete picture, so the refusal comes from the walk giving up and not from a
    // missing frame.
    segments += sxtest::Jpeg(10, 10).mid(2);
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(CImageHeader::FromBytes(segments.constData(), segments.size()).IsValid());
    EXPECT_FALSE(CImageHeader::FromFile(WriteFile("comments.jpg", segments))->IsValid());
    // The limit spans both reads and the writing of the roughly 800 KB file, which leaves room for
    // a slow machine.
    EXPECT_LT(timer.elapsed(), 2000);

    // A sparse 1 GiB TIFF whose directory lies at its end: found by one seek.
    const QString path = WriteFile("sparse.tif", QByteArray());
    const qint64 directory = qint64(1) << 30;
    QByteArray tiff = Tiff(123, 456, TiffLayout());
    // Without pixel bytes the directory starts right after the 8-byte header. It is cut off here
    // and written at the far offset, while the header keeps its byte order and version and gets
    // the new offset.
    const QByteArray table = tiff.mid(8);
    tiff = tiff.left(4) + Le(quint64(directory), 4);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(tiff), tiff.size());
    // Seeking past the end before writing leaves a hole, so on file systems with sparse files the
    // gigabyte takes almost no disk space.
    ASSERT_TRUE(file.seek(directory));
    ASSERT_EQ(file.write(table), table.size());
    file.close();
    const std::optional<CImageHeader> sparse = CImageHeader::FromFile(path);
    ASSERT_TRUE(sparse.has_value());
    EXPECT_EQ(sparse->Width(), 123);
    EXPECT_EQ(sparse->Height(), 456);
}

TEST(ImageHeader, WhatIsNoRegularFileIsNotRead) {
    EXPECT_FALSE(CImageHeader::FromFile(sxtest::MakeTempDir("folder")).has_value());
    EXPECT_FALSE(CImageHeader::FromFile("/nowhere/image.png").has_value());
    // Opening a FIFO for reading normally blocks until a writer appears, and none does here. The
    // picture-like name shows that the kind of file decides, not its suffix.
    const QString fifo = sxtest::MakeTempDir("fifo") + "/image.png";
    ASSERT_EQ(::mkfifo(fifo.toUtf8().constData(), 0600), 0);
    EXPECT_FALSE(CImageHeader::FromFile(fifo).has_value());  // and does not hang
}

}  // namespace
