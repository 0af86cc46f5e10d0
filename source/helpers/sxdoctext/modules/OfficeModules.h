// The shared modules of the office-document extractor: code whose libraries are
// heavy to load and that most documents never need, built beside sxdoctext and
// loaded by it on first use (system/LazyModule.h). Each module exports one entry
// per function (C names, so dlsym finds them); the program's stand-ins of the same
// functions (the *Loader.cpp files) call them, and a module that cannot be loaded
// makes its documents read as unreadable ones: no text, one line on standard error.
//
//   libsxofficezip.so   zip-based formats (ZipText.h) that the program's own zip
//                       reader leaves (ZipDirectory.h): the archive layer, libarchive, Qt
//   libsxofficeole2.so  OLE2 formats (Ole2Reader.h): libgsf, GLib
//   libsxcharset.so     conversions that need ICU (IcuCharset.h)
//
// The entries take and give only C types (system/ModuleCall.h): the program links
// its C++ runtime statically, the modules use the shared one. A text a function
// appends to goes in whole and comes back whole through the sink, so a module
// sees what the linked-in function saw.
#pragma once

#include <cstddef>
#include <string>

#include "OfficeTextOptions.h"
#include "system/LazyModule.h"
#include "system/ModuleCall.h"

inline constexpr char kOfficeZipModule[] = "libsxofficezip.so";
inline constexpr char kOfficeOle2Module[] = "libsxofficeole2.so";
inline constexpr char kCharsetModule[] = "libsxcharset.so";

extern "C" {
// OfficeTextOptions in C types.
struct SxOfficeOptions {
    int tableStyle;
    int linkStyle;
    const char* listPrefix;
    size_t listPrefixSize;
    size_t maxTextBytes;
    size_t maxMemberBytes;
    size_t maxTotalBytes;
    int maxDepth;
};
}

// A reader over a document's bytes: text (textSize bytes) is what the caller's
// string held before, the sink gets all it holds after.
using SxDocumentReader = int(const char* bytes, size_t size, const SxOfficeOptions* options,
                             const char* text, size_t textSize, const SxModuleSink* sink);

SX_MODULE_ENTRY int SxZipToText(const char* bytes, size_t size, const SxOfficeOptions* options,
                                const char* text, size_t textSize, const SxModuleSink* sink);
SX_MODULE_ENTRY int SxOle2ToText(const char* bytes, size_t size, const SxOfficeOptions* options,
                                 const char* text, size_t textSize, const SxModuleSink* sink);
// The sink gets the text IcuToUtf8 appends (it only ever appends).
SX_MODULE_ENTRY int SxIcuToUtf8(const char* data, size_t size, const char* charset,
                                size_t charsetSize, const SxModuleSink* sink);
SX_MODULE_ENTRY int SxIcuKnowsCharset(const char* charset, size_t charsetSize,
                                      const SxModuleSink* sink);
// The sink gets the name of the charset detected, or nothing.
SX_MODULE_ENTRY int SxIcuDetectCharset(const char* data, size_t size, const SxModuleSink* sink);

// The entry named symbol of module, or null after one line on standard error that
// says why the module or the entry is missing.
void* OfficeModuleEntry(CLazyModule& module, const char* symbol);
// The options in C types; they point into options, which must outlive them.
SxOfficeOptions ToModuleOptions(const OfficeTextOptions& options);
OfficeTextOptions FromModuleOptions(const SxOfficeOptions& options);
// Calls a reader entry (null: the module is missing, read as false) with the
// caller's text, which it replaces with the module's.
bool CallDocumentReader(SxDocumentReader* entry, const std::string& bytes,
                        const OfficeTextOptions& options, std::string& text);
// Module side of a reader entry: runs reader over copies of the inputs.
int RunDocumentReader(bool (*reader)(const std::string&, const OfficeTextOptions&, std::string&),
                      const char* bytes, size_t size, const SxOfficeOptions* options,
                      const char* text, size_t textSize, const SxModuleSink* sink);
