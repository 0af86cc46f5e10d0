// The flat interface of the OCR engine; see OcrLiteApi.h.
#include "OcrLiteApi.h"

#include "ImageDecode.h"
#include "OcrLite.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

// Wraps one OcrLite engine and its last text in a heap object that callers hold as an opaque
// handle. An init function builds the handle and loads the networks, roncDetect decodes an image,
// resolves the options, runs the engine and stores the text, and the getters read that stored text
// until roncUnInit frees it. Standard exceptions from loading or detection end here as null or
// false.
struct OcrHandleImpl {
    OcrLite ocr;
    std::string kept;
};

namespace {

// Sides up to 2048 keep the given limit; above that the step replaces it, so a side of 5000 gives
// 1920.
int autoLongSideLimit(int longSide, int given) {
    if (longSide <= 2048) {
        return given;
    }
    if (longSide <= 4096) {
        return 1440;
    }
    if (longSide <= 5120) {
        return 1920;
    }
    if (longSide <= 6144) {
        return 2880;
    }
    return longSide <= 8192 ? 3840 : 4800;
}

// On failure the unique_ptr frees the half-built handle; on success ownership passes to the
// caller, who ends it with roncUnInit.
OcrHandle finishInit(std::unique_ptr<OcrHandleImpl> handle, bool loaded) {
    if (!loaded) {
        return nullptr;
    }
    // Image saving must stay off, because detect on a decoded image has only null for the path and
    // name.
    handle->ocr.initLogger(false, false, false);
    return handle.release();
}

}  // namespace

// A null record acts as one of all zeros: every default, with the flags off.
OcrDetectOptions ResolveOcrDetectOptions(const OcrDetectOptions* options, int longSide) {
    OcrDetectOptions o{};
    if (options != nullptr) {
        o = *options;
    }
    // Only an exact 0.0 (either sign) takes the default; a NaN is used as given.
    o.padding = o.padding == 0 ? 30 : o.padding;
    o.longSideLimit = o.longSideLimit == 0 ? 1920 : o.longSideLimit;
    o.boxScoreMin = o.boxScoreMin == 0.0f ? 0.5f : o.boxScoreMin;
    o.pixelThreshold = o.pixelThreshold == 0.0f ? 0.3f : o.pixelThreshold;
    o.expandRatio = o.expandRatio == 0.0f ? 1.6f : o.expandRatio;
    // Runs after the defaults, so a small image keeps the resolved limit, while a side above 2048
    // overrides even a limit the caller set.
    if (o.autoSideLimit) {
        o.longSideLimit = autoLongSideLimit(longSide, o.longSideLimit);
    }
    return o;
}

OcrHandle roncInit(const unsigned char* detParam, const unsigned char* detBin, int detIn,
                   int detOut, const unsigned char* clsParam, const unsigned char* clsBin,
                   int clsIn, int clsOut, const unsigned char* recParam,
                   const unsigned char* recBin, int recIn, int recOut, const char* dictText,
                   int numThread, int gpuIndex) {
    try {
        auto handle = std::make_unique<OcrHandleImpl>();
        handle->ocr.setNumThread(numThread);
        handle->ocr.setGpuIndex(gpuIndex);
        const bool loaded =
            handle->ocr.initModels(detParam, detBin, detIn, detOut, clsParam, clsBin, clsIn, clsOut,
                                   recParam, recBin, recIn, recOut, dictText);
        return finishInit(std::move(handle), loaded);
    } catch (const std::exception&) {
        return nullptr;
    }
}

OcrHandle roncInit2(const char* detPath, const char* clsPath, const char* recPath,
                    const char* dictPath, int numThread, int gpuIndex) {
    // The paths become std::string, which must not be built from null.
    if (!detPath || !clsPath || !recPath || !dictPath) {
        return nullptr;
    }
    try {
        auto handle = std::make_unique<OcrHandleImpl>();
        handle->ocr.setNumThread(numThread);
        handle->ocr.setGpuIndex(gpuIndex);
        const bool loaded = handle->ocr.initModels(detPath, clsPath, recPath, dictPath);
        return finishInit(std::move(handle), loaded);
    } catch (const std::exception&) {
        return nullptr;
    }
}

bool roncDetect(OcrHandle handle, const unsigned char* data, int size,
                const OcrDetectOptions* options) {
    // A negative size has to stop here, since the cast to size_t would make it huge.
    if (handle == nullptr || data == nullptr || size <= 0) {
        return false;
    }
    // Any failure of the image or inference library inside a run is reported as false.
    try {
        cv::Mat image = DecodeImageForOcr(data, size_t(size));
        if (image.empty()) {
            return false;
        }
        const OcrDetectOptions o =
            ResolveOcrDetectOptions(options, std::max(image.rows, image.cols));
        // Moving the image lets detect free it once the padded copy exists.
        const OcrResult result = handle->ocr.detect(std::move(image), o.padding, o.longSideLimit,
                                                    o.boxScoreMin, o.pixelThreshold, o.expandRatio,
                                                    o.useDirection != 0, o.majorityDirection != 0);
        // A run without text counts as failure and leaves the earlier text in place, so the
        // getters still return that.
        if (result.text.empty()) {
            return false;
        }
        handle->kept = result.text;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Length in bytes without the closing NUL; 0 before the first success.
int32_t roncGetLen(OcrHandle handle) {
    return handle == nullptr ? 0 : static_cast<int32_t>(handle->kept.size());
}

// The pointer belongs to the handle and holds only until the next successful roncDetect or
// roncUnInit.
const char* roncGetResult(OcrHandle handle) {
    return handle == nullptr ? nullptr : handle->kept.c_str();
}

// Null is allowed, as delete ignores it.
void roncUnInit(OcrHandle handle) {
    delete handle;
}
