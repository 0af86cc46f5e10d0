// Text of any OLE2 compound document the office-text layer reads: binary Word
// (doc, dot, wps), Excel (xls, xlt, et) and PowerPoint (ppt, pps, pot, dps). The
// reader is chosen by the streams the file holds, not by its suffix: Kingsoft's
// WPS, ET and DPS files carry the same streams as their Microsoft counterparts.
// One call per document, any thread.
#pragma once

#include <string>

#include "OfficeTextOptions.h"

// Appends the document's text to utf8Text. False when the bytes are not an OLE2
// file, hold none of the known streams, or the stream cannot be read.
bool Ole2ToText(const std::string& bytes, const OfficeTextOptions& options, std::string& utf8Text);
