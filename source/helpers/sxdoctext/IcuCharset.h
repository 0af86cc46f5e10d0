// The part of the office-text layer's character-set conversion that needs ICU's
// converters and detector (Charset.h calls it for what it cannot do alone). The
// extractor program reaches it through a module loaded on first use
// (libsxcharset.so), so a document whose text needs no conversion never loads ICU.
// Free functions, no state; safe on any thread.
#pragma once

#include <cstddef>
#include <string>

namespace officetext {

// Appends the UTF-8 form of `length` bytes in `charset` (an ICU name or alias);
// undecodable bytes become U+FFFD. False (nothing appended) when ICU does not
// know the charset.
bool IcuToUtf8(const char* data, size_t length, const std::string& charset, std::string& out);

// True when ICU has a converter for the name.
bool IcuKnowsCharset(const std::string& charset);

// ICU's best guess at the charset of a sample of the bytes, as a name ICU can
// convert; empty when it has none.
std::string IcuDetectCharset(const char* data, size_t length);

}  // namespace officetext
