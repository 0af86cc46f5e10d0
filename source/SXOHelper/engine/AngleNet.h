// The direction classifier: decides for every part image whether it stands
// upright (index 0) or upside down (index 1). Works on the calling thread, one
// part after another; one call at a time per object.
#pragma once

#include "OcrStruct.h"
#include "OnnxNet.h"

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
    int threadCount = 4;
    OnnxNet net;
    bool loadedFromMemory = false;
    int inputBlob = 0;
    int outputBlob = 0;
};

Angle scoreToAngle(const std::vector<float>& outputData);
// The majority decides for all: index 1 when the indices add up to at least half the count.
void applyMajorityDirection(std::vector<Angle>& angles);
