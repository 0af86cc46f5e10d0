// The recognition step of the OCR helper: one encoded image in, its laid-out text
// out. The engine is created on the first call (thread count from the core count,
// GPU choice from the settings and a Vulkan probe, the networks compiled into the
// program, the dictionary resource) and kept until the process ends; a creation
// that fails is tried again with the next image.
// Thread: any, serialised by a process-wide engine mutex held for the whole step.
#pragma once

#include <QByteArray>
#include <QLocale>
#include <QString>

// The laid-out text of the image, or empty (no engine, no decode, no text).
QString recognizeImage(const QByteArray& imageData);

// The engine's thread count: 40 per cent of the cores, at least 2, at most 12.
int OcrThreadCount(int coreCount);

// Whether the engine's carriage returns are kept: only when the locale made of the
// language and country of locale is written in Simplified Han.
bool KeepsCarriageReturns(const QLocale& locale);
