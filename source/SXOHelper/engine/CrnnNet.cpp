// Text recogniser on OpenCV dnn; see CrnnNet.h for widths and the dictionary.
#include "CrnnNet.h"

#include <omp.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

// The graph input's shape [1, 3, 48, W] as ONNX serialises it: four Dimension
// messages (tag 0x0A) of dim_value (tag 0x08); W is a 2-byte varint.
const unsigned char kInputShape[] = {0x0A, 0x02, 0x08, 0x01, 0x0A, 0x02, 0x08, 0x03,
                                     0x0A, 0x02, 0x08, 0x30, 0x0A, 0x03, 0x08};
constexpr int kMaxPatchableWidth = 16383;  // what a 2-byte varint holds

// This network drops the word spaces of Latin lines when it reads them at their
// natural width ("Hello World" comes out as one word); read a little narrower,
// it keeps them, and CJK lines read as well as before. Only the width changes.
constexpr float kLineSqueeze = 0.6f;

size_t findWidthOffset(const std::vector<char>& bytes) {
    const char* begin = bytes.data();
    const char* end = begin + bytes.size();
    const char* pattern = reinterpret_cast<const char*>(kInputShape);
    const char* hit = std::search(begin, end, pattern, pattern + sizeof(kInputShape));
    if (hit == end || end - hit < long(sizeof(kInputShape)) + 2) {
        return 0;
    }
    return size_t(hit - begin) + sizeof(kInputShape);
}

int readWidth(const std::vector<char>& bytes, size_t offset) {
    const auto low = static_cast<unsigned char>(bytes[offset]);
    const auto high = static_cast<unsigned char>(bytes[offset + 1]);
    if ((low & 0x80) == 0 || (high & 0x80) != 0) {
        return 0;
    }
    return (low & 0x7F) | (high << 7);
}

}  // namespace

void CrnnNet::setNumThread(int numOfThread) {
    threadCount = numOfThread;
}

void CrnnNet::setGpuIndex(int gpuIndex) {
    if (gpuIndex >= 0) {
        std::printf("Rec: no GPU back end, running on the CPU\n");
    }
}

int CrnnNet::lineWidth(int cols, int rows, int h, int w) {
    const float ratio = float(double(cols) / double(rows));
    const float limit = float(w) / float(h);
    const int width = int(std::ceil(ratio * float(h)));
    const int cap = int(std::max(ratio, limit) * float(h));
    return std::min(width, cap);
}

int CrnnNet::bucketWidth(int lineWidth, int w) {
    if (lineWidth <= w) {
        return w;
    }
    // Coarser steps for longer lines: few networks, little padding relative to the line.
    const int step = lineWidth <= 1280 ? 160 : lineWidth <= 2560 ? 320 : 640;
    return (lineWidth + step - 1) / step * step;
}

bool CrnnNet::loadModelBytes(const char* data, size_t size) {
    modelBytes.assign(data, data + size);
    widthOffset = findWidthOffset(modelBytes);
    modelWidth = widthOffset ? readWidth(modelBytes, widthOffset) : 0;
    for (NetCache& cache : netCaches) {
        cache.clear();
    }
    if (modelWidth <= 0) {
        modelBytes.clear();
        return false;
    }
    auto first = std::make_unique<OnnxNet>();
    if (!first->loadFromBuffer(modelBytes.data(), modelBytes.size())) {
        modelBytes.clear();
        return false;
    }
    netCaches[0].emplace_front(modelWidth, std::move(first));
    return true;
}

void CrnnNet::loadDictionary(const std::string& text) {
    std::string::size_type start = 0;
    while (start < text.size()) {
        const std::string::size_type end = text.find('\n', start);
        if (end == std::string::npos) {
            dictionary.push_back(text.substr(start));
            break;
        }
        dictionary.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (dictionary.size() == 7643) {
        dictionary.insert(dictionary.begin(), std::string());
    } else {
        dictionary.push_back(" ");
    }
}

bool CrnnNet::initModel(const std::string& pathStr, const std::string& keysPath) {
    std::ifstream model(pathStr + ".onnx", std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(model)),
                                  std::istreambuf_iterator<char>());
    const int result = !bytes.empty() && loadModelBytes(bytes.data(), bytes.size()) ? 0 : -1;
    if (result != 0) {
        std::printf("Rec load param(%d), model(%d)\n", result, result);
        return false;
    }
    std::ifstream keysFile(keysPath, std::ios::binary);
    if (!keysFile) {
        std::printf("The dict file was not found\n");
        return false;
    }
    std::ostringstream keys;
    keys << keysFile.rdbuf();
    loadDictionary(keys.str());
    return true;
}

bool CrnnNet::initModel(const unsigned char* param, const unsigned char* bin, const char* keys,
                        int inBlob, int outBlob) {
    (void)bin;  // an ONNX block holds structure and weights together
    const char* data = nullptr;
    size_t size = 0;
    const bool loaded = OnnxNet::blockData(param, &data, &size) && loadModelBytes(data, size);
    if (!loaded || keys == nullptr) {
        const int consumed = loaded ? int(size + 8) : 0;
        std::printf("Rec load param(%d), model(%d)\n", consumed, consumed);
        return false;
    }
    loadDictionary(keys);
    inputBlob = inBlob;
    outputBlob = outBlob;
    loadedFromMemory = true;
    return true;
}

OnnxNet* CrnnNet::netForWidth(int width) {
    const int thread = std::min(omp_get_thread_num(), kTeamSize - 1);
    NetCache& cache = netCaches[thread];
    for (auto it = cache.begin(); it != cache.end(); ++it) {
        if (it->first == width) {
            cache.splice(cache.begin(), cache, it);
            return cache.front().second.get();
        }
    }
    if (modelBytes.empty() || width > kMaxPatchableWidth) {
        return nullptr;
    }
    std::vector<char> patched = modelBytes;
    patched[widthOffset] = char(0x80 | (width & 0x7F));
    patched[widthOffset + 1] = char(width >> 7);
    auto net = std::make_unique<OnnxNet>();
    if (!net->loadFromBuffer(patched.data(), patched.size())) {
        return nullptr;
    }
    if (cache.size() >= kNetsPerThread) {
        cache.pop_back();
    }
    cache.emplace_front(width, std::move(net));
    return cache.front().second.get();
}

TextLine CrnnNet::scoreToTextLine(const std::vector<float>& outputData, int h, int w) const {
    TextLine line;
    int last = 0;
    for (int i = 0; i < h; ++i) {
        const float* row = outputData.data() + size_t(i) * size_t(w);
        const int best = int(std::max_element(row, row + w) - row);
        if (best > 0 && best <= int(dictionary.size()) && (i == 0 || best != last)) {
            line.textScores.push_back(row[best]);
            line.text += dictionary[size_t(best) - 1];
        }
        last = best;
    }
    return line;
}

TextLine CrnnNet::getTextLine(const cv::Mat& src, int h, int w) {
    if (src.empty()) {
        return TextLine();
    }
    const int squeezedCols = std::max(1, int(std::lround(float(src.cols) * kLineSqueeze)));
    const int width = lineWidth(squeezedCols, src.rows, h, w);
    cv::Mat resized;
    cv::resize(src, resized, cv::Size(width, h), 0, 0, cv::INTER_LINEAR);
    const int netWidth = bucketWidth(width, w);
    OnnxNet* net = netForWidth(netWidth);
    if (net == nullptr) {
        return TextLine();
    }
    const cv::Mat out = net->forward(OnnxNet::makeInput(resized, pixelMean, pixelScale, netWidth));
    if (out.empty() || out.dims < 2) {
        return TextLine();
    }
    const int steps = out.size[out.dims - 2];
    const int classes = out.size[out.dims - 1];
    const float* data = out.ptr<float>();
    return scoreToTextLine(std::vector<float>(data, data + size_t(steps) * classes), steps,
                           classes);
}

std::vector<TextLine> CrnnNet::getTextLines(std::vector<cv::Mat>& partImg, int h, int w) {
    std::vector<TextLine> lines(partImg.size());
    // Two threads, each a contiguous half (the first the larger when the count is odd).
#pragma omp parallel for num_threads(kTeamSize) schedule(static)
    for (int i = 0; i < int(partImg.size()); ++i) {
        const double start = getCurrentTime();
        TextLine line = getTextLine(partImg[i], h, w);
        line.time = getCurrentTime() - start;
        lines[i] = std::move(line);
    }
    return lines;
}
