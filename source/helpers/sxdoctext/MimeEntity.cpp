// MIME entity parser (format in MimeEntity.h). One thread per entity.
#include "MimeEntity.h"

#include <algorithm>
#include <cctype>

#include "Charset.h"
#include "HexPair.h"

using namespace officetext;

namespace {

// Real mail nests a few levels; each level scans its body again, so a deep fake
// nesting would cost its depth times its size.
constexpr int kMaxNesting = 32;

std::string Lower(std::string_view s) {
    std::string lower(s);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

std::string_view Trim(std::string_view s) {
    const size_t first = s.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    const size_t last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

// The line starting at `at` without its line end; `next` is where the next begins.
std::string_view LineAt(std::string_view text, size_t at, size_t& next) {
    // For "a\r\nb" from 0 the line feed is at 2, so next is 3 and the \r is cut to leave "a".
    // Without a line feed next is the text's size, which ends the callers' loops.
    const size_t lf = text.find('\n', at);
    next = lf == std::string_view::npos ? text.size() : lf + 1;
    size_t end = lf == std::string_view::npos ? text.size() : lf;
    if (end > at && text[end - 1] == '\r') {
        --end;
    }
    return text.substr(at, end - at);
}

// "Name:" at the start of a line.
bool IsHeaderLine(std::string_view line) {
    const size_t colon = line.find(':');
    if (colon == 0 || colon == std::string_view::npos) {
        return false;
    }
    // Field names in practice: letters, digits, '-' and '_' (markup never passes).
    return std::all_of(line.begin(), line.begin() + colon, [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
    });
}

int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    if (c == '+') {
        return 62;
    }
    if (c == '/') {
        return 63;
    }
    return -1;
}

// Gathers four characters of 6 bits into 24 bits, then writes three bytes: TWFu gives 19, 22, 5
// and 46, together 0x4D616E, which is "Man". Decoding stops at the first '='.
std::string DecodeBase64(std::string_view text) {
    std::string out;
    out.reserve(text.size() / 4 * 3);
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        if (c == '=') {
            break;
        }
        const int value = Base64Value(c);
        if (value < 0) {
            continue;  // line breaks and stray characters
        }
        bits = (bits << 6) | uint32_t(value);
        if (++count == 4) {
            out += static_cast<char>(bits >> 16);
            out += static_cast<char>(bits >> 8);
            out += static_cast<char>(bits);
            bits = 0;
            count = 0;
        }
    }
    // Two characters left hold 12 bits, of which the top 8 are a byte: TQ is 19 * 64 + 16 = 1232,
    // and 1232 >> 4 is 77, 'M'. Three hold 18 bits and give two bytes. A single one has only 6
    // bits and is dropped.
    if (count == 2) {
        out += static_cast<char>(bits >> 4);
    }
    if (count == 3) {
        out += static_cast<char>(bits >> 10);
        out += static_cast<char>(bits >> 2);
    }
    return out;
}

// Quoted-printable; in encoded words ('Q') an underscore stands for a space.
std::string DecodeQuotedPrintable(std::string_view text, bool encodedWord) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '_' && encodedWord) {
            out += ' ';
        } else if (c != '=') {
            out += c;
        } else if (const int byte = HexPairValue(text, i + 1); byte >= 0) {
            out += static_cast<char>(byte);
            // Skips the two hex digits; the loop's ++i then steps past the '='. For "=41" at i the
            // byte is 0x41 and reading resumes at i + 3.
            i += 2;
        } else {
            // A soft line break "=" CRLF joins lines; a stray '=' stays.
            size_t j = i + 1;
            while (j < text.size() && (text[j] == ' ' || text[j] == '\t')) {
                ++j;
            }
            if (j < text.size() && text[j] == '\r') {
                ++j;
            }
            if (j < text.size() && text[j] == '\n') {
                // j is on the line feed, so ++i resumes with the next line's first character;
                // blanks between the '=' and the line end go with the break.
                i = j;
            } else if (j >= text.size()) {
                i = j;
            } else {
                out += c;
            }
        }
    }
    return out;
}

// Text outside encoded words: UTF-8 when valid, else the detector's guess.
void AppendRaw(std::string_view raw, std::string& out) {
    if (IsValidUtf8(raw.data(), raw.size())) {
        out.append(raw);
        return;
    }
    ToUtf8(raw.data(), raw.size(), DetectCharset(raw.data(), raw.size()), out);
}

// Finds `what` in value[from, from + window): encoded words are short (75
// characters by the standard), and a bounded search keeps a header full of stray
// "=?" from costing its length squared.
size_t FindNear(std::string_view value, std::string_view what, size_t from, size_t window) {
    if (from > value.size()) {
        return std::string_view::npos;
    }
    const size_t found = value.substr(from, window).find(what);
    return found == std::string_view::npos ? found : from + found;
}

// Decodes the encoded word starting at value[at]; false when there is none.
bool DecodeWord(std::string_view value, size_t at, size_t& end, std::string& out) {
    constexpr size_t kMaxCharsetName = 64;
    constexpr size_t kMaxWordText = 4096;  // tolerant of writers that ignore the limit
    // The encoding must be a single character, so the next '?' is required exactly two past q1.
    // For "=?utf-8?Q?a_b?=" at 0, q1 is 7, q2 is 9, close is 13 and end is 15.
    const size_t q1 = FindNear(value, "?", at + 2, kMaxCharsetName);
    const size_t q2 = q1 == std::string_view::npos ? q1 : q1 + 2;
    if (q2 == std::string_view::npos || q2 >= value.size() || value[q2] != '?') {
        return false;
    }
    // The search begins after q2 because the text may itself start with '=', as in "?Q?=41?=",
    // where q2 and that '=' would pass for the closing mark.
    const size_t close = FindNear(value, "?=", q2 + 1, kMaxWordText);
    if (close == std::string_view::npos) {
        return false;
    }
    std::string charset(value.substr(at + 2, q1 - at - 2));
    charset = charset.substr(0, charset.find('*'));  // RFC 2231 language suffix
    const char encoding =
        static_cast<char>(std::toupper(static_cast<unsigned char>(value[q1 + 1])));
    const std::string_view text = value.substr(q2 + 1, close - q2 - 1);
    std::string bytes;
    if (encoding == 'B') {
        bytes = DecodeBase64(text);
    } else if (encoding == 'Q') {
        bytes = DecodeQuotedPrintable(text, true);
    } else {
        return false;
    }
    if (!ToUtf8(bytes.data(), bytes.size(), charset, out)) {
        AppendRaw(bytes, out);
    }
    end = close + 2;
    return true;
}

// Walks the value as plain stretches and encoded words in turn. The word after a stretch is
// decoded before the stretch is written, because whether white space is kept depends on both its
// neighbours being words.
std::string DecodeHeaderValue(std::string_view value) {
    std::string out;
    size_t at = 0;
    bool lastWasWord = false;
    while (at < value.size()) {
        const size_t start = value.find("=?", at);
        std::string_view between =
            value.substr(at, start == std::string_view::npos ? value.npos : start - at);
        size_t end = 0;
        std::string word;
        const bool isWord = start != std::string_view::npos && DecodeWord(value, start, end, word);
        // White space between two encoded words is not part of the text.
        if (!(lastWasWord && isWord && Trim(between).empty())) {
            AppendRaw(between, out);
        }
        if (start == std::string_view::npos) {
            break;
        }
        // A false start is copied as text and scanning resumes right after it, so at moves forward
        // and the loop ends.
        if (!isWord) {
            out += "=?";
            at = start + 2;
            lastWasWord = false;
            continue;
        }
        out += word;
        at = end;
        lastWasWord = true;
    }
    return out;
}

}  // namespace

// False when the bytes do not open with a header line, which is how MhtToText recognizes a plain
// page. Headers are added to m_headers without clearing it, so parse into a fresh entity.
bool CMimeEntity::Parse(std::string_view bytes, int maxDepth) {
    maxDepth = std::min(maxDepth, kMaxNesting);
    const size_t bodyAt = ReadHeaders(bytes);
    if (m_headers.empty()) {
        return false;
    }
    ParseBody(bytes.substr(std::min(bodyAt, bytes.size())), maxDepth);
    return true;
}

// Unlike Parse, this accepts a part without headers, which MIME allows. A part "\r\nHello" begins
// with an empty line, so bodyAt is 2 and the body is "Hello".
void CMimeEntity::ParsePart(std::string_view bytes, int maxDepth) {
    size_t bodyAt = ReadHeaders(bytes);
    if (m_headers.empty()) {
        // No header block: a leading empty line ends it, else all of it is body.
        size_t next = 0;
        bodyAt = LineAt(bytes, 0, next).empty() ? next : 0;
    }
    ParseBody(bytes.substr(std::min(bodyAt, bytes.size())), maxDepth);
}

// The content type must be read first, since the boundary comes from its parameters. At depth 0,
// or without a boundary, a multipart body is not split but kept as this entity's own body.
void CMimeEntity::ParseBody(std::string_view body, int maxDepth) {
    ReadContentType();
    if (maxDepth > 0 && IsMultipart() && !Param("boundary").empty()) {
        SplitMultipart(body, maxDepth - 1);
        return;
    }
    DecodeBody(body);
    // An enclosed message is parsed from the decoded body, so a base64 one works too. m_body stays
    // filled beside the new part, and a body without headers adds no part.
    if (maxDepth > 0 && m_mediaType == "message/rfc822") {
        CMimeEntity inner;
        if (inner.Parse(m_body, maxDepth - 1)) {
            m_parts.push_back(std::move(inner));
        }
    }
}

// Reads the header block; returns where the body starts.
size_t CMimeEntity::ReadHeaders(std::string_view bytes) {
    size_t at = 0, next = 0;
    std::string_view line = LineAt(bytes, at, next);
    if (line.rfind("From ", 0) == 0) {
        at = next;  // an mbox separator line
    }
    // Read again because at may have moved past the separator. The first line must be a header; if
    // not, 0 is returned with m_headers empty, which is what both callers test.
    line = LineAt(bytes, at, next);
    if (!IsHeaderLine(line)) {
        return 0;
    }
    while (at < bytes.size()) {
        line = LineAt(bytes, at, next);
        at = next;
        if (line.empty()) {
            break;
        }
        // A line starting with a blank continues the previous field: "Subject: a" followed by " b"
        // gives "a b". A line that is neither a continuation nor a header is ignored.
        if ((line[0] == ' ' || line[0] == '\t') && !m_headers.empty()) {
            m_headers.back().second += ' ';
            m_headers.back().second += std::string(Trim(line));
        } else if (IsHeaderLine(line)) {
            const size_t colon = line.find(':');
            m_headers.emplace_back(Lower(line.substr(0, colon)),
                                   std::string(Trim(line.substr(colon + 1))));
        }
    }
    return at;
}

void CMimeEntity::ReadContentType() {
    const std::string value = Header("content-type");
    const size_t semicolon = value.find(';');
    const std::string type = Lower(Trim(std::string_view(value).substr(0, semicolon)));
    if (type.find('/') != std::string::npos) {
        m_mediaType = type;
    }
    // Here at stands on the ';' before a parameter. In "text/html; charset=utf-8" it is 9 and
    // equals is 18, and the name between them trims to "charset".
    for (size_t at = semicolon; at != std::string::npos && at < value.size();) {
        const size_t equals = value.find('=', at + 1);
        if (equals == std::string::npos) {
            break;
        }
        const std::string name =
            Lower(Trim(std::string_view(value).substr(at + 1, equals - at - 1)));
        size_t valueAt = equals + 1;
        while (valueAt < value.size() && (value[valueAt] == ' ' || value[valueAt] == '\t')) {
            ++valueAt;
        }
        std::string parameter;
        if (valueAt < value.size() && value[valueAt] == '"') {
            const size_t quote = value.find('"', valueAt + 1);
            // The next ';' is sought after the closing quote, so one inside the quotes belongs to
            // the value. An unclosed quote takes the rest and ends the loop.
            parameter =
                value.substr(valueAt + 1, quote == std::string::npos ? quote : quote - valueAt - 1);
            at = quote == std::string::npos ? quote : value.find(';', quote);
        } else {
            at = value.find(';', valueAt);
            parameter = std::string(Trim(std::string_view(value).substr(
                valueAt, at == std::string::npos ? at : at - valueAt)));
        }
        m_params.emplace_back(name, parameter);
    }
}

// Parts lie between lines "--boundary"; the line end before a delimiter belongs to
// it. A body cut before its closing delimiter still gives its last part.
void CMimeEntity::SplitMultipart(std::string_view body, int maxDepth) {
    const std::string delimiter = "--" + Param("boundary");
    // While this is npos no part is open, which drops the text before the first delimiter.
    size_t partStart = std::string_view::npos;
    const auto addPart = [&](size_t partEnd) {
        if (partStart == std::string_view::npos) {
            return;
        }
        // Only one line end is removed, \n and then \r, so blank lines that close the part's own
        // text stay.
        if (partEnd > partStart && body[partEnd - 1] == '\n') {
            --partEnd;
        }
        if (partEnd > partStart && body[partEnd - 1] == '\r') {
            --partEnd;
        }
        CMimeEntity part;
        part.ParsePart(body.substr(partStart, partEnd - partStart), maxDepth);
        m_parts.push_back(std::move(part));
    };
    for (size_t at = 0, next = 0; at < body.size(); at = next) {
        const std::string_view line = LineAt(body, at, next);
        if (line.rfind(delimiter, 0) != 0) {
            continue;
        }
        const std::string_view rest = line.substr(delimiter.size());
        // With boundary "x", the line "--x--" closes and "--x", trailing blanks allowed, opens the
        // next part, while "--xy" is passed over as ordinary text.
        const bool closing = rest.rfind("--", 0) == 0;
        if (!closing && !Trim(rest).empty()) {
            continue;  // a longer boundary, or text
        }
        addPart(at);
        partStart = std::string_view::npos;
        if (closing) {
            return;
        }
        partStart = next;
    }
    addPart(body.size());
}

// Header values come trimmed from ReadHeaders, so the whole value is compared; 7bit, 8bit and
// unknown encodings are copied as they are.
void CMimeEntity::DecodeBody(std::string_view body) {
    const std::string encoding = Lower(Header("content-transfer-encoding"));
    if (encoding == "base64") {
        m_body = DecodeBase64(body);
    } else if (encoding == "quoted-printable") {
        m_body = DecodeQuotedPrintable(body, false);
    } else {
        m_body.assign(body);
    }
}

// Names are stored in lower case, so the lookup ignores case. The first of repeated fields wins,
// and a missing field looks the same as an empty one.
std::string CMimeEntity::Header(std::string_view name) const {
    const std::string lower = Lower(name);
    for (const auto& header : m_headers) {
        if (header.first == lower) {
            return header.second;
        }
    }
    return std::string();
}

std::string CMimeEntity::DecodedHeader(std::string_view name) const {
    return DecodeHeaderValue(Header(name));
}

// The name must be given in lower case: stored names are lowered, but this one is not. The first
// of duplicates wins.
std::string CMimeEntity::Param(std::string_view name) const {
    for (const auto& param : m_params) {
        if (param.first == name) {
            return param.second;
        }
    }
    return std::string();
}

// Compares only the beginning, so "attachment; filename=a.txt" counts; a missing header gives
// false.
bool CMimeEntity::IsAttachment() const {
    return Lower(Header("content-disposition")).rfind("attachment", 0) == 0;
}
