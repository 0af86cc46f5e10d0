// Helpers the tokenizer modules share: input length rules, the strict UTF-8 to
// UTF-16 decoder with its byte-offset table, UTF-16 to UTF-8 term conversion, the
// locale tokenizer object of "sxm"/"sxj" and an owner for ICU break iterators.
// Called on whatever thread SQLite tokenizes on; nothing here keeps state.
#pragma once

#include "tokenize/Fts3TokenizerApi.h"

#include <unicode/ubrk.h>
#include <unicode/umachine.h>

#include <memory>
#include <string>
#include <vector>

namespace sxtokenize {

// A null input is empty; a negative length means up to the terminating zero.
int InputLength(const char* input, int nBytes);

// Decoded text of one cursor: UTF-16 units and, for every unit index plus one for
// the end, the byte offset in the input at which that unit starts.
struct DecodedText {
    std::vector<UChar> units;
    std::vector<int> offsets;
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
