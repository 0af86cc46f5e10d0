// Shared helpers of the tokenizer modules; see the header.
#include "tokenize/TokenizerCommon.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <cstring>
#include <new>

namespace sxtokenize {

int InputLength(const char* input, int nBytes) {
    if (input == nullptr) {
        return 0;
    }
    return nBytes < 0 ? static_cast<int>(std::strlen(input)) : nBytes;
}

void DecodeUtf8(const char* input, int length, bool simpleFold, DecodedText& out) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(input);
    out.units.clear();
    out.offsets.clear();
    out.units.reserve(static_cast<size_t>(length) + 1);
    out.offsets.reserve(static_cast<size_t>(length) + 2);
    out.offsets.push_back(0);
    int32_t i = 0;
    while (i < length) {
        UChar32 c = bytes[i];
        if (c < 0x80) {
            ++i;  // ASCII needs no decoder
        } else {
            U8_NEXT(bytes, i, length, c);
        }
        if (c == 0) {
            break;
        }
        if (c < 0) {
            c = u' ';
        } else if (simpleFold) {
            c = u_foldCase(c, U_FOLD_CASE_DEFAULT);
        }
        if (c <= 0xFFFF) {
            out.units.push_back(static_cast<UChar>(c));
        } else {
            out.units.push_back(U16_LEAD(c));
            out.offsets.push_back(i);  // a pair's second unit starts nowhere else
            out.units.push_back(U16_TRAIL(c));
        }
        out.offsets.push_back(i);
    }
}

bool UnitsToUtf8(const UChar* units, int count, std::string& out) {
    out.resize(static_cast<size_t>(count));
    int i = 0;
    for (; i < count && units[i] < 0x80; ++i) {
        out[static_cast<size_t>(i)] = static_cast<char>(units[i]);
    }
    if (i == count) {
        return true;
    }
    UErrorCode status = U_ZERO_ERROR;
    int32_t needed = 0;
    out.resize(static_cast<size_t>(count) * 3);
    u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &needed, units, count, &status);
    if (U_FAILURE(status)) {
        return false;
    }
    out.resize(static_cast<size_t>(needed));
    return true;
}

int CreateLocaleTokenizer(int argc, const char* const* argv, sqlite3_tokenizer** ppTokenizer) {
    auto* tokenizer = new (std::nothrow) LocaleTokenizer{};
    if (tokenizer == nullptr) {
        return SQLITE_NOMEM;
    }
    if (argc > 0 && argv[0] != nullptr) {
        std::strncpy(tokenizer->locale, argv[0], sizeof(tokenizer->locale) - 1);
    }
    *ppTokenizer = &tokenizer->base;
    return SQLITE_OK;
}

int DestroyLocaleTokenizer(sqlite3_tokenizer* pTokenizer) {
    delete reinterpret_cast<LocaleTokenizer*>(pTokenizer);
    return SQLITE_OK;
}

}  // namespace sxtokenize
