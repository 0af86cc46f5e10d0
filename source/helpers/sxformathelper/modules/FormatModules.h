// The shared module of the special-format extractor: the readers of formats kept
// in a zip container (OFD, diagrams, XMind, MindManager, Lighten, EasiNote), whose
// archive layer loads libarchive and the libraries under it. It is built beside
// sxformathelper and loaded by it on the first such document
// (system/LazyModule.h); the program's stand-ins of the readers
// (ZipFormatsLoader.cpp) call its entries. A module that cannot be loaded ends the
// run as an archive that cannot be read does: status 1, nothing written.
//
// The module and the program are built from the same sources with the same
// compiler and Qt, so the entries take Qt types.
#pragma once

#include <QString>
#include <QtGlobal>

#include "system/LazyModule.h"

inline constexpr char kFormatZipModule[] = "libsxformatzip.so";

SX_MODULE_ENTRY void SxExtractOfd(QString& text, const QString& path, qint64 limit);
SX_MODULE_ENTRY void SxExtractEddx(QString& text, const QString& path, qint64 limit);
SX_MODULE_ENTRY void SxExtractXmind(QString& text, const QString& path, qint64 limit);
SX_MODULE_ENTRY void SxExtractMmap(QString& text, const QString& path, qint64 limit);
SX_MODULE_ENTRY void SxExtractLighten(QString& text, const QString& path, qint64 limit);
SX_MODULE_ENTRY void SxExtractEnbx(QString& text, const QString& path, qint64 limit);
