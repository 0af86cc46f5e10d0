// The text detector: runs the detection network on the padded page image and
// turns its probability map into text boxes (four integer corners and a score).
// One call at a time per object (the engine serialises its calls); box scoring
// runs on an OpenMP team whose result does not depend on scheduling.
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
    int threadCount = 4;
    OnnxNet net{false};  // the input size changes with every image
    bool loadedFromMemory = false;
    int inputBlob = 0;
    int outputBlob = 0;
};

std::vector<TextBox> findRsBoxes(const cv::Mat& predMat, const cv::Mat& dilateMat,
                                 const ScaleParam& s, float boxScoreMin, float expandRatio);
