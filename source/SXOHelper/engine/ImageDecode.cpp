// The bounded decode of images for recognition; see ImageDecode.h.
#include "ImageDecode.h"

#include <opencv2/imgcodecs.hpp>

#include <climits>

#include "image/ReducedDecodeFlag.h"
#include "log/Logger.h"

namespace {

// One line about an image that is not decoded as it is.
void LogDecision(const CImageHeader& header, int reduction) {
    if (!header.IsValid()) {
        SX_LOG("Not recognised: the data is no image of a format the OCR reads");
        return;
    }
    const QString size = QString("Image %1 has more than %2 pixels: ")
                             .arg(header.Describe())
                             .arg(CImageHeader::kMaxDecodedPixels);
    SX_LOG(reduction == 0 ? size + "not recognised (only a sequential JPEG decodes reduced)"
                          : size + QString("recognised at 1/%1 of its size").arg(reduction));
}

}  // namespace

int DecodeReduction(const CImageHeader& header) {
    return header.DecodeReduction(CImageHeader::kMaxDecodedPixels);
}

cv::Mat DecodeImageForOcr(const unsigned char* data, size_t size) {
    if (data == nullptr || size == 0 || size > size_t(INT_MAX)) {
        return cv::Mat();
    }
    const CImageHeader header =
        CImageHeader::FromBytes(reinterpret_cast<const char*>(data), qint64(size));
    const int reduction = DecodeReduction(header);
    if (reduction != 1) {
        LogDecision(header, reduction);
    }
    if (reduction == 0) {
        return cv::Mat();
    }
    // The decoder only reads the bytes; the header wraps them without a copy.
    const cv::Mat encoded(1, int(size), CV_8UC1, const_cast<unsigned char*>(data));
    return cv::imdecode(encoded, ReducedColorFlag(reduction));
}
