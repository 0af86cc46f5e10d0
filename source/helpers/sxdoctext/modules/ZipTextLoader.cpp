// sxdoctext's ZipToText: the reader in libsxofficezip.so, loaded on the first zip
// document (see OfficeModules.h). Takes the place of ZipText.cpp in the program.
#include "OfficeModules.h"
#include "ZipText.h"
#include "system/LazyModule.h"

bool ZipToText(const std::string& bytes, const OfficeTextOptions& options, std::string& utf8Text) {
    static CLazyModule module(kOfficeZipModule);
    static auto* const entry =
        reinterpret_cast<decltype(&SxZipToText)>(OfficeModuleEntry(module, "SxZipToText"));
    return entry != nullptr && entry(bytes, options, utf8Text);
}
