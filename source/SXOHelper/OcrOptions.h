// The options record the OCR helper passes with every image, and the heap
// setting its process runs with. Header and source hold no state; any thread.
#pragma once

#include "OcrLiteApi.h"

// Direction classification with the page's majority deciding, and a detector
// side limit of 1280 pixels; the other fields take the engine's defaults.
OcrDetectOptions OcrHelperOptions();

// Blocks of 8 MB and more (the detector's buffers) are mapped and unmapped on
// their own. Left to itself, glibc raises that threshold once such a block is
// freed and keeps the next ones in its heaps, and the helper grows from page to
// page. Call once, before the engine is made.
void SetOcrHeapThreshold();
