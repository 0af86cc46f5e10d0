// sxdoctext's Ole2ToText: the reader in libsxofficeole2.so, loaded on the first
// OLE2 document (see OfficeModules.h). Takes the place of Ole2Reader.cpp in the
// program.
#include "OfficeModules.h"
#include "Ole2Reader.h"
#include "system/LazyModule.h"

bool Ole2ToText(const std::string& bytes, const OfficeTextOptions& options, std::string& utf8Text) {
    static CLazyModule module(kOfficeOle2Module);
    static auto* const entry =
        reinterpret_cast<SxDocumentReader*>(OfficeModuleEntry(module, "SxOle2ToText"));
    return CallDocumentReader(entry, bytes, options, utf8Text);
}
