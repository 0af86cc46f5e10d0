// The text recogniser: reads the text of each part image with a sequence
// recognition network and a dictionary, by greedy CTC decoding.
// getTextLines runs 2 lines at once on an OpenMP team; each team thread keeps
// its own networks (OpenCV's forward is not reentrant on one network).
//
// Network widths: the compiled-in network has its input pinned to 48 x 320.
// Every line is first narrowed to 0.6 of its width (the network keeps Latin word
// spaces only then), then sized by lineWidth. A line wider than 320 columns keeps
// that width: it is padded on the right with 0 up to a width bucket, and a
// network of that width is made by patching the input width in a copy of the
// ONNX bytes. Those networks are loaded on first use and kept in a small
// per-thread cache (least recently used goes first), so memory stays bounded.
//
// Dictionary text: UTF-8, one entry per line, split at "\n" (a CR stays part
// of its entry); a final line end adds no entry. Exactly 7643 entries get an
// empty entry in front; any other count gets " " appended. Class 0 is the CTC
// blank, class k stands for entry k - 1.
#pragma once

#include "OcrStruct.h"
#include "OnnxNet.h"

#include <array>
#include <list>
#include <memory>
#include <string>
#include <utility>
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
    static constexpr int kTeamSize = 2;
    static constexpr size_t kNetsPerThread = 4;
    using NetCache = std::list<std::pair<int, std::unique_ptr<OnnxNet>>>;

    bool loadModelBytes(const char* data, size_t size);
    OnnxNet* netForWidth(int width);

    int threadCount = 4;
    bool loadedFromMemory = false;
    int inputBlob = 0;
    int outputBlob = 0;
    std::vector<std::string> dictionary;
    std::vector<char> modelBytes;  // the ONNX bytes, patched per width
    size_t widthOffset = 0;        // where the input width's 2-byte varint lies
    int modelWidth = 0;
    std::array<NetCache, kTeamSize> netCaches;
};
