// The text recogniser: reads the text of each part image with a sequence
// recognition network and a dictionary, by greedy CTC decoding.
// getTextLines reads the lines of an image in parallel on OpenCV's thread pool,
// one line per thread, each forward then single-threaded: this network scales
// poorly inside one forward, far better across lines. A single line keeps every
// thread for its one forward. Each worker takes a run of lines of mostly one
// network width and leases its network from a shared pool.
//
// Network widths: the compiled-in network has its input pinned to 48 x 320.
// Every line is first narrowed to 0.6 of its width (the network keeps Latin word
// spaces only then), then sized by lineWidth. A line wider than 320 columns keeps
// that width: it is padded on the right with 0 up to a width bucket, and a
// network of that width is made by patching the input width in a copy of the
// ONNX bytes. Those networks are loaded on first use and kept in a pool of at
// most kMaxNets networks (least recently used goes first), so memory stays bounded.
//
// Dictionary text: UTF-8, one entry per line, split at "\n" (a CR stays part
// of its entry); a final line end adds no entry. Exactly 7643 entries get an
// empty entry in front; any other count gets " " appended. Class 0 is the CTC
// blank, class k stands for entry k - 1.
#pragma once

#include "NetPool.h"
#include "OcrStruct.h"
#include "OnnxNet.h"

#include <memory>
#include <string>
#include <vector>

class CrnnNet {
public:
    void setNumThread(int numOfThread);
    void setGpuIndex(int gpuIndex);
    bool initModel(const std::string& pathStr, const std::string& keysPath);
    bool initModel(const unsigned char* param, const unsigned char* bin, const char* keys,
                   int inputBlob, int outputBlob);
    std::vector<TextLine> getTextLines(std::vector<cv::Mat>& partImg, int h, int w);
    TextLine getTextLine(const cv::Mat& src, int h, int w);
    TextLine scoreToTextLine(const std::vector<float>& outputData, int h, int w) const;
    // Appends the entries of a dictionary text (form above) to the dictionary.
    void loadDictionary(const std::string& text);
    const std::vector<std::string>& keys() const { return dictionary; }

    // Width of the line image for a part of cols x rows at line height h and padded width w.
    static int lineWidth(int cols, int rows, int h, int w);
    // The network input width a line of the given width runs at (>= w).
    static int bucketWidth(int lineWidth, int w);

    const float pixelMean[3] = {127.5f, 127.5f, 127.5f};
    const float pixelScale[3] = {1 / 127.5f, 1 / 127.5f, 1 / 127.5f};

private:
    // About 30 MB each at common widths: the bound keeps the run's peak memory low.
    static constexpr size_t kMaxNets = 5;

    bool loadModelBytes(const char* data, size_t size);
    std::unique_ptr<OnnxNet> loadNet(int width) const;
    // The width a part image is read at (before the network's padding).
    static int partWidth(const cv::Mat& src, int h, int w);

    int threadCount = 4;
    bool loadedFromMemory = false;
    int inputBlob = 0;
    int outputBlob = 0;
    std::vector<std::string> dictionary;
    // The ONNX bytes, copied and patched per width: the caller's model block (valid
    // for the recogniser's life) or ownedModel, read from a file.
    std::vector<char> ownedModel;
    const char* modelData = nullptr;
    size_t modelSize = 0;
    size_t widthOffset = 0;  // where the input width's 2-byte varint lies
    int modelWidth = 0;
    NetPool nets{kMaxNets, [this](int width) { return loadNet(width); }};
};
