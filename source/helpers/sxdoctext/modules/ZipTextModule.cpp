// Entry of libsxofficezip.so: the zip-based office formats (see OfficeModules.h).
#include "OfficeModules.h"
#include "ZipText.h"

int SxZipToText(const char* bytes, size_t size, const SxOfficeOptions* options, const char* text,
                size_t textSize, const SxModuleSink* sink) {
    return RunDocumentReader(ZipToText, bytes, size, options, text, textSize, sink);
}
