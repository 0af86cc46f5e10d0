// The text of one file by OCR: a path ending in ".pdf" (any letter case) is read
// page by page through libPdfCore, anything else is read whole as one encoded
// image. The answer maps page numbers in decimal from "1" to the page's text.
//
// PDF page loop: pages 1..n are rendered and recognised in turn; the loop stops
// after page 5 when that page is blank (white space only), after any page whose
// text is longer than kMaxPageChars UTF-16 units, and once the time-out has passed
// since the loop began (tested after each page). A stopping page keeps its entry.
// Only regular files are read (never a device, pipe or folder).
//
// Thread: the caller's (the helper's main thread); the recogniser is called in
// page order on that thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>
#include <functional>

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
// The helper's own limits, below the client's waits of 31 and 5.5 minutes.
inline constexpr int kPdfTimeoutMs = 1800000;
inline constexpr int kImageTimeoutMs = 300000;

bool IsPdfPath(const QString& path);

// The pages of a PDF; empty when it cannot be opened or has no pages.
// totalChars receives the sum of the page texts' lengths.
QVariantMap ReadPdfPages(const QString& path, int timeoutMs, const ImageRecognizer& recognize,
                         qint64& totalChars, const PdfPageApi& pdf = PdfCorePageApi());

// {"1": text} of an image file; empty when the file cannot be read.
QVariantMap ReadImageText(const QString& path, const ImageRecognizer& recognize,
                          qint64& totalChars);
