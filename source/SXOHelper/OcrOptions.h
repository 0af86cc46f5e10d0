// The options record the OCR helper passes with every image. Header and source
// hold no state; any thread.
#pragma once

#include "OcrLiteApi.h"

// Direction classification with the page's majority deciding, and a detector
// side limit of 1280 pixels; the other fields take the engine's defaults.
OcrDetectOptions OcrHelperOptions();
