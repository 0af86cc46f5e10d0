// Fuzzes the mail, web-archive and HTML readers: MIME headers and encoded words,
// multipart splitting, transfer decodings, charsets and the tag scanner. The first
// input byte picks the reader; the text must stay within its byte limit and be
// well-formed UTF-8.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Charset.h"
#include "EmlReader.h"
#include "HtmlReader.h"
#include "MhtReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    OfficeTextOptions options;
    options.maxTextBytes = 1 << 16;
    options.maxDepth = 16;
    std::string text;
    switch (data[0] % 3) {
        case 0:
            EmlToText(bytes, options, text);
            break;
        case 1:
            MhtToText(bytes, options, text);
            break;
        default:
            HtmlToText(bytes, options, text);
            break;
    }
    if (text.size() > options.maxTextBytes) {
        std::abort();
    }
    if (!officetext::IsValidUtf8(text.data(), text.size())) {
        std::abort();
    }
    return 0;
}
