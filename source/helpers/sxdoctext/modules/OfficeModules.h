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
// The module and the program are built from the same sources with the same
// compiler, so the entries take C++ types (std::string, OfficeTextOptions).
#pragma once

#include <cstddef>
#include <string>

#include "OfficeTextOptions.h"
#include "system/LazyModule.h"

inline constexpr char kOfficeZipModule[] = "libsxofficezip.so";
inline constexpr char kOfficeOle2Module[] = "libsxofficeole2.so";
inline constexpr char kCharsetModule[] = "libsxcharset.so";

SX_MODULE_ENTRY bool SxZipToText(const std::string& bytes, const OfficeTextOptions& options,
                                 std::string& utf8Text);
SX_MODULE_ENTRY bool SxOle2ToText(const std::string& bytes, const OfficeTextOptions& options,
                                  std::string& utf8Text);
SX_MODULE_ENTRY bool SxIcuToUtf8(const char* data, size_t length, const std::string& charset,
                                 std::string& out);
SX_MODULE_ENTRY bool SxIcuKnowsCharset(const std::string& charset);
SX_MODULE_ENTRY void SxIcuDetectCharset(const char* data, size_t length, std::string& charset);

// The entry named symbol of module, or null after one line on standard error that
// says why the module or the entry is missing.
void* OfficeModuleEntry(CLazyModule& module, const char* symbol);
