// Bounded picture decoding of the preview (see PictureDecoder.h).
#include "preview/PictureDecoder.h"

#include <QBuffer>
#include <QImageReader>
#include <QtDebug>
#include <cerrno>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "image/ImageHeader.h"
#include "image/ReducedDecodeFlag.h"
#include "log/Logger.h"
#include "system/RegularFile.h"

namespace {

// A QImage of the matrix's size and format, filled by copy(target) through a
// matrix over its pixels; null when the image cannot be allocated.
template <class Copy>
QImage Filled(const cv::Mat& mat, QImage::Format format, int targetType, Copy copy) {
    QImage image(mat.cols, mat.rows, format);
    if (image.isNull()) {
        return image;
    }
    // This matrix is a view of the image's own pixels, using the image's line length because
    // QImage pads lines to 4 bytes: a grey picture 5 pixels wide takes 8 bytes a line. copy must
    // write exactly this size and type; otherwise OpenCV allocates a new buffer and the image
    // stays unfilled.
    cv::Mat target(mat.rows, mat.cols, targetType, image.bits(), size_t(image.bytesPerLine()));
    copy(target);
    return image;
}

}  // namespace

QImage CPictureDecoder::Load(const QString& file) {
    QByteArray bytes;
    if (!ReadRegularFile(file, bytes, kMaxFileBytes)) {
        // errno must be read before any other call can change it. Only the size limit is logged;
        // other read failures just give a null image.
        if (errno == EFBIG) {
            SX_LOG(QStringLiteral("Picture %1 is larger than %2 bytes: not shown")
                       .arg(file)
                       .arg(kMaxFileBytes));
        }
        return QImage();
    }
    return Decode(bytes);
}

QImage CPictureDecoder::Decode(const QByteArray& bytes) {
    const CImageHeader header = SizeOf(bytes);
    const int reduction = header.DecodeReduction(kMaxPixels);
    // A reduction of 0 stops before any pixel is decoded. The log line is for pictures whose size
    // is known; an unreadable header returns null silently.
    if (reduction == 0) {
        if (header.IsValid()) {
            SX_LOG(QStringLiteral("Picture %1 has more than %2 pixels: not shown")
                       .arg(header.Describe())
                       .arg(kMaxPixels));
        }
        return QImage();
    }
    cv::Mat decoded;
    // OpenCV may throw on damaged data instead of returning an empty matrix. Both outcomes end as
    // a null image, so no exception leaves this method.
    try {
        // The decoder only reads the bytes; the header wraps them without a copy.
        const cv::Mat encoded(1, bytes.size(), CV_8UC1, const_cast<char*>(bytes.constData()));
        decoded = cv::imdecode(encoded, ReducedColorFlag(reduction));
    } catch (const cv::Exception&) {
        return QImage();
    }
    return decoded.empty() ? QImage() : ToQImage(decoded);
}

CImageHeader CPictureDecoder::SizeOf(const QByteArray& bytes) {
    CImageHeader header = CImageHeader::FromBytes(bytes.constData(), bytes.size());
    if (!header.IsValid()) {
        return header;
    }
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    const QSize qtSize = reader.size();
    // The product is taken in 64 bits, since 65536 x 65536 overflows an int. If the header says
    // 4000 x 3000 and Qt says 8000 x 6000, the 48 million pixels of the latter are held against
    // the limit. A format Qt cannot size leaves the header as it is.
    if (qtSize.isValid() &&
        qint64(qtSize.width()) * qtSize.height() > header.Width() * header.Height()) {
        return CImageHeader(header.Format(), {qtSize.width(), qtSize.height(), false});
    }
    return header;
}

QImage CPictureDecoder::ToQImage(const cv::Mat& mat) {
    switch (mat.type()) {
        case CV_8UC3:
            // 32-bit RGB is blue, green, red, 0xff in memory on this byte order.
            return Filled(mat, QImage::Format_RGB32, CV_8UC4, [&mat](cv::Mat& target) {
                cv::cvtColor(mat, target, cv::COLOR_BGR2BGRA);
            });
        case CV_8UC4:
            // ARGB32 lies in memory as blue, green, red, alpha on a little-endian machine, which
            // is already OpenCV's order, so a plain copy is enough.
            return Filled(mat, QImage::Format_ARGB32, CV_8UC4,
                          [&mat](cv::Mat& target) { mat.copyTo(target); });
        case CV_8UC1:
            return Filled(mat, QImage::Format_Grayscale8, CV_8UC1,
                          [&mat](cv::Mat& target) { mat.copyTo(target); });
        default:
            qWarning() << "Zarn::cvMatToQImage() - cv::Mat image type not handled in switch:"
                       << mat.type();
            return QImage();
    }
}
