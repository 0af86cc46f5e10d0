// Arguments that need no decoding (see PlainArgument.h).
#include "PlainArgument.h"

#include <cstdint>
#include <cstring>

namespace {

bool IsAscii(const char* text) {
    for (const char* c = text; *c != '\0'; ++c) {
        if ((static_cast<unsigned char>(*c) & 0x80) != 0) {
            return false;
        }
    }
    return true;
}

bool IsNoncharacter(uint32_t code) {
    return (code >= 0xFDD0 && code <= 0xFDEF) || (code & 0xFFFE) == 0xFFFE;
}

// The code point of the sequence at text (length bytes follow, the first is a
// lead byte of that length); 0 when a continuation byte is wrong.
uint32_t DecodeSequence(const unsigned char* text, int length) {
    uint32_t code = text[0] & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        if ((text[i] & 0xC0) != 0x80) {
            return 0;
        }
        code = (code << 6) | (text[i] & 0x3F);
    }
    return code;
}

int SequenceLength(unsigned char lead) {
    if (lead < 0x80) {
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 3;
    }
    return lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
}

// Well-formed UTF-8 with no code point a decoder might not keep as it is.
bool IsPlainUtf8(const char* argument) {
    static constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    const auto* text = reinterpret_cast<const unsigned char*>(argument);
    while (*text != 0) {
        const int length = SequenceLength(*text);
        if (length == 0) {
            return false;
        }
        // A NUL ends the argument, so a cut sequence fails on its continuation byte.
        const uint32_t code = length == 1 ? *text : DecodeSequence(text, length);
        if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) ||
            code == 0xFEFF || IsNoncharacter(code)) {
            return false;
        }
        text += length;
    }
    return true;
}

}  // namespace

LocaleEncoding EncodingOfCodeset(const char* codeset) {
    if (codeset == nullptr) {
        return LocaleEncoding::Other;
    }
    if (std::strcmp(codeset, "UTF-8") == 0) {
        return LocaleEncoding::Utf8;
    }
    if (std::strcmp(codeset, "ANSI_X3.4-1968") == 0 || std::strncmp(codeset, "ISO-8859-", 9) == 0) {
        return LocaleEncoding::AsciiBased;
    }
    return LocaleEncoding::Other;
}

bool IsPlainArgument(const char* argument, LocaleEncoding encoding) {
    switch (encoding) {
        case LocaleEncoding::Utf8:
            return IsPlainUtf8(argument);
        case LocaleEncoding::AsciiBased:
            return IsAscii(argument);
        case LocaleEncoding::Other:
            break;
    }
    return false;
}
