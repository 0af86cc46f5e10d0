// The text recogniser: reads the text of each part image with a sequence
// recognition network and a dictionary, by greedy CTC decoding.
// getTextLines reads the lines of an image in parallel on OpenCV's thread pool,
// one line per thread, each forward then single-threaded: this network scales
// poorly inside one forward, far better across lines. A single line keeps every
// thread for its one forward. The workers take their lines from a LineQueue,
// which keeps each to one network width while it can, and hold a network leased
// from a shared pool while their width stays: a page's lines then reuse the
// pooled networks of the page before instead of loading new ones.
// The network comes in two forms of equal results: the whole one for a forward
// with every thread, and, when given, a one-thread form (its 5x5 depthwise
// convolutions split into 3x3 ones, which OpenCV runs far faster on one thread)
// for the lines read in parallel. Both share the pool's bound.
//
// Network widths: the compiled-in network has its input pinned to 48 x 320.
// Every line is first narrowed to 0.6 of its width (the network keeps Latin word
// spaces only then), then sized by lineWidth. A line wider than 320 columns keeps
// that width: it is padded on the right with 0, by at least 32 columns (the
// network reads a line better with blank space after it), up to a width bucket
// (384, then steps of 160, 320 and 640), and a network of that width is made by
// patching the input width in a copy of the ONNX bytes. Those networks are
// loaded on first use and kept in a pool of at most kMaxNets networks (least
// recently used goes first), so memory stays bounded.
//
// Dictionary text: UTF-8, one entry per line, split at "\n" (a CR stays part
// of its entry); a final line end adds no entry. Exactly 7643 entries get an
// empty entry in front; any other count gets " " appended. Class 0 is the CTC
// blank, class k stands for entry k - 1.
#pragma once

#include "LineQueue.h"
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
    // About 40 MB each at common widths: the bound keeps the run's peak memory low.
    static constexpr size_t kMaxNets = 5;

    // ONNX bytes with their input width's place: copied and patched per width.
    struct ModelBytes {
        const char* data = nullptr;
        size_t size = 0;
        size_t widthOffset = 0;  // where the input width's 2-byte varint lies
    };

    bool loadModelBytes(const char* data, size_t size);
    // The second block of roncInit: the network for forwards on one thread. It
    // must have the same stored width; false when it is not a usable block.
    bool setOneThreadModel(const unsigned char* block);
    // The pool's key for a network of `width` in the given form (negative: one-thread form).
    int poolKey(int width, bool oneThread) const;
    std::unique_ptr<OnnxNet> loadNet(int key) const;
    // A part image as the input tensor of a network of netWidth (empty for an empty image).
    cv::Mat lineTensor(const cv::Mat& src, int h, int w, int netWidth) const;
    // Runs one line through a network; an empty line when either is missing or inference fails.
    TextLine readLine(const cv::Mat& tensor, OnnxNet* net) const;
    // One worker: reads lines from the queue into `lines` until it is empty.
    void readQueuedLines(LineQueue& queue, const std::vector<cv::Mat>& partImg,
                         const std::vector<int>& netWidths, int h, int w, bool oneThread,
                         std::vector<TextLine>& lines);
    // The width a part image is read at (before the network's padding).
    static int partWidth(const cv::Mat& src, int h, int w);

    int threadCount = 4;
    bool loadedFromMemory = false;
    int inputBlob = 0;
    int outputBlob = 0;
    std::vector<std::string> dictionary;
    // The caller's model blocks (valid for the recogniser's life) or ownedModel,
    // read from a file; without a one-thread form the whole network serves both.
    std::vector<char> ownedModel;
    ModelBytes wholeModel;
    ModelBytes oneThreadModel;
    int modelWidth = 0;
    NetPool nets{kMaxNets, [this](int key) { return loadNet(key); }};
};
