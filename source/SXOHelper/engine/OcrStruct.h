// The records the parts of the OCR engine hand to one another: the detector's
// input size, a detected box, a part image's direction, a part image's text, a
// recognised block and the result of one run. Plain data, no behaviour.
// Coordinates are integer pixels, x to the right and y downwards; times are ms.
#pragma once

#include <opencv2/core.hpp>

#include <string>
#include <vector>

// Size of the padded image (sw, sh), of the detector input (dw, dh: multiples
// of 32, at least 32) and their ratios rw = dw / sw, rh = dh / sh.
struct ScaleParam {
    int sw = 0;
    int sh = 0;
    int dw = 0;
    int dh = 0;
    float rw = 0.f;
    float rh = 0.f;
};

// One detected box: corners top-left, top-right, bottom-right, bottom-left.
struct TextBox {
    std::vector<cv::Point> corners;
    float score = 0.f;
};

// One part image's direction: index 0 upright, 1 upside down, -1 not classified.
struct Angle {
    int index = -1;
    float score = 0.f;
    double time = 0.0;
};

// One part image's recognised text with one score per emitted entry.
struct TextLine {
    std::string text;
    std::vector<float> textScores;
    double time = 0.0;
};

struct TextBlock {
    std::vector<cv::Point> corners;  // in the unpadded image
    float boxScore = 0.f;
    int angleIndex = -1;
    float angleScore = 0.f;
    double angleTime = 0.0;
    std::string text;
    std::vector<float> textScores;
    double crnnTime = 0.0;
    double elapsed = 0.0;  // angleTime + crnnTime
};

struct OcrResult {
    double dbNetTime = 0.0;
    std::vector<TextBlock> blocks;
    cv::Mat boxImage;  // the page with its boxes drawn; empty unless the result image is saved
    double fullDetectTime = 0.0;
    std::string text;
};

// The engine's one clock: OpenCV's tick count in milliseconds.
double getCurrentTime();
