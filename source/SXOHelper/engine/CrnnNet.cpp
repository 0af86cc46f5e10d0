// Text recogniser on OpenCV dnn; see CrnnNet.h for widths and the dictionary.
#include "CrnnNet.h"

#include <malloc.h>
#include <opencv2/core/utility.hpp>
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
    // Coarser steps for longer lines: few networks, little padding relative to the line.
    const int step = lineWidth <= 1280 ? 160 : lineWidth <= 2560 ? 320 : 640;
    return (lineWidth + step - 1) / step * step;
}

bool CrnnNet::loadModelBytes(const char* data, size_t size) {
    nets.clear();
    modelData = data;
    modelSize = size;
    widthOffset = findWidthOffset(data, size);
    modelWidth = widthOffset ? readWidth(data, widthOffset) : 0;
    // The network as stored must load; it is kept as the first of the pool.
    if (modelWidth <= 0 || nets.acquire(modelWidth).net() == nullptr) {
        modelData = nullptr;
        modelSize = 0;
        return false;
    }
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
    ownedModel.assign(std::istreambuf_iterator<char>(model), std::istreambuf_iterator<char>());
    const bool loaded = !ownedModel.empty() && loadModelBytes(ownedModel.data(), ownedModel.size());
    const int result = loaded ? 0 : -1;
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

std::unique_ptr<OnnxNet> CrnnNet::loadNet(int width) const {
    if (modelData == nullptr || width > kMaxPatchableWidth) {
        return nullptr;
    }
    std::vector<char> patched(modelData, modelData + modelSize);
    patched[widthOffset] = char(0x80 | (width & 0x7F));
    patched[widthOffset + 1] = char(width >> 7);
    // Unfused, a network holds about a sixth less memory and runs as fast.
    auto net = std::make_unique<OnnxNet>(false);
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

TextLine CrnnNet::getTextLine(const cv::Mat& src, int h, int w) {
    if (src.empty()) {
        return TextLine();
    }
    const int width = partWidth(src, h, w);
    cv::Mat resized;
    cv::resize(src, resized, cv::Size(width, h), 0, 0, cv::INTER_LINEAR);
    const int netWidth = bucketWidth(width, w);
    const cv::Mat input = OnnxNet::makeInput(resized, pixelMean, pixelScale, netWidth);
    cv::Mat out;
    {
        const NetPool::Lease lease = nets.acquire(netWidth);
        if (lease.net() == nullptr) {
            return TextLine();
        }
        out = lease.net()->forward(input);
    }
    if (out.empty() || out.dims < 2) {
        return TextLine();
    }
    const int steps = out.size[out.dims - 2];
    const int classes = out.size[out.dims - 1];
    const float* data = out.ptr<float>();
    return scoreToTextLine(std::vector<float>(data, data + size_t(steps) * classes), steps,
                           classes);
}

namespace {

// Line indexes in runs of equal network width (widest first), cut into `count`
// runs of about equal cost (the width), so each worker mostly needs one network.
std::vector<std::vector<int>> workerRuns(const std::vector<int>& netWidths, int count) {
    std::vector<int> order(netWidths.size());
    long total = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        order[i] = int(i);
        total += netWidths[i];
    }
    std::stable_sort(order.begin(), order.end(),
                     [&netWidths](int a, int b) { return netWidths[a] > netWidths[b]; });
    std::vector<std::vector<int>> runs(static_cast<size_t>(count));
    long done = 0;
    for (const int i : order) {
        const size_t run = std::min(size_t(done * count / total), runs.size() - 1);
        runs[run].push_back(i);
        done += netWidths[i];
    }
    return runs;
}

}  // namespace

std::vector<TextLine> CrnnNet::getTextLines(std::vector<cv::Mat>& partImg, int h, int w) {
    std::vector<TextLine> lines(partImg.size());
    const auto readLine = [&](int i) {
        const double start = getCurrentTime();
        TextLine line = getTextLine(partImg[i], h, w);
        line.time = getCurrentTime() - start;
        lines[i] = std::move(line);
    };
    const int workers = std::min({cv::getNumThreads(), int(partImg.size()), int(kMaxNets)});
    if (workers <= 1) {
        for (size_t i = 0; i < partImg.size(); ++i) {
            readLine(int(i));  // on the caller's thread: each forward keeps OpenCV's whole pool
        }
        return lines;
    }
    std::vector<int> netWidths(partImg.size());
    for (size_t i = 0; i < partImg.size(); ++i) {
        netWidths[i] = partImg[i].empty() ? w : bucketWidth(partWidth(partImg[i], h, w), w);
    }
    // Each line writes only its own element. Inside this loop OpenCV runs each
    // forward on the calling thread.
    const std::vector<std::vector<int>> runs = workerRuns(netWidths, workers);
    cv::parallel_for_(
        cv::Range(0, workers),
        [&](const cv::Range& range) {
            for (int k = range.start; k < range.end; ++k) {
                for (const int i : runs[size_t(k)]) {
                    readLine(i);
                }
            }
        },
        double(workers));
    malloc_trim(0);  // each worker's heap keeps what its lines freed
    return lines;
}
