// The OCR engine's one inference seam: a network loaded with OpenCV's dnn
// module from ONNX bytes, run on one input tensor at a time. Another engine
// can replace this class without touching the three networks' logic.
// Not thread-safe: one forward at a time per object (threads lease them from a NetPool).
//
// Model block format (how networks are compiled into the program): 4-byte
// aligned; bytes 0..3 the magic "SXOM", bytes 4..7 the ONNX byte length n as a
// little-endian uint32, then the n ONNX bytes.
#pragma once

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class OnnxNet {
public:
    // Takes a network's ONNX bytes; false when they do not load.
    using BytesLoader = std::function<bool(const char* data, size_t size)>;

    // The ONNX bytes of a model block, or false when the block is null or malformed.
    static bool blockData(const unsigned char* block, const char** data, size_t* size);
    // Loads a model block through `load`; when that fails, logs the engine's line
    // "<name> load param(0), model(0)" (nothing of the block was used).
    static bool loadBlock(const char* name, const unsigned char* block, const BytesLoader& load);
    // Reads basePath + ".onnx" into `bytes` and loads them through `load`; when
    // that fails, logs "<name> load param(-1), model(-1)".
    static bool loadFile(const char* name, const std::string& basePath, std::vector<char>& bytes,
                         const BytesLoader& load);
    // With layer fusion, OpenCV 4.6 gives zeros once the input size changes (a new
    // size needs a new network); without it, any size works and memory is lower.
    explicit OnnxNet(bool fusion = true) : m_fusion(fusion) {}
    bool loadFromBuffer(const char* data, size_t size);
    bool empty() const { return m_net.empty(); }
    void clear() { m_net = cv::dnn::Net(); }
    // Runs the network; an empty matrix when inference fails.
    cv::Mat forward(const cv::Mat& input);

    // Pixels to a 1x3xHxW float tensor in the image's own channel order (no swap):
    // (value - mean[c]) * scale[c]; columns beyond the image up to paddedWidth are 0.
    static cv::Mat makeInput(const cv::Mat& image, const float mean[3], const float scale[3],
                             int paddedWidth = 0);

private:
    bool m_fusion;
    cv::dnn::Net m_net;
};
