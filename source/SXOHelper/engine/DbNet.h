// The text detector: runs the detection network on the padded page image and
// turns its probability map into text boxes (four integer corners and a score).
// One call at a time per object (the engine serialises its calls); box scoring
// runs on an OpenMP team whose result does not depend on scheduling.
//
// Memory: OpenCV keeps a network's buffers, about 200 bytes per input pixel. A
// large input therefore runs in tiles of equal size that overlap by kTileOverlap
// pixels; each pixel of the map is taken from a tile where it lies at least half
// the overlap away from a cut, so text near a cut is seen with context around it.
// After a tiled input the network is dropped, so its buffers are not held through
// the page's recognition; the next image reloads it.
//
// The network runs with layer fusion (faster), but OpenCV 4.6 then computes wrong
// maps once the input size changes: a fresh network is loaded from the kept ONNX
// bytes for every new size (the tiles of one page share theirs).
#pragma once

#include "OcrStruct.h"
#include "OnnxNet.h"

#include <string>
#include <vector>

class DbNet {
public:
    void setNumThread(int numOfThread);
    void setGpuIndex(int gpuIndex);
    // Loads basePath + ".onnx".
    bool initModel(const std::string& pathStr);
    // Loads a model block (OnnxNet.h); the weights pointer may be the same block or null.
    bool initModel(const unsigned char* param, const unsigned char* bin, int inputBlob,
                   int outputBlob);
    std::vector<TextBox> getTextBoxes(const cv::Mat& src, const ScaleParam& s, float boxScoreMin,
                                      float pixelThreshold, float expandRatio);

    const float pixelMean[3] = {123.675f, 116.28f, 103.53f};
    const float pixelScale[3] = {1 / 58.395f, 1 / 57.12f, 1 / 57.375f};

private:
    // Larger inputs run in tiles of at most kTileSide x kTileSide (multiples of 32).
    static constexpr int kTileSide = 512;
    static constexpr int kTileOverlap = 64;

    bool loadModelBytes(const char* data, size_t size);
    OnnxNet::BytesLoader bytesLoader();
    OnnxNet* netForSize(int width, int height);
    // The probability map (rows x cols floats) of the resized image; empty on failure.
    cv::Mat probabilityMap(const cv::Mat& resized);
    static bool runsTiled(const cv::Size& input);
    cv::Mat runNet(const cv::Mat& image);

    int threadCount = 4;
    std::vector<char> modelBytes;
    OnnxNet net;
    cv::Size netSize;  // the input size the loaded network has run at; empty when it has not
    bool loadedFromMemory = false;
    int inputBlob = 0;
    int outputBlob = 0;
};

// One tile of a detector input along one axis: it starts at `start`, and the map
// keeps the tile's results for [keepBegin, keepEnd) (input coordinates).
struct TileSpan {
    int start;
    int keepBegin;
    int keepEnd;
};
// Tiles of `side` overlapping by `overlap` that cover [0, length) and whose kept
// parts join without gap; one whole span when length <= side.
std::vector<TileSpan> detectorTileSpans(int length, int side, int overlap);

std::vector<TextBox> findRsBoxes(const cv::Mat& predMat, const cv::Mat& dilateMat,
                                 const ScaleParam& s, float boxScoreMin, float expandRatio);
