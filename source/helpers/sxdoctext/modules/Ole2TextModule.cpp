// Entry of libsxofficeole2.so: the OLE2 formats (see OfficeModules.h).
#include "OfficeModules.h"
#include "Ole2Reader.h"

int SxOle2ToText(const char* bytes, size_t size, const SxOfficeOptions* options, const char* text,
                 size_t textSize, const SxModuleSink* sink) {
    return RunDocumentReader(Ole2ToText, bytes, size, options, text, textSize, sink);
}
