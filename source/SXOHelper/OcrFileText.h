// The text of one file by OCR: a path ending in ".pdf" (any letter case) is read
// page by page through libPdfCore, anything else is read whole as one encoded
// image. The answer maps page numbers in decimal from "1" to the page's text.
//
// PDF page loop: the document is opened and its pages counted, and each page is
// rendered, within a bound per call (CBoundedPdf); a PDF that misses it is not
// recognised further (the pages done so far are kept). Pages 1..n are recognised
// in turn, n at most the page cap; the loop stops after page 5 when that page is
// blank (white space only), after any page whose text is longer than kMaxPageChars
// UTF-16 units, and once the document's time budget (its pages times the budget
// per page, at most the time-out) has passed since the loop began (tested after
// each page). A stopping page keeps its entry.
// Only regular files are read (never a device, pipe or folder).
//
// Thread: the caller's (the helper's main thread); the recogniser is called in
// page order on that thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>
#include <functional>

#include "core/OcrLimits.h"

// The PDF functions the page loop calls; libPdfCore's by default, tests give others.
struct PdfPageApi {
    void* (*open)(const char* utf8Path);
    int (*pageCount)(void* document);
    void (*pageImage)(void* document, int pageIndex, QByteArray* image);
    void (*close)(void* document);
};
const PdfPageApi& PdfCorePageApi();

// Turns one encoded image into text (empty when nothing was recognised).
using ImageRecognizer = std::function<QString(const QByteArray&)>;

// A page whose text is longer than this ends the loop.
inline constexpr int kMaxPageChars = 0x5fffff;
// The helper's own limits, below the client's waits (OcrLimits.h and 5.5 minutes).
inline constexpr int kPdfTimeoutMs = kMaxPdfOcrMs;
inline constexpr int kImageTimeoutMs = 300000;

// What one PDF may cost; the defaults are OcrLimits.h's, tests make them small.
struct PdfOcrLimits {
    int maxPages = kMaxOcrPages;
    int pageBudgetMs = kOcrPageBudgetMs;
    int callBoundMs = kPdfCallBoundMs;
    int timeoutMs = kPdfTimeoutMs;  // the ceiling of the budget, whatever the page count
};

bool IsPdfPath(const QString& path);

// The pages of a PDF; empty when it cannot be opened or has no pages.
// totalChars receives the sum of the page texts' lengths.
QVariantMap ReadPdfPages(const QString& path, const PdfOcrLimits& limits,
                         const ImageRecognizer& recognize, qint64& totalChars,
                         const PdfPageApi& pdf = PdfCorePageApi());

// {"1": text} of an image file; empty when the file cannot be read.
QVariantMap ReadImageText(const QString& path, const ImageRecognizer& recognize,
                          qint64& totalChars);
