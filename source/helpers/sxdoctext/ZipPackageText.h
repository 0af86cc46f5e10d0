// Text of an open zip package: Open XML (docx, xlsx, xlsb, pptx), OpenDocument,
// EPUB and iWork '09, the reader chosen by the package's members
// (FormatSniffer.h). Whichever reader filled the package (ZipPackage.h), the text
// is the same. Pure function, any thread.
#pragma once

#include <string>

#include "OfficeTextOptions.h"

class CZipPackage;

// Appends the text of zip; false when no reader knows its kind or it fails.
bool ZipPackageToText(const CZipPackage& zip, const OfficeTextOptions& options,
                      std::string& utf8Text);
