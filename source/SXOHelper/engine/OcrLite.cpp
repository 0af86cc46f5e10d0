// The recognition pipeline of the OCR engine; see OcrLite.h.
#include "OcrLite.h"

#include "BoxGeometry.h"
#include "ImageDecode.h"
#include "OcrLayout.h"
#include "OcrUtils.h"
#include "system/RegularFile.h"

#include <cstdarg>
#include <sstream>
#include <vector>

// Far above any image the decoder reads, and below what one cv::Mat row holds.
static constexpr size_t kMaxImageFileBytes = size_t(1) << 30;

OcrLite::~OcrLite() {
    if (saveResultText && resultTextFile != nullptr) {
        std::fclose(resultTextFile);
    }
}

void OcrLite::setNumThread(int numOfThread) {
    dbNet.setNumThread(numOfThread);
    angleNet.setNumThread(numOfThread);
    crnnNet.setNumThread(numOfThread);
}

void OcrLite::setGpuIndex(int gpuIndex) {
    dbNet.setGpuIndex(gpuIndex);
    angleNet.setGpuIndex(-1);
    crnnNet.setGpuIndex(gpuIndex);
}

void OcrLite::initLogger(bool isConsole, bool isPartImg, bool isResultImg) {
    logToConsole = isConsole;
    savePartImages = isPartImg;
    saveResultImage = isResultImg;
}

void OcrLite::enableResultTxt(const char* path, const char* imgName) {
    saveResultText = true;
    const std::string resultPath = getResultTxtFilePath(path, imgName);
    std::printf("resultTxtPath(%s)\n", resultPath.c_str());
    if (resultTextFile != nullptr) {
        std::fclose(resultTextFile);
    }
    resultTextFile = std::fopen(resultPath.c_str(), "w");
}

void OcrLite::Logger(const char* format, ...) {
    if (!logToConsole && !saveResultText) {
        return;
    }
    char buffer[8192];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    if (logToConsole) {
        std::printf("%s", buffer);
    }
    if (saveResultText && resultTextFile != nullptr) {
        std::fprintf(resultTextFile, "%s", buffer);
    }
}

bool OcrLite::initModels(const std::string& detPath, const std::string& clsPath,
                         const std::string& recPath, const std::string& keysPath) {
    Logger("=====Init Models=====\n");
    Logger("--- Init DbNet ---\n");
    const bool det = dbNet.initModel(detPath);
    Logger("--- Init AngleNet ---\n");
    const bool cls = angleNet.initModel(clsPath);
    Logger("--- Init CrnnNet ---\n");
    const bool rec = crnnNet.initModel(recPath, keysPath);
    if (!det || !cls || !rec) {
        Logger("Init Models Failed! %d  %d  %d\n", det, cls, rec);
        return false;
    }
    return true;
}

bool OcrLite::initModels(const unsigned char* detParam, const unsigned char* detBin, int detIn,
                         int detOut, const unsigned char* clsParam, const unsigned char* clsBin,
                         int clsIn, int clsOut, const unsigned char* recParam,
                         const unsigned char* recBin, int recIn, int recOut, const char* keys) {
    const bool det = dbNet.initModel(detParam, detBin, detIn, detOut);
    const bool cls = angleNet.initModel(clsParam, clsBin, clsIn, clsOut);
    const bool rec = crnnNet.initModel(recParam, recBin, keys, recIn, recOut);
    if (!det || !cls || !rec) {
        Logger("Init Models Failed! %d  %d  %d\n", det, cls, rec);
        return false;
    }
    return true;
}

OcrResult OcrLite::detect(cv::Mat mat, int padding, int maxSideLen, float boxScoreThresh,
                          float boxThresh, float unClipRatio, bool doAngle, bool mostAngle) {
    const int longSide = std::max(mat.cols, mat.rows);
    int target = maxSideLen <= 0 || maxSideLen > longSide ? longSide : maxSideLen;
    target += 2 * padding;
    cv::Rect paddingRect(padding, padding, mat.cols, mat.rows);
    cv::Mat padded = makePadding(mat, padding);
    // Only the padded copy is read from here on; a caller that moved its image in
    // does not hold a second page-sized picture through the recognition.
    mat.release();
    ScaleParam scale = getScaleParam(padded, target);
    return detect(nullptr, nullptr, padded, paddingRect, scale, boxScoreThresh, boxThresh,
                  unClipRatio, doAngle, mostAngle);
}

OcrResult OcrLite::detect(const char* path, const char* imgName, int padding, int maxSideLen,
                          float boxScoreThresh, float boxThresh, float unClipRatio, bool doAngle,
                          bool mostAngle) {
    // Decoded from the bytes of a regular file: OpenCV's own open would block on a FIFO.
    std::vector<char> bytes;
    const bool read =
        ReadRegularFile(getSrcImgFilePath(path, imgName).c_str(), bytes, kMaxImageFileBytes);
    const cv::Mat src =
        read ? DecodeImageForOcr(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size())
             : cv::Mat();
    if (src.empty()) {
        return OcrResult();  // an unreadable file gives no blocks and no text
    }
    const int longSide = std::max(src.cols, src.rows);
    int target = maxSideLen <= 0 || maxSideLen > longSide ? longSide : maxSideLen;
    target += 2 * padding;
    cv::Rect paddingRect(padding, padding, src.cols, src.rows);
    cv::Mat padded = makePadding(src, padding);
    ScaleParam scale = getScaleParam(padded, target);
    return detect(path, imgName, padded, paddingRect, scale, boxScoreThresh, boxThresh, unClipRatio,
                  doAngle, mostAngle);
}

std::vector<cv::Mat> OcrLite::getPartImages(const cv::Mat& src, std::vector<TextBox>& textBoxes,
                                            const char* path, const char* imgName) {
    std::vector<cv::Mat> parts(textBoxes.size());
    // Each crop lands in its own slot, so the order is the boxes' whatever the timing.
#pragma omp parallel for num_threads(4) schedule(guided, 1)
    for (int i = 0; i < int(textBoxes.size()); ++i) {
        parts[i] = getRotateCropImage(src, textBoxes[i].corners);
    }
    if (savePartImages) {
        for (size_t i = 0; i < parts.size(); ++i) {
            if (!parts[i].empty()) {
                saveImg(parts[i], getDebugImgFilePath(path, imgName, int(i), "-part-").c_str());
            }
        }
    }
    return parts;
}

void OcrLite::logLines(const std::vector<TextLine>& lines) {
    for (size_t i = 0; i < lines.size(); ++i) {
        Logger("textLine[%d](%s)\n", int(i), lines[i].text.c_str());
        std::ostringstream scores;
        for (size_t j = 0; j < lines[i].textScores.size(); ++j) {
            scores << (j ? " ," : "") << lines[i].textScores[j];
        }
        Logger("textScores[%d]{%s}\n", int(i), scores.str().c_str());
        Logger("crnnTime[%d](%fms)\n", int(i), lines[i].time);
    }
}

namespace {

// A box that spans no width or height cuts to an empty part: it is dropped
// together with its block, so it neither ends the run nor reaches the networks.
void dropEmptyParts(std::vector<TextBox>& boxes, std::vector<cv::Mat>& parts) {
    size_t kept = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (parts[i].empty()) {
            continue;
        }
        if (kept != i) {
            boxes[kept] = std::move(boxes[i]);
            parts[kept] = std::move(parts[i]);
        }
        ++kept;
    }
    boxes.resize(kept);
    parts.resize(kept);
}

TextBlock makeBlock(const TextBox& box, const Angle& angle, const TextLine& line, int padding) {
    TextBlock block;
    for (const cv::Point& p : box.corners) {
        block.corners.emplace_back(p.x - padding, p.y - padding);
    }
    block.boxScore = box.score;
    block.angleIndex = angle.index;
    block.angleScore = angle.score;
    block.angleTime = angle.time;
    block.text = line.text;
    block.textScores = line.textScores;
    block.crnnTime = line.time;
    block.elapsed = angle.time + line.time;
    return block;
}

// Moves the corners into the page turned by 180 degrees (and back: the move is
// its own inverse); the corner order stays top-left, top-right, bottom-right, bottom-left.
void turnBlocks(std::vector<TextBlock>& blocks, int width, int height) {
    for (TextBlock& block : blocks) {
        const std::vector<cv::Point> c = block.corners;
        auto turn = [width, height](const cv::Point& p) {
            return cv::Point(width - 1 - p.x, height - 1 - p.y);
        };
        block.corners = {turn(c[2]), turn(c[3]), turn(c[0]), turn(c[1])};
    }
}

bool allTurned(const std::vector<Angle>& angles) {
    if (angles.empty()) {
        return false;
    }
    for (const Angle& angle : angles) {
        if (angle.index != 1) {
            return false;
        }
    }
    return true;
}

double meanScore(const TextLine& line) {
    double sum = 0.0;
    for (const float score : line.textScores) {
        sum += score;
    }
    return line.textScores.empty() ? 0.0 : sum / double(line.textScores.size());
}

// Blocks in reading order and laid out as text. A page whose every part was
// upside down is read in the turned page's order, so its lines do not come out
// last to first; the blocks keep their corners.
void orderAndLayout(OcrResult& result, const cv::Rect& originRect,
                    const std::vector<Angle>& angles) {
    const bool pageTurned = allTurned(angles);
    if (pageTurned) {
        turnBlocks(result.blocks, originRect.width, originRect.height);
    }
    sortedBoxes(result.blocks);
    result.text = layoutTextBlocks(result.blocks);
    if (pageTurned) {
        turnBlocks(result.blocks, originRect.width, originRect.height);
    }
}

}  // namespace

void OcrLite::logBoxes(const std::vector<TextBox>& boxes) {
    for (size_t i = 0; i < boxes.size(); ++i) {
        const std::vector<cv::Point>& c = boxes[i].corners;
        Logger(
            "TextBox[%d](+padding)[score(%f),[x: %d, y: %d], [x: %d, y: %d], [x: %d, y: %d], "
            "[x: %d, y: %d]]\n",
            int(i), boxes[i].score, c[0].x, c[0].y, c[1].x, c[1].y, c[2].x, c[2].y, c[3].x, c[3].y);
    }
}

std::vector<TextLine> OcrLite::recognizeParts(std::vector<cv::Mat>& parts, const char* path,
                                              const char* imgName, bool doAngle, bool mostAngle,
                                              std::vector<Angle>& angles) {
    Logger("---------- step: angleNet getAngles ----------\n");
    angles = angleNet.getAngles(parts, path, imgName, doAngle, mostAngle);
    std::vector<cv::Mat> unturned;
    std::vector<size_t> turned;
    for (size_t i = 0; i < angles.size(); ++i) {
        Logger("angle[%d][index(%d), score(%f), time(%fms)]\n", int(i), angles[i].index,
               angles[i].score, angles[i].time);
        if (angles[i].index == 1) {
            unturned.push_back(parts[i].clone());
            turned.push_back(i);
            parts[i] = matRotateClockWise180(parts[i]);
        }
    }
    Logger("---------- step: crnnNet getTextLine ----------\n");
    std::vector<TextLine> lines = crnnNet.getTextLines(parts, 48, 320);
    confirmTurns(turned, unturned, angles, lines);
    logLines(lines);
    return lines;
}

// The classifier sometimes turns upright long Latin lines with high confidence:
// a turn stands only when the turned part reads at least as confidently as the
// part as cut; otherwise the part's reading as cut is kept and its index becomes 0.
void OcrLite::confirmTurns(const std::vector<size_t>& turned, std::vector<cv::Mat>& unturned,
                           std::vector<Angle>& angles, std::vector<TextLine>& lines) {
    if (turned.empty()) {
        return;
    }
    const std::vector<TextLine> asCut = crnnNet.getTextLines(unturned, 48, 320);
    for (size_t k = 0; k < turned.size(); ++k) {
        const size_t i = turned[k];
        if (meanScore(asCut[k]) > meanScore(lines[i])) {
            lines[i] = asCut[k];
            angles[i].index = 0;
        }
    }
}

OcrResult OcrLite::detect(const char* path, const char* imgName, cv::Mat& src, cv::Rect& originRect,
                          ScaleParam& scale, float boxScoreThresh, float boxThresh,
                          float unClipRatio, bool doAngle, bool mostAngle) {
    // The picture of the boxes is made only when it is saved: it is a copy as large
    // as the page, held through the whole recognition.
    cv::Mat boxImage = saveResultImage ? src.clone() : cv::Mat();
    Logger("=====Start detect=====\n");
    Logger("ScaleParam(sw:%d,sh:%d,dw:%d,dh:%d,%f,%f)\n", scale.sw, scale.sh, scale.dw, scale.dh,
           scale.rw, scale.rh);
    Logger("---------- step: dbNet getTextBoxes ----------\n");
    const double start = getCurrentTime();
    std::vector<TextBox> boxes =
        dbNet.getTextBoxes(src, scale, boxScoreThresh, boxThresh, unClipRatio);
    const double dbNetTime = getCurrentTime() - start;
    Logger("dbNetTime(%fms)\n", dbNetTime);
    logBoxes(boxes);
    if (saveResultImage) {
        Logger("---------- step: drawTextBoxes ----------\n");
        drawTextBoxes(boxImage, boxes, getThickness(src));
    }
    std::vector<cv::Mat> parts = getPartImages(src, boxes, path, imgName);
    dropEmptyParts(boxes, parts);
    std::vector<Angle> angles;
    const std::vector<TextLine> lines =
        recognizeParts(parts, path, imgName, doAngle, mostAngle, angles);
    OcrResult result;
    for (size_t i = 0; i < lines.size(); ++i) {
        result.blocks.push_back(makeBlock(boxes[i], angles[i], lines[i], originRect.x));
    }
    result.fullDetectTime = getCurrentTime() - start;
    Logger("=====End detect=====\n");
    Logger("FullDetectTime(%fms)\n", result.fullDetectTime);
    if (saveResultImage) {
        result.boxImage =
            originRect.x > 0 && originRect.y > 0 ? boxImage(originRect).clone() : boxImage;
        saveImg(result.boxImage, getResultImgFilePath(path, imgName).c_str());
    }
    orderAndLayout(result, originRect, angles);
    result.dbNetTime = dbNetTime;
    return result;
}
