// Reads and decodes a picture for the preview, bounded for hostile files: a file
// over kMaxFileBytes is not read; the pixel size is read from the header before
// any decoding (our header reader, checked against Qt's image reader where that
// knows the format, the larger size counting), and a picture that cannot be sized
// is not decoded. Within kMaxPixels a picture decodes whole; a larger JPEG that the
// decoder reads band by band decodes at 1/2, 1/4 or 1/8 of its size when one fits;
// any other larger one is refused. A refusal writes one log line.
//
// The decoded QImage is 32-bit RGB, the layout a pixmap takes over without a copy,
// so the user-interface thread only wraps it.
// Stateless; any thread (the image view calls it on a worker).
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QtGlobal>

namespace cv {
class Mat;
}

class CImageHeader;

class CPictureDecoder {
public:
    // 24 megapixels: 96 MB as a pixmap, so one shown picture with its decode stays
    // well below 256 MB; camera photos of 6000 x 4000 fit whole.
    static constexpr qint64 kMaxPixels = 24000000;
    // Larger files are not read at all.
    static constexpr qint64 kMaxFileBytes = qint64(256) << 20;

    // The picture of the file; null when it is refused or does not decode.
    static QImage Load(const QString& file);
    // The picture encoded in bytes; null when it is refused or does not decode.
    static QImage Decode(const QByteArray& bytes);
    // The header of bytes, its size raised to Qt's reading of it when that is larger.
    static CImageHeader SizeOf(const QByteArray& bytes);
    // The matrix (8-bit, 1, 3 or 4 channels, OpenCV's blue-first order) as a QImage
    // holding its own pixels; null for any other type (with a warning).
    static QImage ToQImage(const cv::Mat& mat);
};
