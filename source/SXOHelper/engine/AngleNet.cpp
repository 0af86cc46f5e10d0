// Direction classifier on OpenCV dnn; see AngleNet.h.
#include "AngleNet.h"

#include "BoxGeometry.h"

#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <numeric>

void AngleNet::setNumThread(int numOfThread) {
    threadCount = numOfThread;
}

void AngleNet::setGpuIndex(int gpuIndex) {
    (void)gpuIndex;  // the classifier always runs on the CPU
}

bool AngleNet::initModel(const std::string& pathStr) {
    const int result = net.loadFromFile(pathStr + ".onnx");
    if (result != 0) {
        std::printf("Cls load param(%d), model(%d)\n", result, result);
        return false;
    }
    return true;
}

bool AngleNet::initModel(const unsigned char* param, const unsigned char* bin, int inBlob,
                         int outBlob) {
    (void)bin;  // an ONNX block holds structure and weights together
    const int consumed = static_cast<int>(net.loadFromBlock(param));
    if (consumed == 0) {
        std::printf("Cls load param(%d), model(%d)\n", consumed, consumed);
        return false;
    }
    inputBlob = inBlob;
    outputBlob = outBlob;
    loadedFromMemory = true;
    return true;
}

Angle scoreToAngle(const std::vector<float>& outputData) {
    Angle angle;
    angle.index = 0;
    angle.score = 0.f;
    for (size_t i = 0; i < outputData.size(); ++i) {
        if (outputData[i] > angle.score) {
            angle.index = int(i);
            angle.score = outputData[i];
        }
    }
    angle.time = 0.0;
    return angle;
}

void applyMajorityDirection(std::vector<Angle>& angles) {
    if (angles.empty()) {
        return;
    }
    const std::vector<int> indexes = getAngleIndexes(angles);
    const double sum = std::accumulate(indexes.begin(), indexes.end(), 0.0);
    const float half = float(angles.size()) * 0.5f;
    const int common = half <= sum ? 1 : 0;
    for (Angle& angle : angles) {
        angle.index = common;
    }
}

Angle AngleNet::getAngle(const cv::Mat& src) {
    const cv::Mat out = net.forward(OnnxNet::makeInput(src, pixelMean, pixelScale));
    if (out.empty()) {
        Angle none;
        none.index = 0;
        return none;
    }
    const int width = out.dims >= 2 ? out.size[out.dims - 1] : int(out.total());
    const float* row = out.ptr<float>();
    return scoreToAngle(std::vector<float>(row, row + width));
}

std::vector<Angle> AngleNet::getAngles(std::vector<cv::Mat>& partImgs, const char* path,
                                       const char* imgName, bool doAngle, bool mostAngle) {
    (void)path;
    (void)imgName;
    std::vector<Angle> angles(partImgs.size());
    if (!doAngle) {
        return angles;  // every element {-1, 0, 0}
    }
    for (size_t i = 0; i < partImgs.size(); ++i) {
        const double start = getCurrentTime();
        cv::Mat resized;
        cv::resize(partImgs[i], resized, cv::Size(inputWidth, inputHeight), 0, 0, cv::INTER_LINEAR);
        angles[i] = getAngle(resized);
        angles[i].time = getCurrentTime() - start;
    }
    if (mostAngle) {
        applyMajorityDirection(angles);
    }
    return angles;
}
