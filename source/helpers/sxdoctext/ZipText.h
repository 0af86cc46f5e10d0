// Text of a zip-based office document: Open XML (docx, xlsx, xlsb, pptx),
// OpenDocument, EPUB and iWork '09, the reader chosen by the package's members
// (FormatSniffer.h), read through the archive layer (ArchiveZipPackage.h). The
// extractor program reads plain packages with its own zip reader
// (ZipDirectory.h) and reaches this one through a module loaded on first use
// (libsxofficezip.so), since the archive layer loads libraries that other
// documents never need. Pure function, any thread.
#pragma once

#include <string>

#include "OfficeTextOptions.h"

// Appends the text of the zip package in bytes; false when it is no readable zip
// or no reader knows its kind.
bool ZipToText(const std::string& bytes, const OfficeTextOptions& options, std::string& utf8Text);
