// Helpers the tokenizer modules share: input length rules, the strict UTF-8 to
// UTF-16 decoder with its byte-offset table, UTF-16 to UTF-8 term conversion, the
// locale tokenizer object of "sxm"/"sxj" and an owner for ICU break iterators.
// Called on whatever thread SQLite tokenizes on; nothing here keeps state.
#pragma once

#include "tokenize/Fts3TokenizerApi.h"

#include <unicode/ubrk.h>
#include <unicode/umachine.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace sxtokenize {

// A null input is empty; a negative length means up to the terminating zero.
int InputLength(const char* input, int nBytes);

// The byte offset in the input at which each unit of a decoded text starts (and
// one more for the end), kept compactly: a text of the extractors' 6 MiB limit
// would need 24 MiB of plain offsets for as long as its cursor lives. Each unit's
// step to the next offset (at most four bytes) takes one byte, every kBlock-th
// offset is kept whole.
struct UnitOffsets {
    static constexpr int kBlock = 32;
    std::vector<uint8_t> steps;  // steps[k]: offset of unit k + 1 minus that of unit k
    std::vector<int> blocks;     // blocks[b]: offset of unit b * kBlock
    int last = 0;                // the offset stored last
    // The offset looked up last: terms come in text order, so each lookup walks on
    // from the one before it.
    mutable size_t seenUnit = 0;
    mutable int seenOffset = 0;

    // Room for the offsets of units 0..count; offset 0 is 0.
    void Reset(size_t count) {
        steps.assign(count, 0);
        blocks.assign(count / kBlock + 1, 0);
        last = 0;
        seenUnit = 0;
        seenOffset = 0;
    }
    // Stores the offset of unit k (k > 0, stored in increasing order).
    void Store(int k, int offset) {
        steps[static_cast<size_t>(k - 1)] = static_cast<uint8_t>(offset - last);
        if (k % kBlock == 0) {
            blocks[static_cast<size_t>(k / kBlock)] = offset;
        }
        last = offset;
    }
    // Stores the offsets of n units of one byte each from unit k on, unit k
    // starting at byte first (so k + i gets first + i + 1).
    void StoreBytes(int k, int first, int n) {
        std::memset(steps.data() + k - 1, 1, static_cast<size_t>(n));
        for (int b = (k + kBlock - 1) / kBlock; b * kBlock < k + n; ++b) {
            blocks[static_cast<size_t>(b)] = first + (b * kBlock - k) + 1;
        }
        last = first + n;
    }
    int operator[](size_t k) const {
        if (k < seenUnit || k - seenUnit >= kBlock) {
            seenUnit = k - k % kBlock;
            seenOffset = blocks[k / kBlock];
        }
        for (; seenUnit < k; ++seenUnit) {
            seenOffset += steps[seenUnit];
        }
        return seenOffset;
    }
};

// Decoded text of one cursor: UTF-16 units and, for every unit index plus one for
// the end, the byte offset in the input at which that unit starts.
struct DecodedText {
    std::vector<UChar> units;
    UnitOffsets offsets;
};

// Decodes UTF-8 with the strict Unicode rules (no overlong forms, surrogates or
// values above U+10FFFF). A zero code point ends the text. Every ill-formed or
// truncated sequence becomes one space and decoding resumes at the first byte that
// cannot belong to it, so the text behind a bad byte is still tokenized. With
// simpleFold every code point is replaced by its simple case folding.
void DecodeUtf8(const char* input, int length, bool simpleFold, DecodedText& out);

// Converts count units to UTF-8 into out (replacing its contents).
// False when ICU reports an error.
bool UnitsToUtf8(const UChar* units, int count, std::string& out);

// Tokenizer object of "sxm" and "sxj": the locale is the first argument cut to
// 15 bytes, empty (ICU's root rules) without an argument. latinFastPath is set by
// "sxm" when the locale's word rules are ICU's root rules, so that Latin text may
// be split without ICU (see LatinWordBreak.h).
struct LocaleTokenizer {
    sqlite3_tokenizer base;
    char locale[16];
    bool latinFastPath;
};

int CreateLocaleTokenizer(int argc, const char* const* argv, sqlite3_tokenizer** ppTokenizer);
int DestroyLocaleTokenizer(sqlite3_tokenizer* pTokenizer);

struct BreakIteratorCloser {
    void operator()(UBreakIterator* iterator) const { ubrk_close(iterator); }
};
using BreakIteratorPtr = std::unique_ptr<UBreakIterator, BreakIteratorCloser>;

// A word-break iterator over the decoded text, positioned at its start; null
// when ICU cannot open one. The text must outlive the iterator.
BreakIteratorPtr OpenWordIterator(const char* locale, const DecodedText& text);

// ICU rule-status bands of word segments.
constexpr int kStatusWordMin = 100;  // number, letter, kana or ideographic
constexpr int kStatusIdeoMin = 400;
constexpr int kStatusIdeoMax = 499;

inline bool IsIdeographicStatus(int status) {
    return status >= kStatusIdeoMin && status <= kStatusIdeoMax;
}

}  // namespace sxtokenize
