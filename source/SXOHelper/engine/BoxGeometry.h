// The OCR engine's box geometry: corners of rotated rectangles, box scores on
// the detector's probability map, growing a box by a polygon offset (Clipper),
// cutting a box out as an upright part image, turning images, and reading order.
// Free of shared state: safe on several threads on different data.
#pragma once

#include "OcrStruct.h"

#include <opencv2/core.hpp>

#include <vector>

// The rectangle's corners in the order cv::RotatedRect::points lists them.
std::vector<cv::Point2f> getBox(const cv::RotatedRect& rect);
// Corners ordered top-left, top-right, bottom-right, bottom-left; maxSideLen = longer side.
std::vector<cv::Point2f> getMinBoxes(const cv::RotatedRect& rect, float& maxSideLen);
bool cvPointCompare(const cv::Point& a, const cv::Point& b);
// Mean of the probability map inside the quadrilateral.
float boxScoreFast(const std::vector<cv::Point2f>& corners, const cv::Mat& pred);
// Offset distance of unClip: |area| * ratio / perimeter.
float getContourArea(const std::vector<cv::Point2f>& box, float unClipRatio);
cv::RotatedRect unClip(const std::vector<cv::Point2f>& box, float unClipRatio);
// Deep, perspective-corrected crop of the box; tall crops are turned to read left to right.
// A box that spans no width or height gives an empty image.
cv::Mat getRotateCropImage(const cv::Mat& src, std::vector<cv::Point> corners);
cv::Mat adjustTargetImg(const cv::Mat& src, int dstWidth, int dstHeight);
// Both turn the pixels of the given image in place and return it.
cv::Mat matRotateClockWise180(cv::Mat src);
cv::Mat matRotateClockWise90(cv::Mat src);
bool comparisonBox(const TextBlock& a, const TextBlock& b);
void sortedBoxes(std::vector<TextBlock>& blocks);
std::vector<int> getAngleIndexes(const std::vector<Angle>& angles);
