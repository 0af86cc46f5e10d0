// ONNX networks through OpenCV dnn; see OnnxNet.h for the model block format.
#include "OnnxNet.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {
constexpr char kBlockMagic[4] = {'S', 'X', 'O', 'M'};
constexpr size_t kBlockHeader = 8;
}  // namespace

bool OnnxNet::blockData(const unsigned char* block, const char** data, size_t* size) {
    // The null test has to come first, since the comparison reads the block. On each false return
    // the output arguments are left untouched.
    if (block == nullptr || std::memcmp(block, kBlockMagic, 4) != 0) {
        return false;
    }
    // Each byte is widened before its shift, so a high top byte cannot overflow a signed int.
    // Bytes 00 01 00 00 give 256. The data pointer handed out points into the block itself, so the
    // block must outlive its use.
    const uint32_t length = uint32_t(block[4]) | uint32_t(block[5]) << 8 |
                            uint32_t(block[6]) << 16 | uint32_t(block[7]) << 24;
    if (length == 0) {
        return false;
    }
    *data = reinterpret_cast<const char*>(block + kBlockHeader);
    *size = length;
    return true;
}

bool OnnxNet::loadBlock(const char* name, const unsigned char* block, const BytesLoader& load) {
    const char* data = nullptr;
    size_t size = 0;
    // load runs only after the header was accepted; a bad header and a failed load end in the same
    // log line.
    if (blockData(block, &data, &size) && load(data, size)) {
        return true;
    }
    std::printf("%s load param(0), model(0)\n", name);
    return false;
}

bool OnnxNet::loadFile(const char* name, const std::string& basePath, std::vector<char>& bytes,
                       const BytesLoader& load) {
    std::ifstream file(basePath + ".onnx", std::ios::binary);
    // A file that cannot be opened reads as no bytes, so the empty test below covers both a
    // missing and an empty file. Previous contents of bytes are replaced in either case.
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (!bytes.empty() && load(bytes.data(), bytes.size())) {
        return true;
    }
    std::printf("%s load param(-1), model(-1)\n", name);
    return false;
}

bool OnnxNet::loadFromBuffer(const char* data, size_t size) {
    try {
        // An exception in any of these steps leaves an empty network, never a half-configured one.
        // A network loaded earlier is therefore lost when the new bytes fail.
        m_net = cv::dnn::readNetFromONNX(data, size);
        m_net.enableFusion(m_fusion);
        m_net.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
        m_net.setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
    } catch (const cv::Exception&) {
        m_net = cv::dnn::Net();
    }
    return !m_net.empty();
}

cv::Mat OnnxNet::forward(const cv::Mat& input) {
    if (m_net.empty()) {
        return cv::Mat();
    }
    try {
        m_net.setInput(input);
        // The matrix returned by the network can refer to memory that the next run reuses; the
        // clone gives the caller a result of its own.
        return m_net.forward().clone();
    } catch (const cv::Exception&) {
        return cv::Mat();
    }
}

cv::Mat OnnxNet::makeInput(const cv::Mat& image, const float mean[3], const float scale[3],
                           int paddedWidth) {
    const int rows = image.rows, cols = image.cols;
    // A paddedWidth below the image's width has no effect, so the image is never cropped.
    const int width = std::max(cols, paddedWidth);
    const int shape[4] = {1, 3, rows, width};
    cv::Mat blob(4, shape, CV_32F, cv::Scalar(0));
    for (int c = 0; c < 3; ++c) {
        float* plane = blob.ptr<float>(0, c);
        for (int y = 0; y < rows; ++y) {
            const uchar* src = image.ptr<uchar>(y);
            // Rows are spaced by the padded width, not by cols. With cols 100 and width 320, row 1
            // starts at element 320 and columns 100 to 319 keep the zeros set at creation. The
            // image must be 8-bit with three interleaved channels.
            float* dst = plane + size_t(y) * width;
            for (int x = 0; x < cols; ++x) {
                dst[x] = (float(src[x * 3 + c]) - mean[c]) * scale[c];
            }
        }
    }
    return blob;
}
