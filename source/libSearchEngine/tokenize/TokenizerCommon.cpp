// Shared helpers of the tokenizer modules; see the header.
#include "tokenize/TokenizerCommon.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <cstring>
#include <new>

namespace sxtokenize {

int InputLength(const char* input, int nBytes) {
    if (input == nullptr) {
        return 0;
    }
    return nBytes < 0 ? static_cast<int>(std::strlen(input)) : nBytes;
}

namespace {

// Stores c (not zero; negative for an ill-formed sequence) whose bytes end at end.
// A pair's second unit gets the end as its offset: it starts nowhere else.
inline void StoreCodePoint(UChar32 c, int32_t end, bool simpleFold, UChar* units,
                           UnitOffsets& offsets, int& count) {
    if (c < 0) {
        c = u' ';
    } else if (simpleFold) {
        c = u_foldCase(c, U_FOLD_CASE_DEFAULT);
    }
    if (c <= 0xFFFF) {
        units[count] = static_cast<UChar>(c);
    } else {
        units[count] = U16_LEAD(c);
        offsets.Store(++count, end);
        units[count] = U16_TRAIL(c);
    }
    offsets.Store(++count, end);
}

// Copies the run of ASCII bytes other than zero that starts at bytes[i], eight at a
// time while it lasts; returns the index behind it.
inline int32_t CopyAscii(const uint8_t* bytes, int32_t i, int32_t length, UChar* units,
                         UnitOffsets& offsets, int& count) {
    constexpr uint64_t kOnes = 0x0101010101010101ULL;
    constexpr uint64_t kHighBits = 0x8080808080808080ULL;
    while (i + 8 <= length) {
        uint64_t word = 0;
        std::memcpy(&word, bytes + i, sizeof(word));
        if (((word | (word - kOnes)) & kHighBits) != 0) {  // a byte >= 0x80 or zero
            break;
        }
        for (int k = 0; k < 8; ++k) {
            units[count + k] = bytes[i + k];
        }
        offsets.StoreBytes(count + 1, i, 8);
        count += 8;
        i += 8;
    }
    while (i < length && bytes[i] != 0 && bytes[i] < 0x80) {
        units[count] = bytes[i];
        offsets.Store(++count, ++i);
    }
    return i;
}

}  // namespace

void DecodeUtf8(const char* input, int length, bool simpleFold, DecodedText& out) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(input);
    // No sequence yields more units than it has bytes.
    out.units.resize(static_cast<size_t>(length) + 1);
    out.offsets.Reset(static_cast<size_t>(length) + 1);
    UChar* units = out.units.data();
    UnitOffsets& offsets = out.offsets;
    int count = 0;
    int32_t i = 0;
    while (i < length) {
        UChar32 c = bytes[i];
        if (c == 0) {  // only a zero byte decodes to 0: overlong forms are ill-formed
            break;
        }
        if (c < 0x80 && !simpleFold) {  // the common case
            i = CopyAscii(bytes, i, length, units, offsets, count);
            continue;
        }
        if (c < 0x80) {
            ++i;
        } else {
            U8_NEXT(bytes, i, length, c);
        }
        StoreCodePoint(c, i, simpleFold, units, offsets, count);
    }
    out.units.resize(static_cast<size_t>(count));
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

BreakIteratorPtr OpenWordIterator(const char* locale, const DecodedText& text) {
    UErrorCode status = U_ZERO_ERROR;
    BreakIteratorPtr iterator(ubrk_open(UBRK_WORD, locale, text.units.data(),
                                        static_cast<int32_t>(text.units.size()), &status));
    if (U_FAILURE(status)) {
        return nullptr;
    }
    ubrk_first(iterator.get());
    return iterator;
}

}  // namespace sxtokenize
