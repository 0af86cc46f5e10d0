// Character-set conversion through ICU (see Charset.h). Free functions, any thread.
#include "Charset.h"

#include <unicode/ucnv.h>
#include <unicode/ucsdet.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <vector>

namespace officetext {
namespace {

struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

struct DetectorCloser {
    void operator()(UCharsetDetector* d) const { ucsdet_close(d); }
};
using DetectorPtr = std::unique_ptr<UCharsetDetector, DetectorCloser>;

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
    const std::string lower = Lower(charset);
    for (const auto& alias : kAliases) {
        if (lower == alias.label) {
            return alias.name;
        }
    }
    return charset;
}

ConverterPtr OpenConverter(const std::string& charset) {
    if (charset.empty()) {
        return nullptr;
    }
    UErrorCode error = U_ZERO_ERROR;
    ConverterPtr converter(ucnv_open(Canonical(charset).c_str(), &error));
    if (U_FAILURE(error)) {
        return nullptr;
    }
    return converter;
}

}  // namespace

bool ToUtf8(const char* data, size_t length, const std::string& charset, std::string& out) {
    ConverterPtr from = OpenConverter(charset);
    if (!from) {
        return false;
    }
    if (length == 0) {
        return true;
    }
    UErrorCode error = U_ZERO_ERROR;
    ConverterPtr to(ucnv_open("UTF-8", &error));
    if (U_FAILURE(error)) {
        return false;
    }
    // Convert in slices so a large input never needs one huge pivot buffer.
    std::vector<char> buffer(64 * 1024);
    const char* source = data;
    const char* sourceEnd = data + length;
    UChar pivot[1024];
    UChar* pivotSource = pivot;
    UChar* pivotTarget = pivot;
    bool first = true;
    for (;;) {
        char* target = buffer.data();
        error = U_ZERO_ERROR;
        ucnv_convertEx(to.get(), from.get(), &target, buffer.data() + buffer.size(), &source,
                       sourceEnd, pivot, &pivotSource, &pivotTarget, pivot + 1024, first, true,
                       &error);
        first = false;
        out.append(buffer.data(), target - buffer.data());
        if (error != U_BUFFER_OVERFLOW_ERROR) {
            break;
        }
    }
    return U_SUCCESS(error);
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
    const std::string name = "windows-" + std::to_string(windowsCodePage);
    if (OpenConverter(name)) {
        return name;
    }
    const std::string ibm = "ibm-" + std::to_string(windowsCodePage);
    if (OpenConverter(ibm)) {
        return ibm;
    }
    return "windows-1252";
}

void AppendCodePoint(char32_t c, std::string& out) {
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
        c = 0xFFFD;
    }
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
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units) {
            const char32_t low = bytes[2 * i + 2] | (bytes[2 * i + 3] << 8);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                AppendCodePoint(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00), out);
                ++i;
                continue;
            }
        }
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
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1, cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2, cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3, cp = c & 0x07;
        } else {
            return false;
        }
        if (length - i <= extra) {
            return false;
        }
        for (size_t k = 1; k <= extra; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) {
                return false;
            }
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        const char32_t minimum = extra == 1 ? 0x80 : extra == 2 ? 0x800 : 0x10000;
        if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            return false;
        }
        i += extra + 1;
    }
    return true;
}

std::string DetectCharset(const char* data, size_t length) {
    if (IsValidUtf8(data, length)) {
        return "UTF-8";
    }
    UErrorCode error = U_ZERO_ERROR;
    DetectorPtr detector(ucsdet_open(&error));
    if (U_FAILURE(error)) {
        return "windows-1252";
    }
    // The detector looks at a sample; a large file need not be scanned whole.
    const int32_t sample = static_cast<int32_t>(std::min<size_t>(length, 64 * 1024));
    ucsdet_setText(detector.get(), data, sample, &error);
    const UCharsetMatch* match = ucsdet_detect(detector.get(), &error);
    if (U_FAILURE(error) || !match) {
        return "windows-1252";
    }
    const char* name = ucsdet_getName(match, &error);
    if (U_FAILURE(error) || !name || !OpenConverter(name)) {
        return "windows-1252";
    }
    const std::string detected = name;
    // The detector names Latin text ISO-8859-1 even where windows-1252 quotes are in it.
    return Canonical(detected);
}

}  // namespace officetext
