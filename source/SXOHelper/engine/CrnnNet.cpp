// Text recogniser on OpenCV dnn; see CrnnNet.h for widths and the dictionary.
#include "CrnnNet.h"

#include <malloc.h>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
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

// The squeeze and the padded width buckets (bucketWidth) stay for what they gave
// on our accuracy sets: single-line words 635/672, exact lines 97/112, Chinese
// characters 235/236, page words 662/800, page characters 1,669/1,760 (before:
// 622/672, 97/112, 235/236, 648/800, 1,669/1,760). The network reads better with
// blank space after a line; finer buckets, with less padding, read worse: steps
// of 64 cost 13 page words, steps of 32 cost 44.
constexpr int kTrailingColumns = 32;
constexpr int kFirstStep = 64;

size_t findWidthOffset(const char* begin, size_t size) {
    const char* end = begin + size;
    const char* pattern = reinterpret_cast<const char*>(kInputShape);
    const char* hit = std::search(begin, end, pattern, pattern + sizeof(kInputShape));
    if (hit == end || end - hit < long(sizeof(kInputShape)) + 2) {
        return 0;
    }
    return size_t(hit - begin) + sizeof(kInputShape);
}

int readWidth(const char* bytes, size_t offset) {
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
    // The network reads a line better with blank columns after it.
    const int padded = lineWidth + kTrailingColumns;
    if (padded <= w + kFirstStep) {
        return w + kFirstStep;  // short lines are common: little padding for them
    }
    // Coarser steps for longer lines: few networks, little padding relative to the line.
    const int step = padded <= 1280 ? 160 : padded <= 2560 ? 320 : 640;
    return (padded + step - 1) / step * step;
}

bool CrnnNet::loadModelBytes(const char* data, size_t size) {
    nets.clear();
    wholeModel = {data, size, findWidthOffset(data, size)};
    oneThreadModel = ModelBytes();
    modelWidth = wholeModel.widthOffset ? readWidth(data, wholeModel.widthOffset) : 0;
    // The network as stored must load; it is kept as the first of the pool.
    if (modelWidth <= 0 || nets.acquire(modelWidth).net() == nullptr) {
        wholeModel = ModelBytes();
        return false;
    }
    return true;
}

bool CrnnNet::setOneThreadModel(const unsigned char* block) {
    const char* data = nullptr;
    size_t size = 0;
    if (!OnnxNet::blockData(block, &data, &size)) {
        return false;
    }
    const size_t offset = findWidthOffset(data, size);
    if (offset == 0 || readWidth(data, offset) != modelWidth) {
        return false;
    }
    oneThreadModel = {data, size, offset};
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
    const auto load = [this](const char* data, size_t size) { return loadModelBytes(data, size); };
    if (!OnnxNet::loadFile("Rec", pathStr, ownedModel, load)) {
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
    // An ONNX block holds structure and weights together: a second block is the
    // one-thread form of the network, checked when it is loaded.
    const auto load = [this, param, bin](const char* data, size_t size) {
        return loadModelBytes(data, size) &&
               (bin == nullptr || bin == param || setOneThreadModel(bin));
    };
    if (!OnnxNet::loadBlock("Rec", param, load)) {
        return false;
    }
    if (keys == nullptr) {
        const char* data = nullptr;
        size_t size = 0;
        OnnxNet::blockData(param, &data, &size);
        std::printf("Rec load param(%d), model(%d)\n", int(size + 8), int(size + 8));
        return false;
    }
    loadDictionary(keys);
    inputBlob = inBlob;
    outputBlob = outBlob;
    loadedFromMemory = true;
    return true;
}

int CrnnNet::poolKey(int width, bool oneThread) const {
    return oneThread && oneThreadModel.data != nullptr ? -width : width;
}

std::unique_ptr<OnnxNet> CrnnNet::loadNet(int key) const {
    const ModelBytes& model = key < 0 ? oneThreadModel : wholeModel;
    const int width = std::abs(key);
    if (model.data == nullptr || width > kMaxPatchableWidth) {
        return nullptr;
    }
    std::vector<char> patched(model.data, model.data + model.size);
    patched[model.widthOffset] = char(0x80 | (width & 0x7F));
    patched[model.widthOffset + 1] = char(width >> 7);
    // Each network runs at its one width, so fusion's trouble with a new input size
    // never arises; fused, the hard-swish steps run inside the convolutions.
    auto net = std::make_unique<OnnxNet>(true);
    if (!net->loadFromBuffer(patched.data(), patched.size())) {
        return nullptr;
    }
    return net;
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

int CrnnNet::partWidth(const cv::Mat& src, int h, int w) {
    const int squeezedCols = std::max(1, int(std::lround(float(src.cols) * kLineSqueeze)));
    return lineWidth(squeezedCols, src.rows, h, w);
}

cv::Mat CrnnNet::lineTensor(const cv::Mat& src, int h, int w, int netWidth) const {
    if (src.empty()) {
        return cv::Mat();
    }
    cv::Mat resized;
    cv::resize(src, resized, cv::Size(partWidth(src, h, w), h), 0, 0, cv::INTER_LINEAR);
    return OnnxNet::makeInput(resized, pixelMean, pixelScale, netWidth);
}

TextLine CrnnNet::readLine(const cv::Mat& tensor, OnnxNet* net) const {
    if (tensor.empty() || net == nullptr) {
        return TextLine();
    }
    const cv::Mat out = net->forward(tensor);
    if (out.empty() || out.dims < 2) {
        return TextLine();
    }
    const int steps = out.size[out.dims - 2];
    const int classes = out.size[out.dims - 1];
    const float* data = out.ptr<float>();
    return scoreToTextLine(std::vector<float>(data, data + size_t(steps) * classes), steps,
                           classes);
}

TextLine CrnnNet::getTextLine(const cv::Mat& src, int h, int w) {
    if (src.empty()) {
        return TextLine();
    }
    const int netWidth = bucketWidth(partWidth(src, h, w), w);
    const NetPool::Lease lease = nets.acquire(poolKey(netWidth, false));
    return readLine(lineTensor(src, h, w, netWidth), lease.net());
}

void CrnnNet::readQueuedLines(LineQueue& queue, const std::vector<cv::Mat>& partImg,
                              const std::vector<int>& netWidths, int h, int w, bool oneThread,
                              std::vector<TextLine>& lines) {
    std::optional<NetPool::Lease> lease;
    int leasedWidth = 0;
    for (int i = queue.next(leasedWidth); i >= 0; i = queue.next(leasedWidth)) {
        const double start = getCurrentTime();
        const cv::Mat tensor = lineTensor(partImg[size_t(i)], h, w, netWidths[size_t(i)]);
        if (!tensor.empty() && netWidths[size_t(i)] != leasedWidth) {
            lease.reset();  // give the held network back before waiting for another
            lease.emplace(nets.acquire(poolKey(netWidths[size_t(i)], oneThread)));
            leasedWidth = netWidths[size_t(i)];
        }
        TextLine line = readLine(tensor, lease ? lease->net() : nullptr);
        line.time = getCurrentTime() - start;
        lines[size_t(i)] = std::move(line);
    }
}

std::vector<TextLine> CrnnNet::getTextLines(std::vector<cv::Mat>& partImg, int h, int w) {
    std::vector<TextLine> lines(partImg.size());
    std::vector<int> netWidths(partImg.size());
    for (size_t i = 0; i < partImg.size(); ++i) {
        netWidths[i] = partImg[i].empty() ? w : bucketWidth(partWidth(partImg[i], h, w), w);
    }
    LineQueue queue(netWidths);
    const int workers = std::min({cv::getNumThreads(), int(partImg.size()), int(kMaxNets)});
    if (workers <= 1) {
        // On the caller's thread: each forward keeps OpenCV's whole pool.
        readQueuedLines(queue, partImg, netWidths, h, w, false, lines);
        return lines;
    }
    // Each line writes only its own element. Inside this loop OpenCV runs each
    // forward on the calling thread.
    cv::parallel_for_(
        cv::Range(0, workers),
        [&](const cv::Range& range) {
            for (int k = range.start; k < range.end; ++k) {
                readQueuedLines(queue, partImg, netWidths, h, w, true, lines);
            }
        },
        double(workers));
    malloc_trim(0);  // each worker's heap keeps what its lines freed
    return lines;
}
