// Text of MIME leaf parts (see MimeText.h).
#include "MimeText.h"

#include <algorithm>

#include "Charset.h"
#include "HtmlReader.h"
#include "MimeEntity.h"
#include "Utf8Cut.h"

using namespace officetext;

bool IsTextPart(const CMimeEntity& part) {
    return part.MediaType() == "text/plain" || part.MediaType() == "text/html";
}

bool AppendPartText(const CMimeEntity& part, const OfficeTextOptions& options,
                    std::string& utf8Text) {
    const std::string charset = part.Param("charset");
    if (part.MediaType() == "text/html") {
        return HtmlToTextWithCharset(part.Body(), charset, options, utf8Text);
    }
    if (part.MediaType() != "text/plain") {
        return false;
    }
    const std::string& body = part.Body();
    std::string text;
    if (charset.empty() || !ToUtf8(body.data(), body.size(), charset, text)) {
        text.clear();
        ToUtf8(body.data(), body.size(), DetectCharset(body.data(), body.size()), text);
    }
    // Mail lines end in CRLF; old Mac text in a lone CR. One byte stays free for
    // the line end that closes the part.
    const size_t room = options.maxTextBytes - std::min(options.maxTextBytes, utf8Text.size() + 1);
    text.resize(Utf8PrefixLength(text.data(), text.size(), room));
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            utf8Text += text[i];
        } else if (i + 1 >= text.size() || text[i + 1] != '\n') {
            utf8Text += '\n';
        }
    }
    if (!utf8Text.empty() && utf8Text.back() != '\n' && utf8Text.size() < options.maxTextBytes) {
        utf8Text += '\n';
    }
    return true;
}
