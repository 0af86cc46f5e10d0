// Text of an HTML page (htm*, xht*, shtm*, and the HTML parts of web archives and
// mail), by our own tolerant tag scanner: the title, then the body's text with
// block elements on lines of their own, tables as one line per row with
// tab-separated cells, list items with the list prefix, links as their text, and
// entities decoded. Script, style and the rest of the head are dropped.
// Pure functions, any thread.
//
// Charset: a byte-order mark wins, then the charset the container names (MIME),
// then <meta charset="…"> or <meta http-equiv="Content-Type" content="…; charset=…">
// near the top, else UTF-8 when the bytes are valid UTF-8, else ICU's guess.
#pragma once

#include <string>

#include "OfficeTextOptions.h"

// Appends the page's text to utf8Text. False only when the bytes are empty.
bool HtmlToText(const std::string& bytes, const OfficeTextOptions& options, std::string& utf8Text);

// The same with the charset a container gave for the bytes (empty when none).
bool HtmlToTextWithCharset(const std::string& bytes, const std::string& charset,
                           const OfficeTextOptions& options, std::string& utf8Text);
