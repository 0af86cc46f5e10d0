// Fuzzes the RTF reader: any bytes after "{\rtf" must be read without a crash, a
// hang or a read outside the input; the text must stay within its byte limit and
// be well-formed UTF-8 (so never cut inside a character).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Charset.h"
#include "RtfReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    OfficeTextOptions options;
    options.maxTextBytes = 1 << 16;  // small, so inputs reach the cut
    options.maxDepth = 32;
    // Half the inputs get the signature, so the parser proper is reached at once.
    std::string bytes = (size > 0 && data[0] & 1) ? "{\\rtf1 " : "";
    bytes.append(reinterpret_cast<const char*>(data), size);
    std::string text;
    RtfToText(bytes, options, text);
    if (text.size() > options.maxTextBytes) {
        std::abort();
    }
    if (!officetext::IsValidUtf8(text.data(), text.size())) {
        std::abort();
    }
    return 0;
}
