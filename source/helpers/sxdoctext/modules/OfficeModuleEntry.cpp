// Looks up a module entry for the office-document extractor (see OfficeModules.h).
#include <cstdio>

#include "OfficeModules.h"
#include "system/LazyModule.h"

void* OfficeModuleEntry(CLazyModule& module, const char* symbol) {
    void* entry = module.Symbol(symbol);
    if (entry == nullptr) {
        std::fprintf(stderr, "sxdoctext: %s\n", module.Error().c_str());
    }
    return entry;
}
