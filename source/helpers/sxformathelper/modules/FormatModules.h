// The shared modules of the special-format extractor, built beside sxformathelper
// and loaded by it on first use (system/LazyModule.h). Their entries take and give
// only C types (system/ModuleCall.h): the program links its C++ runtime statically
// and does without the framework's libraries, the modules use the shared ones.
//
//   libsxformatreaders.so  every kind but PDF, which the program reads itself
//                          (FormatDispatch.h), and the decoding of arguments that
//                          are not plain (program/PlainArgument.h): QtCore, ICU
//   libsxformatzip.so      the readers of formats kept in a zip container (OFD,
//                          diagrams, XMind, MindManager, Lighten, EasiNote), whose
//                          archive layer loads libarchive; loaded by the readers'
//                          module on the first such document
//
// A missing readers' module reads every document but a PDF as unreadable (status
// 1, nothing written); a missing zip module ends the run as an archive that cannot
// be read does: status 1, nothing written.
#pragma once

#include <cstddef>

#include "system/LazyModule.h"
#include "system/ModuleCall.h"

inline constexpr char kFormatReadersModule[] = "libsxformatreaders.so";
inline constexpr char kFormatZipModule[] = "libsxformatzip.so";

// The sink gets the argument decoded from the locale's encoding, as UTF-8.
SX_MODULE_ENTRY int SxDecodeLocalArgument(const char* argument, const SxModuleSink* sink);
// The sink gets the document's answer (FormatDispatch.h's ExtractAnswer); path is
// UTF-8.
SX_MODULE_ENTRY int SxExtractAnswer(const char* path, size_t pathSize, const SxModuleSink* sink);

// A zip format's reader: path and text in UTF-16 code units; text is what the
// caller's text held before, the sink gets all it holds after, as UTF-16 bytes.
using SxZipFormatReader = int(const char16_t* path, size_t pathUnits, long long limit,
                              const char16_t* text, size_t textUnits, const SxModuleSink* sink);
SX_MODULE_ENTRY SxZipFormatReader SxExtractOfd;
SX_MODULE_ENTRY SxZipFormatReader SxExtractEddx;
SX_MODULE_ENTRY SxZipFormatReader SxExtractXmind;
SX_MODULE_ENTRY SxZipFormatReader SxExtractMmap;
SX_MODULE_ENTRY SxZipFormatReader SxExtractLighten;
SX_MODULE_ENTRY SxZipFormatReader SxExtractEnbx;
