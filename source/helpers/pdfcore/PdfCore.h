// libPdfCore: the PDF library the extractor and the OCR helper call, our own layer
// over poppler-cpp standing in for a closed PDF kit. It gives a document's text
// (pages joined by "\r\n\r\n") and each page rendered as a PNG image; it does not
// decrypt locked documents, edit, or report why a document failed. Only regular
// files are opened, and they are read where needed, never whole into memory.
// C linkage, so programs load it as libPdfCore.so; every function may be called
// from any thread on its own handle; poppler's diagnostics are silenced.
#pragma once

#include <cstdint>

class QByteArray;

// The library hides everything else, so its link can drop what these never call.
#define SX_PDFCORE_API __attribute__((visibility("default")))

extern "C" {

// Opens the PDF at utf8Path; null when it cannot be opened or is locked.
SX_PDFCORE_API void* OpenPdf(const char* utf8Path);
// The number of pages; below 1 means none (also for a null handle).
SX_PDFCORE_API int GetPdfPageCount(void* document);
// Renders page pageIndex (0-based) into image as PNG. The array is cleared first,
// so a page that cannot be rendered leaves it empty, never holding an older page.
SX_PDFCORE_API void GetPdfPageImage(void* document, int pageIndex, QByteArray* image);
// Releases a handle of OpenPdf; null is ignored.
SX_PDFCORE_API void ClosePdf(void* document);

// Writes the document's text as UTF-8 at the start of buffer: the pages' texts
// joined by "\r\n\r\n", cut to capacity bytes on a character boundary. Returns
// the number of bytes written, or 0 when the document cannot be opened, is
// locked, or none of its pages holds text (a scanned PDF).
SX_PDFCORE_API int32_t GetPdfText(const char* utf8Path, char* buffer, int capacity);
}
