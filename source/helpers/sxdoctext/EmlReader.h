// Text of a mail message (eml): its From, To, Cc, Subject and Date headers decoded,
// one "Name: value" line each, a blank line, then the text of its body: of each
// multipart/alternative the plain-text version when it has text, else the HTML one;
// every inline text part of other multiparts in order; attached mails the same way.
// Attachments are not read. Pure function, any thread.
#pragma once

#include <string>

#include "OfficeTextOptions.h"

// Appends the mail's text to utf8Text. False when the bytes do not start with a
// mail header.
bool EmlToText(const std::string& bytes, const OfficeTextOptions& options, std::string& utf8Text);
