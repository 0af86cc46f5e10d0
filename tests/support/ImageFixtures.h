// Encoded images made in a test for the image-size checks, in milliseconds and a
// few bytes: a black PNG of any size whose pixel data is one zlib stream (32000 x
// 32000 pixels, a billion once decoded, in about 1 MB), a grey JPEG of any size
// (its scan data ends after the first blocks; the decoder fills the rest and
// warns), and a BMP header that declares a size and holds no pixels.
// Stateless; any thread.
#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace sxtest {

// A valid PNG of width x height 8-bit grey pixels, all black.
QByteArray BlackPng(quint32 width, quint32 height);

// How a JPEG fixture is laid out.
struct JpegLayout {
    quint8 frameMarker = 0xc0;  // C0 baseline, C2 progressive...
    int components = 3;
    int scanComponents = 3;  // components named by the first scan
    int fillerSegments = 0;  // APP1 segments of 65533 bytes before the frame
};

// A JPEG declaring width x height: APP0, the filler segments, a quantisation
// table, one-code Huffman tables, the frame, the first scan, a few bytes of scan
// data and the end marker. A baseline one decodes (grey).
QByteArray Jpeg(int width, int height, const JpegLayout& layout = JpegLayout());

// A progressive JPEG (frame C2) declaring width x height.
QByteArray ProgressiveJpeg(int width, int height);

// A BMP file header and a 40-byte bitmap header declaring width x height 24-bit
// pixels, without the pixels.
QByteArray BmpHeader(qint32 width, qint32 height);

}  // namespace sxtest
