// Pipeline helpers; see OcrUtils.h.
#include "OcrUtils.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>

// Milliseconds since an unspecified starting point of the tick counter, so a single value means
// nothing by itself; subtract two results to get a duration.
double getCurrentTime() {
    return double(cv::getTickCount()) / cv::getTickFrequency() * 1000.0;
}

cv::Mat makePadding(const cv::Mat& src, int padding) {
    // With nothing to add, the returned matrix is a second header on src's pixels, so drawing on
    // it also changes src. A positive padding gives a separate buffer.
    if (padding <= 0) {
        return src;
    }
    cv::Mat padded;
    // BORDER_ISOLATED matters when src is a region of a larger image: without it OpenCV would fill
    // the border from the neighbouring pixels of that image instead of with white.
    cv::copyMakeBorder(src, padded, padding, padding, padding, padding,
                       cv::BORDER_CONSTANT | cv::BORDER_ISOLATED, cv::Scalar(255, 255, 255));
    return padded;
}

namespace {

ScaleParam makeScaleParam(const cv::Mat& src, int dstWidth, int dstHeight, bool strictFloor) {
    // A side that is no multiple of 32 is cut down to one (one step further for
    // the factor form), never below 32.
    auto fit = [strictFloor](int side) {
        // For side 100 the plain form gives 96 and the strict one (3 - 1) * 32 = 64. Side 40 gives
        // 32 in both, the strict form through the lower bound. A side of 96 is left alone in both.
        if (side % 32 == 0) {
            return side;
        }
        const int cut = strictFloor ? (side / 32 - 1) * 32 : side / 32 * 32;
        return std::max(cut, 32);
    };
    ScaleParam s;
    s.sw = src.cols;
    s.sh = src.rows;
    s.dw = fit(dstWidth);
    s.dh = fit(dstHeight);
    // The factors come from the fitted sizes, not the requested ones, so they include the rounding
    // and may differ between the axes. src must have a non-zero width and height.
    s.rw = float(s.dw) / float(s.sw);
    s.rh = float(s.dh) / float(s.sh);
    return s;
}

}  // namespace

ScaleParam getScaleParam(const cv::Mat& src, int targetSize) {
    // The longer side sets the ratio. A 1280x720 image with target 640 has ratio 0.5, hence
    // 640x360, and the height is then cut to 352; rw stays 0.5 while rh becomes about 0.489.
    const float ratio = src.cols > src.rows ? float(targetSize) / float(src.cols)
                                            : float(targetSize) / float(src.rows);
    return makeScaleParam(src, int(ratio * float(src.cols)), int(ratio * float(src.rows)), false);
}

ScaleParam getScaleParam(const cv::Mat& src, float scale) {
    return makeScaleParam(src, int(float(src.cols) * scale), int(float(src.rows) * scale), true);
}

int getThickness(const cv::Mat& boxImg) {
    // Integer division: a shorter side under 1000 pixels gives 2, one of 2500 gives 4.
    return std::min(boxImg.rows, boxImg.cols) / 1000 + 2;
}

void drawTextBox(cv::Mat& boxImg, const std::vector<cv::Point>& box, int thickness) {
    const cv::Scalar red(0, 0, 255);
    // Reads exactly four corners, so box must hold at least that many. The modulo closes the
    // outline with the edge from corner 3 back to corner 0.
    for (size_t i = 0; i < 4; ++i) {
        cv::line(boxImg, box[i], box[(i + 1) % 4], red, thickness, cv::LINE_8, 0);
    }
}

void drawTextBox(cv::Mat& boxImg, const cv::RotatedRect& rect, int thickness) {
    cv::Point2f points[4];
    rect.points(points);
    std::vector<cv::Point> box;
    for (const cv::Point2f& p : points) {
        box.emplace_back(cvRound(p.x), cvRound(p.y));
    }
    drawTextBox(boxImg, box, thickness);
}

void drawTextBoxes(cv::Mat& boxImg, const std::vector<TextBox>& textBoxes, int thickness) {
    for (const TextBox& box : textBoxes) {
        drawTextBox(boxImg, box.corners, thickness);
    }
}

std::string getSrcImgFilePath(const char* path, const char* imgName) {
    // Each null counts as empty on its own, and no separator is put between the parts, so path has
    // to end with one.
    return std::string(path ? path : "") + (imgName ? imgName : "");
}

namespace {
std::string debugBase(const char* path, const char* imgName) {
    // Unlike getSrcImgFilePath, one null is enough to drop both parts and use the fixed base in
    // the working directory.
    return path && imgName ? std::string(path) + imgName : std::string("./ocr");
}
}  // namespace

std::string getResultTxtFilePath(const char* path, const char* imgName) {
    return debugBase(path, imgName) + "-result.txt";
}

std::string getResultImgFilePath(const char* path, const char* imgName) {
    return debugBase(path, imgName) + "-result.jpg";
}

std::string getDebugImgFilePath(const char* path, const char* imgName, int i, const char* tag) {
    // The image name keeps its own extension: "out/", "a.png", tag "-x-" and i = 2 give
    // "out/a.png-x-2.jpg".
    return debugBase(path, imgName) + tag + std::to_string(i) + ".jpg";
}

bool saveImg(const cv::Mat& img, const char* imgPath) {
    try {
        // imwrite can report failure by its result or by an exception, for example for an
        // extension it has no encoder for; callers get false either way.
        return cv::imwrite(imgPath, img);
    } catch (const cv::Exception&) {
        return false;
    }
}

std::wstring strToWstr(const std::string& str) {
    std::wstring wide;
    for (const char c : str) {
        wide.push_back(static_cast<wchar_t>(static_cast<signed char>(c)));
    }
    return wide;
}

void printGpuInfo() {
    // OpenCV's dnn here has no Vulkan back end, so the inference library sees no GPU.
    std::printf("This device does not have a GPU\n");
}
