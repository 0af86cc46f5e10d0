// Text detector on OpenCV dnn; see DbNet.h.
#include "DbNet.h"

#include "BoxGeometry.h"

#include <malloc.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdio>

namespace {
// Turns a page image into scored text boxes: it is resized, run whole or in tiles into a
// probability map, thresholded, and its contours are filtered, grown and mapped back to the source
// image. getTextBoxes drives this through probabilityMap, runNet and findRsBoxes. The network and
// the size it last ran at are state shared by these steps; netForSize keeps the two in step and
// reloads from modelBytes, so a model must be loaded before the first image.
constexpr size_t kMaxContours = 1000;  // more contours are ignored

// One contour to a box in the image handed to getTextBoxes; false when dropped.
bool contourToBox(const std::vector<cv::Point>& contour, const cv::Mat& predMat,
                  const ScaleParam& s, float boxScoreMin, float expandRatio, TextBox* box) {
    if (contour.size() < 3) {
        return false;
    }
    float longSide = 0.f;
    const std::vector<cv::Point2f> corners = getMinBoxes(cv::minAreaRect(contour), longSide);
    if (longSide < 3) {
        return false;
    }
    // The score is taken over the box before it is grown, so expandRatio has no influence on which
    // boxes pass boxScoreMin.
    const float score = boxScoreFast(corners, predMat);
    if (score < boxScoreMin) {
        return false;
    }
    const cv::RotatedRect grown = unClip(corners, expandRatio);
    if (double(grown.size.width) < 1.001 && double(grown.size.height) < 1.001) {
        return false;
    }
    float longSide2 = 0.f;
    const std::vector<cv::Point2f> corners2 = getMinBoxes(grown, longSide2);
    if (longSide2 < 5) {
        return false;
    }
    box->corners.clear();
    for (const cv::Point2f& p : corners2) {
        // Dividing by rw and rh undoes the resize, and the clamp keeps each corner a valid pixel
        // index: with rw 0.5 and sw 800, x 410 becomes 820 and is held at 799.
        const int x = std::clamp(static_cast<int>(p.x / s.rw), 0, s.sw - 1);
        const int y = std::clamp(static_cast<int>(p.y / s.rh), 0, s.sh - 1);
        box->corners.emplace_back(x, y);
    }
    box->score = score;
    return true;
}
}  // namespace

void DbNet::setNumThread(int numOfThread) {
    threadCount = numOfThread;
    // OpenCV's thread count is process-wide; the engine gives all networks the same.
    cv::setNumThreads(numOfThread);
}

void DbNet::setGpuIndex(int gpuIndex) {
    if (gpuIndex >= 0) {
        std::printf("Det: no GPU back end, running on the CPU\n");
    }
}

bool DbNet::loadModelBytes(const char* data, size_t size) {
    modelBytes.assign(data, data + size);
    // An empty size marks a network that has not run yet, so netForSize accepts it for whatever
    // size comes first without a second load.
    netSize = cv::Size();
    if (!net.loadFromBuffer(modelBytes.data(), modelBytes.size())) {
        modelBytes.clear();
        return false;
    }
    return true;
}

OnnxNet* DbNet::netForSize(int width, int height) {
    const cv::Size size(width, height);
    // Reloads when no network is held or when the held one has run at another size. netSize is
    // emptied before the load, so a failed load leaves no stale size behind.
    if (net.empty() || (!netSize.empty() && netSize != size)) {
        netSize = cv::Size();
        net.clear();  // free the old buffers before the new network is made
        if (modelBytes.empty() || !net.loadFromBuffer(modelBytes.data(), modelBytes.size())) {
            return nullptr;
        }
    }
    netSize = size;
    return &net;
}

bool DbNet::initModel(const std::string& pathStr) {
    std::vector<char> bytes;  // loadModelBytes keeps its own copy
    return OnnxNet::loadFile("Det", pathStr, bytes, bytesLoader());
}

bool DbNet::initModel(const unsigned char* param, const unsigned char* bin, int inBlob,
                      int outBlob) {
    (void)bin;  // an ONNX block holds structure and weights together
    if (!OnnxNet::loadBlock("Det", param, bytesLoader())) {
        return false;
    }
    inputBlob = inBlob;
    outputBlob = outBlob;
    loadedFromMemory = true;
    return true;
}

OnnxNet::BytesLoader DbNet::bytesLoader() {
    return [this](const char* data, size_t size) { return loadModelBytes(data, size); };
}

std::vector<TileSpan> detectorTileSpans(int length, int side, int overlap) {
    if (length <= side) {
        return {{0, 0, length}};
    }
    std::vector<TileSpan> spans;
    // With length 1000, side 512 and overlap 64 the starts are 0, 448 and 488, and the kept parts
    // are [0, 480), [480, 928) and [928, 1000). The last start is pulled back from 896 so that its
    // tile still has the full side and can use the same network.
    for (int done = 0, start = 0; done < length; start += side - overlap) {
        start = std::min(start, length - side);
        const int end = start + side >= length ? length : start + side - overlap / 2;
        spans.push_back({start, done, end});
        done = end;
    }
    return spans;
}

cv::Mat DbNet::runNet(const cv::Mat& image) {
    OnnxNet* detector = netForSize(image.cols, image.rows);
    if (detector == nullptr) {
        return cv::Mat();
    }
    const cv::Mat out = detector->forward(OnnxNet::makeInput(image, pixelMean, pixelScale));
    // An output with fewer values than the image has pixels counts as a failure, because the
    // header built below would read past its end.
    if (out.empty() || out.total() < size_t(image.cols) * size_t(image.rows)) {
        return cv::Mat();
    }
    // The header only borrows the memory of out, which goes away on return; clone gives the caller
    // a map with its own storage.
    return cv::Mat(image.rows, image.cols, CV_32FC1, const_cast<float*>(out.ptr<float>())).clone();
}

bool DbNet::runsTiled(const cv::Size& input) {
    // The test is on area, not on sides: 1024 x 256 equals the limit and runs whole, while 1024 x
    // 288 is cut into tiles along its width only.
    return long(input.width) * long(input.height) > long(kTileSide) * kTileSide;
}

cv::Mat DbNet::probabilityMap(const cv::Mat& resized) {
    if (!runsTiled(resized.size())) {
        return runNet(resized);
    }
    const std::vector<TileSpan> rows = detectorTileSpans(resized.rows, kTileSide, kTileOverlap);
    const std::vector<TileSpan> cols = detectorTileSpans(resized.cols, kTileSide, kTileOverlap);
    const int tileRows = std::min(resized.rows, kTileSide);
    const int tileCols = std::min(resized.cols, kTileSide);
    cv::Mat map(resized.rows, resized.cols, CV_32FC1);
    for (const TileSpan& r : rows) {
        for (const TileSpan& c : cols) {
            const cv::Rect tile(c.start, r.start, tileCols, tileRows);
            const cv::Mat out = runNet(resized(tile));
            if (out.empty()) {
                return cv::Mat();
            }
            const cv::Rect keep(c.keepBegin, r.keepBegin, c.keepEnd - c.keepBegin,
                                r.keepEnd - r.keepBegin);
            // Subtracting the tile's corner turns map coordinates into tile coordinates: a tile
            // starting at 448 that keeps [480, 928) is read at [32, 480).
            out(keep - tile.tl()).copyTo(map(keep));
        }
    }
    return map;
}

std::vector<TextBox> DbNet::getTextBoxes(const cv::Mat& src, const ScaleParam& s, float boxScoreMin,
                                         float pixelThreshold, float expandRatio) {
    cv::Mat resized;
    cv::resize(src, resized, cv::Size(s.dw, s.dh), 0, 0, cv::INTER_LINEAR);
    const cv::Mat predMat = probabilityMap(resized);
    // predMat owns its data, so the network can be dropped before the map is used. modelBytes
    // stays, which lets netForSize load again for the next image.
    if (runsTiled(resized.size())) {
        net.clear();
        netSize = cv::Size();
        malloc_trim(0);  // the heap keeps freed buffers; the recognition threads cannot reuse them
    }
    if (predMat.empty()) {
        return {};
    }
    cv::Mat binary;
    // Only values strictly above pixelThreshold become 255. The conversion that follows is needed
    // because findContours takes no float image in this mode.
    cv::threshold(predMat, binary, pixelThreshold, 255, cv::THRESH_BINARY);
    binary.convertTo(binary, CV_8UC1);
    return findRsBoxes(predMat, binary, s, boxScoreMin, expandRatio);
}

std::vector<TextBox> findRsBoxes(const cv::Mat& predMat, const cv::Mat& dilateMat,
                                 const ScaleParam& s, float boxScoreMin, float expandRatio) {
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(dilateMat, contours, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE);
    const size_t count = std::min(contours.size(), kMaxContours);
    std::vector<TextBox> found(count);
    // Chars rather than bools: vector<bool> packs its flags into shared bytes, and parallel writes
    // to neighbouring slots would then race.
    std::vector<char> kept(count, 0);
    // Each contour writes only its own slot, so the order never depends on scheduling.
#pragma omp parallel for schedule(guided, 1)
    for (int i = 0; i < int(count); ++i) {
        kept[i] = contourToBox(contours[i], predMat, s, boxScoreMin, expandRatio, &found[i]);
    }
    std::vector<TextBox> boxes;
    // Boxes leave in the reverse of contour order. Testing i before the decrement lets the
    // unsigned index stop at 0 without wrapping, and a count of 0 skips the loop.
    for (size_t i = count; i-- > 0;) {
        if (kept[i]) {
            boxes.push_back(std::move(found[i]));
        }
    }
    return boxes;
}
