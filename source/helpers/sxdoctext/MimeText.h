// Text of one MIME leaf part, shared by the mail and web-archive readers:
// text/plain decoded from its charset (line ends made LF), text/html through the
// HTML reader with the part's charset. Pure functions, any thread.
#pragma once

#include <string>

#include "OfficeTextOptions.h"

class CMimeEntity;

// True for the media types AppendPartText reads.
bool IsTextPart(const CMimeEntity& part);

// Appends the part's text to utf8Text; false when the part is not text.
bool AppendPartText(const CMimeEntity& part, const OfficeTextOptions& options,
                    std::string& utf8Text);
