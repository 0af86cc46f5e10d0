// Text of Apple iWork documents (pages, numbers, keynote) of the XML generation
// (iWork '08/'09): a zip whose index.xml (Pages, Numbers) or index.apxl
// (Keynote) holds the document; its paragraphs (<sf:p>, list items <sf:li>) and
// cells are laid out as flowing markup. The later generation (Index/*.iwa,
// Snappy-framed protocol buffers) is not read. Pure function, any thread.
#pragma once

#include <string>

#include "OfficeTextOptions.h"
#include "ZipPackage.h"

// False when the package has no readable index.xml or index.apxl.
bool IWorkToText(const CZipPackage& zip, const OfficeTextOptions& options, std::string& utf8Text);
