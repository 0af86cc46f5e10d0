// The OCR engine's flat interface: unmangled C functions over one OcrLite and
// the text it kept from the last successful detection. A handle serves one
// call at a time (the caller serialises); strings are NUL-terminated UTF-8.
//
// Network data (stand-in for ncnn's in-memory form): each "param" pointer is
// a model block (OnnxNet.h: "SXOM", little-endian uint32 length, ONNX bytes,
// 4-byte aligned); the "bin" pointer may be the same block or null; the blob
// indexes are kept but not needed. The recogniser's "bin" may instead be the
// block of its one-thread form (same input width, same results), used for
// lines read in parallel. The data must outlive roncInit only: the
// networks keep their own copy. roncInit2 appends ".onnx" to each base path.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct OcrHandleImpl* OcrHandle;

// A field that is 0 takes its default: padding 30, longSideLimit 1920,
// boxScoreMin 0.5, pixelThreshold 0.3, expandRatio 1.6; the flags stay as given.
typedef struct OcrDetectOptions {
    int32_t padding;
    int32_t longSideLimit;
    float boxScoreMin;
    float pixelThreshold;
    float expandRatio;
    int32_t useDirection;
    int32_t majorityDirection;
    uint8_t autoSideLimit;
} OcrDetectOptions;

OcrHandle roncInit(const unsigned char* detParam, const unsigned char* detBin, int detIn,
                   int detOut, const unsigned char* clsParam, const unsigned char* clsBin,
                   int clsIn, int clsOut, const unsigned char* recParam,
                   const unsigned char* recBin, int recIn, int recOut, const char* dictText,
                   int numThread, int gpuIndex);
OcrHandle roncInit2(const char* detPath, const char* clsPath, const char* recPath,
                    const char* dictPath, int numThread, int gpuIndex);
bool roncDetect(OcrHandle handle, const unsigned char* data, int size,
                const OcrDetectOptions* options);
int32_t roncGetLen(OcrHandle handle);
const char* roncGetResult(OcrHandle handle);
void roncUnInit(OcrHandle handle);

#ifdef __cplusplus
}

// The options roncDetect uses for a record (or null), after defaults and the
// automatic side limit for an image whose longer side is longSide pixels.
OcrDetectOptions ResolveOcrDetectOptions(const OcrDetectOptions* options, int longSide);
#endif
