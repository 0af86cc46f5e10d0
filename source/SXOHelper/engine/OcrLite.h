// The OCR engine: owns the detector, the direction classifier and the
// recogniser and runs one recognition (pad, detect, cut, turn, recognise, order,
// lay out). One run at a time per object; the caller serialises. Diagnostics go
// to standard output (and a result text file) only when switched on; the
// result's picture of the boxes (OcrResult::boxImage) is made only when the
// result image is saved (initLogger's isResultImg).
#pragma once

#include "AngleNet.h"
#include "CrnnNet.h"
#include "DbNet.h"
#include "OcrStruct.h"

#include <cstdio>
#include <string>
#include <vector>

class OcrLite {
public:
    OcrLite() = default;
    ~OcrLite();
    OcrLite(const OcrLite&) = delete;
    OcrLite& operator=(const OcrLite&) = delete;

    void setNumThread(int numOfThread);
    void setGpuIndex(int gpuIndex);
    void initLogger(bool isConsole, bool isPartImg, bool isResultImg);
    void enableResultTxt(const char* path, const char* imgName);
    bool initModels(const std::string& detPath, const std::string& clsPath,
                    const std::string& recPath, const std::string& keysPath);
    bool initModels(const unsigned char* detParam, const unsigned char* detBin, int detIn,
                    int detOut, const unsigned char* clsParam, const unsigned char* clsBin,
                    int clsIn, int clsOut, const unsigned char* recParam,
                    const unsigned char* recBin, int recIn, int recOut, const char* keys);
    void Logger(const char* format, ...);

    // Move the image in when it is not needed afterwards: it is released once padded.
    OcrResult detect(cv::Mat mat, int padding, int maxSideLen, float boxScoreThresh,
                     float boxThresh, float unClipRatio, bool doAngle, bool mostAngle);
    OcrResult detect(const char* path, const char* imgName, int padding, int maxSideLen,
                     float boxScoreThresh, float boxThresh, float unClipRatio, bool doAngle,
                     bool mostAngle);
    OcrResult detect(const char* path, const char* imgName, cv::Mat& src, cv::Rect& originRect,
                     ScaleParam& scale, float boxScoreThresh, float boxThresh, float unClipRatio,
                     bool doAngle, bool mostAngle);
    std::vector<cv::Mat> getPartImages(const cv::Mat& src, std::vector<TextBox>& textBoxes,
                                       const char* path, const char* imgName);

private:
    void logBoxes(const std::vector<TextBox>& boxes);
    void logLines(const std::vector<TextLine>& lines);
    std::vector<TextLine> recognizeParts(std::vector<cv::Mat>& parts, const char* path,
                                         const char* imgName, bool doAngle, bool mostAngle,
                                         std::vector<Angle>& angles);
    void confirmTurns(const std::vector<size_t>& turned, std::vector<cv::Mat>& unturned,
                      std::vector<Angle>& angles, std::vector<TextLine>& lines);

    bool logToConsole = false;
    bool savePartImages = false;
    bool saveResultText = false;
    bool saveResultImage = false;
    FILE* resultTextFile = nullptr;
    DbNet dbNet;
    AngleNet angleNet;
    CrnnNet crnnNet;
};
