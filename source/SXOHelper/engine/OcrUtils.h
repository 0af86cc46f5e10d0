// Helpers of the recognition pipeline: the clock, white padding, the scale of
// the detector input, box drawing and the names of debug files. No shared state.
#pragma once

#include "OcrStruct.h"

#include <string>
#include <vector>

cv::Mat makePadding(const cv::Mat& src, int padding);
// Detector input size for a target longer side (multiples of 32, at least 32).
ScaleParam getScaleParam(const cv::Mat& src, int targetSize);
ScaleParam getScaleParam(const cv::Mat& src, float scale);
int getThickness(const cv::Mat& boxImg);
void drawTextBox(cv::Mat& boxImg, const std::vector<cv::Point>& box, int thickness);
void drawTextBox(cv::Mat& boxImg, const cv::RotatedRect& rect, int thickness);
void drawTextBoxes(cv::Mat& boxImg, const std::vector<TextBox>& textBoxes, int thickness);
std::string getSrcImgFilePath(const char* path, const char* imgName);
std::string getResultTxtFilePath(const char* path, const char* imgName);
std::string getResultImgFilePath(const char* path, const char* imgName);
std::string getDebugImgFilePath(const char* path, const char* imgName, int i, const char* tag);
// Writes the image, the format chosen by the extension; false when it cannot.
bool saveImg(const cv::Mat& img, const char* imgPath);
std::wstring strToWstr(const std::string& str);
void printGpuInfo();
