// The pixel size of an encoded image, read from its header without decoding it:
// whether a file is an image needs no decode, and no decoder is handed an image
// whose pixels do not fit in memory (a 1 MB PNG can declare 32000 x 32000 pixels,
// 3 GB once decoded).
//
// Formats, the ones the image decoder reads (numbers big-endian unless said):
//   PNG        8-byte signature, then the IHDR chunk: width, height (32-bit)
//   JPEG       FF D8, then marker segments (FF, marker, 16-bit length counting
//              itself) up to the first start of frame (C0..CF but C4, C8, CC):
//              precision, height, width (16-bit), component count; then on to
//              the first start of scan (DA) for the components it holds
//   BMP        "BM"; at 14 the size of the bitmap header: 12 gives 16-bit width
//              and height at 18, more gives signed 32-bit ones (little-endian; a
//              negative height means rows stored top-down)
//   TIFF       "II*\0" (little-endian) or "MM\0*", then the first directory's
//              offset; its ImageWidth (256) and ImageLength (257) entries, SHORT
//              or LONG; BigTIFF ("II+\0", "MM\0+") with 64-bit offsets and counts
//   WebP       "RIFF", size, "WEBP", then a "VP8 " chunk (frame tag, 9D 01 2A,
//              14-bit width and height), "VP8L" (2F, 14-bit width-1 and
//              height-1) or "VP8X" (24-bit canvas width-1 and height-1 at 24);
//              little-endian
//   JPEG 2000  a JP2 file's "ihdr" box (height, width) inside its "jp2h" box, or
//              a bare codestream's SIZ segment (FF 4F FF 51: Xsiz-XOsiz, Ysiz-YOsiz)
//   PNM        "P1".."P6", "PF", "Pf", then width and height in decimal text
//              (comments from "#" to the line end); PAM "P7" with WIDTH and HEIGHT
//   Sun raster 59 A6 6A 95, width, height (32-bit)
//   Radiance   "#?", header lines up to an empty one, then "-Y rows +X columns"
//              (or the axes the other way round for a turned picture)
//
// At most kMaxReadBytes are read for one header, in small reads at the offsets the
// format points to (a JPEG's frame may follow large metadata segments, a TIFF's
// directory may lie at the end of the file), so a hostile file costs no more.
// Value type; any thread.
#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

class CImageHeader {
public:
    enum class EFormat { None, Png, Jpeg, Bmp, Tiff, Webp, Jpeg2000, Pnm, SunRaster, Radiance };

    // The most pixels an image may have to be decoded whole. 40 megapixels decode to
    // 120 MB of colour pixels; with the OCR engine's padded copy a helper stays far
    // below 600 MB, while camera photos and A4 pages scanned at 600 dpi (35 MP) fit.
    static constexpr qint64 kMaxDecodedPixels = 40000000;
    // Bytes read at most for one header.
    static constexpr int kMaxReadBytes = 65536;

    // What a format reader found.
    struct Found {
        qint64 width = 0;
        qint64 height = 0;
        bool bandedJpeg = false;
    };

    // No image.
    CImageHeader() = default;
    CImageHeader(EFormat format, const Found& found);

    // The header of the encoded image in data[0, size).
    static CImageHeader FromBytes(const char* data, qint64 size);
    // The header of the regular file at path; nullopt when it cannot be opened as one.
    static std::optional<CImageHeader> FromFile(const QString& path);

    EFormat Format() const { return m_format; }
    qint64 Width() const { return m_width; }
    qint64 Height() const { return m_height; }
    // A known format that declares a positive width and height.
    bool IsValid() const;
    // Valid, with at most kMaxDecodedPixels pixels.
    bool FitsPixelBudget() const;
    // A JPEG that the decoder reads band by band (sequential, every component in
    // its first scan): it decodes at 1/2, 1/4 or 1/8 of its size without ever
    // holding the whole picture.
    bool IsBandedJpeg() const { return m_bandedJpeg; }
    // The factor (1, 2, 4 or 8) by which the image is made smaller while it is
    // decoded so that it holds at most maxPixels: 1 when it fits whole, else the
    // smallest reduction that fits for a banded JPEG; 0 when it is not decoded at
    // all (no valid header, or too large and no banded JPEG, or too large at 1/8).
    int DecodeReduction(qint64 maxPixels) const;
    // "PNG 32000x32000" (format and size) for log lines.
    QString Describe() const;

private:
    EFormat m_format = EFormat::None;
    qint64 m_width = 0;
    qint64 m_height = 0;
    bool m_bandedJpeg = false;
};
