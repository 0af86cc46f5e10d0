// Character-set conversion (see Charset.h): what needs no converter here, the
// rest through ICU (IcuCharset.h). Free functions, any thread.
#include "Charset.h"

#include <algorithm>
#include <cctype>

#include "IcuCharset.h"

namespace officetext {
namespace {

// Brings text in a named or guessed charset to UTF-8. ToUtf8 maps the label through Canonical,
// copies the bytes when conversion would change nothing and otherwise hands them to ICU.
// CodePageCharset and DetectCharset supply labels for it, while AppendUtf16Le and AppendCodePoint
// encode UTF-8 by hand. The only static data are constant tables, so the functions can be called
// in any order.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Labels whose strict reading loses text that their writers meant.
std::string Canonical(const std::string& charset) {
    static const struct {
        const char* label;
        const char* name;
    } kAliases[] = {
        {"gb2312", "GBK"},
        {"gb_2312-80", "GBK"},
        {"x-gbk", "GBK"},
        {"iso-8859-1", "windows-1252"},
        {"latin1", "windows-1252"},
        {"us-ascii", "windows-1252"},
        {"ascii", "windows-1252"},
        {"shift_jis", "windows-932"},
        {"shift-jis", "windows-932"},
        {"x-sjis", "windows-932"},
        {"euc-kr", "windows-949"},
        {"ks_c_5601-1987", "windows-949"},
        {"utf8", "UTF-8"},
        {"cp65001", "UTF-8"},
        {"unicode-1-1-utf-8", "UTF-8"},
    };
    // Only the lookup ignores case: "Latin1" becomes "windows-1252", while a label without an
    // alias is returned in its own spelling.
    const std::string lower = Lower(charset);
    for (const auto& alias : kAliases) {
        if (lower == alias.label) {
            return alias.name;
        }
    }
    return charset;
}

// A charset name as ICU compares names: lower case, without "-", "_" and " ".
std::string CompactName(const std::string& name) {
    // "UTF-8", "utf_8" and "Utf 8" all end up as "utf8".
    std::string key;
    for (const char c : Lower(name)) {
        if (c != '-' && c != '_' && c != ' ') {
            key += c;
        }
    }
    return key;
}

// Windows code pages every ICU build converts as "windows-N".
bool IsCommonWindowsCodePage(int codePage) {
    // A code page listed here spares CodePageCharset the question to ICU.
    static const int kCommon[] = {874,  932,  936,  949,  950,  1250, 1251,
                                  1252, 1253, 1254, 1255, 1256, 1257, 1258};
    return std::find(std::begin(kCommon), std::end(kCommon), codePage) != std::end(kCommon);
}

// Text that every reading of its charset leaves as it is needs no converter.
bool IsUnchangedByConversion(const char* data, size_t length, const std::string& canonical) {
    const std::string key = CompactName(canonical);
    if (key == "utf8") {
        // Malformed text labelled UTF-8 gives false here, so ToUtf8 sends it through the converter
        // instead of copying bad bytes.
        return IsValidUtf8(data, length);
    }
    // Bytes below 0x80 are the same in windows-1252 and UTF-8. A single higher byte needs a longer
    // UTF-8 form and sends the whole text to ICU; empty text counts as unchanged.
    return key == "windows1252" && std::all_of(data, data + length, [](char c) {
               return static_cast<unsigned char>(c) < 0x80;
           });
}

}  // namespace

bool ToUtf8(const char* data, size_t length, const std::string& charset, std::string& out) {
    if (charset.empty()) {
        return false;
    }
    const std::string canonical = Canonical(charset);
    if (IsUnchangedByConversion(data, length, canonical)) {
        out.append(data, length);
        return true;
    }
    return IcuToUtf8(data, length, canonical, out);
}

std::string CodePageCharset(int windowsCodePage) {
    if (windowsCodePage == 65001) {
        return "UTF-8";
    }
    if (windowsCodePage == 10000) {
        return "macintosh";
    }
    if (windowsCodePage <= 0) {
        return "windows-1252";
    }
    // The "windows-" name is tried before the "ibm-" one: 1251 is answered from the table, while
    // 437 is asked for as "windows-437" and, if ICU does not know that, as "ibm-437".
    const std::string name = "windows-" + std::to_string(windowsCodePage);
    if (IsCommonWindowsCodePage(windowsCodePage) || IcuKnowsCharset(name)) {
        return name;
    }
    const std::string ibm = "ibm-" + std::to_string(windowsCodePage);
    if (IcuKnowsCharset(ibm)) {
        return ibm;
    }
    return "windows-1252";
}

void AppendCodePoint(char32_t c, std::string& out) {
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
        c = 0xFFFD;
    }
    // The range decides the length: U+20AC lies below 0x10000 and becomes the three bytes E2 82
    // AC.
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void AppendUtf16Le(const char* data, size_t byteLength, std::string& out) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    const size_t units = byteLength / 2;
    for (size_t i = 0; i < units; ++i) {
        char32_t unit = bytes[2 * i] | (bytes[2 * i + 1] << 8);
        // The test i + 1 < units keeps a high surrogate in the last unit from reading past the
        // end.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units) {
            const char32_t low = bytes[2 * i + 2] | (bytes[2 * i + 3] << 8);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600. The extra ++i skips
                // the low half just used.
                AppendCodePoint(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00), out);
                ++i;
                continue;
            }
        }
        // A lone surrogate also lands here and is replaced by AppendCodePoint. Only that one unit
        // is consumed, so the unit after it is still read by itself.
        AppendCodePoint(unit, out);
    }
}

bool IsValidUtf8(const char* data, size_t length) {
    const auto* s = reinterpret_cast<const unsigned char*>(data);
    size_t i = 0;
    while (i < length) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t extra;
        char32_t cp;
        // C0 and C1 are left out because they could only begin overlong forms; leads above F4
        // would exceed U+10FFFF.
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1, cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2, cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3, cp = c & 0x07;
        } else {
            return false;
        }
        // The sequence needs extra + 1 bytes from i on. As i < length holds, the subtraction
        // cannot wrap.
        if (length - i <= extra) {
            return false;
        }
        for (size_t k = 1; k <= extra; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) {
                return false;
            }
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // Rejects overlong forms that the lead byte alone does not reveal: E0 80 80 decodes to 0,
        // below the 0x800 a three-byte form must reach.
        const char32_t minimum = extra == 1 ? 0x80 : extra == 2 ? 0x800 : 0x10000;
        if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            return false;
        }
        i += extra + 1;
    }
    return true;
}

std::string DetectCharset(const char* data, size_t length) {
    // Empty and pure ASCII input pass this test, so ICU guesses only for text that is not UTF-8.
    if (IsValidUtf8(data, length)) {
        return "UTF-8";
    }
    const std::string detected = IcuDetectCharset(data, length);
    // The detector names Latin text ISO-8859-1 even where windows-1252 quotes are in it.
    return detected.empty() ? "windows-1252" : Canonical(detected);
}

}  // namespace officetext
