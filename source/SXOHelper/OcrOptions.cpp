// The OCR helper's options record; see OcrOptions.h.
#include "OcrOptions.h"

#include <malloc.h>

namespace {
// Text of 16 pixels and more on an A4 page at 150 dpi is still found at this
// size, in about half the detector's time and memory at the engine's 1920.
constexpr int kLongSideLimit = 1280;
constexpr int kMmapThreshold = 8 * 1024 * 1024;
}  // namespace

OcrDetectOptions OcrHelperOptions() {
    OcrDetectOptions options{};
    // Pages are often turned: classify each part's direction, and let the page's
    // majority decide, so one misread part does not flip against the rest.
    options.useDirection = 1;
    options.majorityDirection = 1;
    options.longSideLimit = kLongSideLimit;
    return options;
}

void SetOcrHeapThreshold() {
    mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
}
