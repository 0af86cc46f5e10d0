// Stand-in engine: see FakeOcrEngine.h.
#include "FakeOcrEngine.h"

#include <cstdio>
#include <cstdlib>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "OcrLiteApi.h"
#include "OcrModels.h"

// Replaces the engine by a small state machine that tests steer and inspect. A process-wide
// control record supplies failures and text and receives the arguments of the last calls, while
// the handle holds the kept text. A successful roncDetect replaces that text, and roncGetLen and
// roncGetResult read it until roncUnInit deletes the handle.
struct OcrHandleImpl {
    std::string kept;
};

namespace {

void LogLine(const std::string& line) {
    const char* path = std::getenv("FAKE_OCR_ENGINE_LOG");
    if (!path || !*path) {
        return;
    }
    // Opening and closing for each line puts it in the file at once, where another process can
    // read it.
    if (FILE* file = std::fopen(path, "a")) {
        std::fprintf(file, "%s\n", line.c_str());
        std::fclose(file);
    }
}

bool IsBlank(const cv::Mat& image) {
    double least = 0;
    // Viewing the channels as one makes a single minimum cover them: a pixel (255, 255, 249) gives
    // 249 and the image is not blank.
    cv::minMaxLoc(image.reshape(1), &least);
    return least >= 250;
}

}  // namespace

FakeOcrEngineControl& FakeOcrEngine() {
    static FakeOcrEngineControl control;
    return control;
}

const OcrModelBlocks& EmbeddedOcrModels() {
    static const OcrModelBlocks none{nullptr, nullptr, nullptr, nullptr};
    return none;
}

OcrHandle roncInit(const unsigned char*, const unsigned char*, int, int, const unsigned char*,
                   const unsigned char*, int, int, const unsigned char*, const unsigned char*, int,
                   int, const char*, int numThread, int gpuIndex) {
    FakeOcrEngineControl& control = FakeOcrEngine();
    if (control.initFailures > 0) {
        --control.initFailures;
        return nullptr;
    }
    ++control.inits;
    control.threads = numThread;
    control.gpuIndex = gpuIndex;
    LogLine("init " + std::to_string(numThread) + " " + std::to_string(gpuIndex));
    return new OcrHandleImpl;
}

OcrHandle roncInit2(const char*, const char*, const char*, const char*, int, int) {
    return nullptr;
}

bool roncDetect(OcrHandle handle, const unsigned char* data, int size,
                const OcrDetectOptions* options) {
    FakeOcrEngineControl& control = FakeOcrEngine();
    // The options are recorded before the input is checked, so a refused call updates them too.
    control.hadOptions = options != nullptr;
    control.useDirection = options ? options->useDirection : 0;
    control.majorityDirection = options ? options->majorityDirection : 0;
    control.longSideLimit = options ? options->longSideLimit : 0;
    if (!handle || !data || size <= 0) {
        return false;
    }
    // The matrix wraps the caller's bytes without a copy. Its constructor wants a non-const
    // pointer, but decoding only reads.
    const cv::Mat image =
        cv::imdecode(cv::Mat(1, size, CV_8UC1, const_cast<unsigned char*>(data)), cv::IMREAD_COLOR);
    if (image.empty()) {
        return false;
    }
    const std::string size_text = std::to_string(image.cols) + "x" + std::to_string(image.rows);
    LogLine("detect " + size_text);
    // Returning here leaves the earlier text in place.
    if (IsBlank(image)) {
        return false;
    }
    const char* chars = std::getenv("FAKE_OCR_TEXT_CHARS");
    if (chars && std::atoi(chars) > 0) {
        handle->kept.assign(static_cast<size_t>(std::atoi(chars)), 'x');
    } else {
        handle->kept = control.text.empty() ? "fake text " + size_text : control.text;
    }
    return true;
}

int32_t roncGetLen(OcrHandle handle) {
    return handle ? static_cast<int32_t>(handle->kept.size()) : 0;
}

const char* roncGetResult(OcrHandle handle) {
    // The pointer belongs to the handle and is invalid after the text is replaced or the handle
    // deleted.
    return handle ? handle->kept.c_str() : nullptr;
}

void roncUnInit(OcrHandle handle) {
    delete handle;
}
