// Text of a web archive (mht, mhtml): the MIME message's page, that is the part
// named by multipart/related's "start" parameter or else its first text/html part,
// read by the HTML reader with the part's charset; an archive without HTML gives
// its plain-text parts. A file that is not MIME at all is read as an HTML page.
// Pure function, any thread.
#pragma once

#include <string>

#include "OfficeTextOptions.h"

// Appends the page's text to utf8Text. False when nothing in the file is text.
bool MhtToText(const std::string& bytes, const OfficeTextOptions& options, std::string& utf8Text);
