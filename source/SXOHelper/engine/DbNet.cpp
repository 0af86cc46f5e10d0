// Text detector on OpenCV dnn; see DbNet.h.
#include "DbNet.h"

#include "BoxGeometry.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdio>

namespace {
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

bool DbNet::initModel(const std::string& pathStr) {
    const int result = net.loadFromFile(pathStr + ".onnx");
    if (result != 0) {
        std::printf("Det load param(%d), model(%d)\n", result, result);
        return false;
    }
    return true;
}

bool DbNet::initModel(const unsigned char* param, const unsigned char* bin, int inBlob,
                      int outBlob) {
    (void)bin;  // an ONNX block holds structure and weights together
    const int consumed = static_cast<int>(net.loadFromBlock(param));
    if (consumed == 0) {
        std::printf("Det load param(%d), model(%d)\n", consumed, consumed);
        return false;
    }
    inputBlob = inBlob;
    outputBlob = outBlob;
    loadedFromMemory = true;
    return true;
}

std::vector<TextBox> DbNet::getTextBoxes(const cv::Mat& src, const ScaleParam& s, float boxScoreMin,
                                         float pixelThreshold, float expandRatio) {
    cv::Mat resized;
    cv::resize(src, resized, cv::Size(s.dw, s.dh), 0, 0, cv::INTER_LINEAR);
    const cv::Mat out = net.forward(OnnxNet::makeInput(resized, pixelMean, pixelScale));
    if (out.empty() || out.total() < size_t(s.dw) * size_t(s.dh)) {
        return {};
    }
    const cv::Mat predMat(s.dh, s.dw, CV_32FC1, const_cast<float*>(out.ptr<float>()));
    cv::Mat binary;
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
    std::vector<char> kept(count, 0);
    // Each contour writes only its own slot, so the order never depends on scheduling.
#pragma omp parallel for schedule(guided, 1)
    for (int i = 0; i < int(count); ++i) {
        kept[i] = contourToBox(contours[i], predMat, s, boxScoreMin, expandRatio, &found[i]);
    }
    std::vector<TextBox> boxes;
    for (size_t i = count; i-- > 0;) {
        if (kept[i]) {
            boxes.push_back(std::move(found[i]));
        }
    }
    return boxes;
}
