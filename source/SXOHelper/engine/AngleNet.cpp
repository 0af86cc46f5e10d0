// Direction classifier on OpenCV dnn; see AngleNet.h.
#include "AngleNet.h"

#include "BoxGeometry.h"

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdio>
#include <numeric>

void AngleNet::setNumThread(int numOfThread) {
    threadCount = numOfThread;
}

void AngleNet::setGpuIndex(int gpuIndex) {
    (void)gpuIndex;  // the classifier always runs on the CPU
}

// Each call parses the shared model bytes into a network of its own, so those bytes must stay
// valid after loading. Null without a model or when parsing fails.
std::unique_ptr<OnnxNet> AngleNet::loadNet() const {
    auto net = std::make_unique<OnnxNet>();
    if (modelData == nullptr || !net->loadFromBuffer(modelData, modelSize)) {
        return nullptr;
    }
    return net;
}

// The pool is emptied first so that no network of an earlier model is leased under the new bytes.
// Only the pointer is stored; no copy is made.
bool AngleNet::loadModelBytes(const char* data, size_t size) {
    nets.clear();
    modelData = data;
    modelSize = size;
    // The network must load; it is kept as the first of the pool.
    if (nets.acquire(0).net() == nullptr) {
        // With the pointer reset, loadNet returns null from here on and getAngle falls back to
        // index 0.
        modelData = nullptr;
        modelSize = 0;
        return false;
    }
    return true;
}

bool AngleNet::initModel(const std::string& pathStr) {
    return OnnxNet::loadFile("Cls", pathStr, ownedModel, bytesLoader());
}

bool AngleNet::initModel(const unsigned char* param, const unsigned char* bin, int inBlob,
                         int outBlob) {
    (void)bin;  // an ONNX block holds structure and weights together
    if (!OnnxNet::loadBlock("Cls", param, bytesLoader())) {
        return false;
    }
    inputBlob = inBlob;
    outputBlob = outBlob;
    loadedFromMemory = true;
    return true;
}

// The loader holds this, as the pool's own callback does, so the classifier must stay at its
// address.
OnnxNet::BytesLoader AngleNet::bytesLoader() {
    return [this](const char* data, size_t size) { return loadModelBytes(data, size); };
}

// Picks the highest positive score: {0.2, 0.8} gives index 1, score 0.8. The strict comparison
// keeps the first of equals; a row that is empty or has no positive value gives index 0, score 0.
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
    // Half is enough for index 1: two of four parts give 2 >= 2 and set all to 1, one of three
    // gives 1 < 1.5 and sets all to 0. Scores stay as classified.
    const float half = float(angles.size()) * 0.5f;
    const int common = half <= sum ? 1 : 0;
    for (Angle& angle : angles) {
        angle.index = common;
    }
}

Angle AngleNet::getAngle(const cv::Mat& src) {
    const cv::Mat input = OnnxNet::makeInput(src, pixelMean, pixelScale);
    cv::Mat out;
    {
        // The lease ends with this block, so the network is back in the pool before the scores are
        // read.
        const NetPool::Lease lease = nets.acquire(0);
        if (lease.net() != nullptr) {
            out = lease.net()->forward(input);
        }
    }
    if (out.empty()) {
        Angle none;
        none.index = 0;
        return none;
    }
    // The last dimension is the number of classes, and only the first row is read: a 1 x 2 output
    // gives two scores.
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
    const auto classify = [&](int i) {
        const double start = getCurrentTime();
        cv::Mat resized;
        cv::resize(partImgs[i], resized, cv::Size(inputWidth, inputHeight), 0, 0, cv::INTER_LINEAR);
        angles[i] = getAngle(resized);
        angles[i].time = getCurrentTime() - start;
    };
    if (partImgs.size() == 1) {
        classify(0);  // on the caller's thread: the forward keeps OpenCV's whole pool
    } else {
        // Inside this loop OpenCV runs each forward on the calling thread.
        cv::parallel_for_(
            cv::Range(0, int(partImgs.size())),
            [&](const cv::Range& range) {
                for (int i = range.start; i < range.end; ++i) {
                    classify(i);
                }
            },
            double(std::min(partImgs.size(), kMaxNets)));
    }
    // Only after the loop has ended, since the vote needs every part's index.
    if (mostAngle) {
        applyMajorityDirection(angles);
    }
    return angles;
}
