// Table-driven NFKD and full case folding of Latin text; see the header.
#include "tokenize/LatinFold.h"

#include "tokenize/LatinWordBreak.h"

#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <cstdint>
#include <cstring>

namespace sxtokenize {
namespace {

// The table slot of a unit is unit - 0xC0, so there are 400 slots, the last for U+024F. The slots
// of U+00D7 and U+00F7 stay zero because IsLatinUnit rejects them.
constexpr UChar kFirstLetter = 0xC0;
constexpr UChar kLetterEnd = 0x250;
constexpr int kMaxFoldedBytes = 7;  // the longest result, U+01D5, takes 5 bytes

struct FoldedLetter {
    uint8_t length;
    char bytes[kMaxFoldedBytes];
};

struct FoldTable {
    bool valid = false;
    FoldedLetter letters[kLetterEnd - kFirstLetter] = {};
};

// ICU's NFKD and full case folding of one character, as UTF-8.
bool FoldOne(const UNormalizer2* nfkd, UChar unit, FoldedLetter& out) {
    UErrorCode status = U_ZERO_ERROR;
    UChar normalised[16];
    UChar folded[16];
    const int32_t normalisedLength = unorm2_normalize(nfkd, &unit, 1, normalised, 16, &status);
    const int32_t foldedLength =
        u_strFoldCase(folded, 16, normalised, normalisedLength, U_FOLD_CASE_DEFAULT, &status);
    int32_t length = 0;
    u_strToUTF8(out.bytes, kMaxFoldedBytes, &length, folded, foldedLength, &status);
    out.length = static_cast<uint8_t>(length);
    // ICU calls do nothing once status holds an error, so one check covers all three. A result of
    // exactly 7 bytes gives only a warning, as no room is left for the final zero, and is refused
    // here too.
    return U_SUCCESS(status) && status != U_STRING_NOT_TERMINATED_WARNING;
}

inline char LowerAscii(UChar unit) {
    return static_cast<char>(unit >= 'A' && unit <= 'Z' ? unit + ('a' - 'A') : unit);
}

FoldTable BuildTable() {
    FoldTable table;
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfkd = unorm2_getNFKDInstance(&status);
    if (U_FAILURE(status)) {
        return table;
    }
    for (UChar unit = kFirstLetter; unit < kLetterEnd; ++unit) {
        if (IsLatinUnit(unit) && !FoldOne(nfkd, unit, table.letters[unit - kFirstLetter])) {
            return table;
        }
    }
    table.valid = true;
    return table;
}

}  // namespace

int FoldLatinToUtf8(const UChar* units, int count, std::string& out) {
    // Built once, on the first call; if that fails, every later call returns -1 as well.
    static const FoldTable table = BuildTable();
    if (!table.valid) {
        return -1;
    }
    // Room for 7 bytes per unit, since the loop below copies whole entries. out is never shrunk,
    // so only the returned count tells where the text ends.
    const size_t needed = static_cast<size_t>(count) * kMaxFoldedBytes;
    if (out.size() < needed) {
        out.resize(needed);
    }
    char* bytes = &out[0];
    int i = 0;
    for (; i < count && units[i] < 0x80; ++i) {  // most terms are ASCII
        bytes[i] = LowerAscii(units[i]);
    }
    int length = i;
    for (; i < count; ++i) {
        const UChar unit = units[i];
        if (unit < 0x80) {
            bytes[length++] = LowerAscii(unit);
            continue;
        }
        const FoldedLetter& letter = table.letters[unit - kFirstLetter];
        // The fixed-size copy writes past the letter's own bytes, and the next unit overwrites the
        // surplus: U+00E9 becomes 'e' and U+0301, so length grows by 3.
        std::memcpy(bytes + length, letter.bytes, kMaxFoldedBytes);
        length += letter.length;
    }
    return length;
}

}  // namespace sxtokenize
