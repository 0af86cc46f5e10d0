// The direction classifier: decides for every part image whether it stands
// upright (index 0) or upside down (index 1). One call at a time per object.
// Several parts are classified in parallel on OpenCV's thread pool, each forward
// then single-threaded (faster than one part at a time on all threads); each
// thread leases a network from a small shared pool. Results do not depend on
// the scheduling: every part writes only its own element.
#pragma once

#include "NetPool.h"
#include "OcrStruct.h"
#include "OnnxNet.h"

#include <memory>
#include <string>
#include <vector>

class AngleNet {
public:
    void setNumThread(int numOfThread);
    void setGpuIndex(int gpuIndex);
    bool initModel(const std::string& pathStr);
    bool initModel(const unsigned char* param, const unsigned char* bin, int inputBlob,
                   int outputBlob);
    std::vector<Angle> getAngles(std::vector<cv::Mat>& partImgs, const char* path,
                                 const char* imgName, bool doAngle, bool mostAngle);
    // The image must already be inputWidth x inputHeight.
    Angle getAngle(const cv::Mat& src);

    const float pixelMean[3] = {127.5f, 127.5f, 127.5f};
    const float pixelScale[3] = {1 / 127.5f, 1 / 127.5f, 1 / 127.5f};
    const int inputWidth = 192;
    const int inputHeight = 48;

private:
    static constexpr size_t kMaxNets = 4;  // a few MB each

    bool loadModelBytes(const char* data, size_t size);
    OnnxNet::BytesLoader bytesLoader();
    std::unique_ptr<OnnxNet> loadNet() const;

    int threadCount = 4;
    // The ONNX bytes: the caller's model block (valid for the classifier's life)
    // or ownedModel, read from a file.
    std::vector<char> ownedModel;
    const char* modelData = nullptr;
    size_t modelSize = 0;
    NetPool nets{kMaxNets, [this](int) { return loadNet(); }};
    bool loadedFromMemory = false;
    int inputBlob = 0;
    int outputBlob = 0;
};

Angle scoreToAngle(const std::vector<float>& outputData);
// The majority decides for all: index 1 when the indices add up to at least half the count.
void applyMajorityDirection(std::vector<Angle>& angles);
