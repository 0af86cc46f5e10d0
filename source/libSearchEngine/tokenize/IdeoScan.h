// What the "sxj" and "sxm" tokenizers need to find runs of ideographs without ICU.
// ICU's root word rules (ICU 72) hand every run of Chinese, Japanese and Korean
// letters to a dictionary break engine, which is most of the time both spend on
// Chinese, only to have the run merged again and cut by the Chinese segmenter
// ("sxj") or into single ideographs ("sxm"). In those rules:
//   - a plain ideograph (Han script, Ideographic, word-break class Other, not an
//     emoji) joins only Han, Hiragana and Katakana characters before it ($KanaKanji
//     $KanaKanji) and those or extending and format characters after it; every
//     segment holding it has the ideographic status;
//   - so a maximal run of plain ideographs whose neighbours are neither kana nor Han
//     (nor, after it, extending or format characters) is one ideographic segment
//     with a boundary on each side, whatever else the text holds: the dictionary
//     only subdivides it into more ideographic segments, which "sxj" merges back
//     and "sxm" cuts into single ideographs anyway;
//   - between two such runs, characters of the classes Other (not letters in the
//     rules' sense: no Han, kana, Ideographic, Thai-like, Hangul, emoji or '@'),
//     MidLetter, MidNum, MidNumLet, the quotes, white space and line breaks join
//     nothing but each other: each is a segment of status 0, except that a run of
//     white space is one segment and so is CR LF.
// These flags tell those classes; the scan is used only when a locale's word rules are
// exactly the rules this was worked out for. Any thread.
#pragma once

#include <unicode/umachine.h>

#include <cstdint>

namespace sxtokenize {

enum IdeoScanFlag : uint8_t {
    kScanIdeograph = 1,  // a plain ideograph: may form a run found without ICU
    kScanKanaKanji = 2,  // Han, Hiragana or Katakana: joins an ideograph next to it
    kScanExtend = 4,     // extending, format or zero-width joiner: joins what precedes
    kScanPlain = 8,      // a segment of its own (see kScanSpace, kScanCR)
    kScanSpace = 16,     // white space: a run of it is one segment
    kScanCR = 32,        // carriage return: one segment with a line feed after it
};

// Code points below this have their flags in IdeoScanTable (planes 4 and up hold no
// ideographs).
constexpr UChar32 kIdeoScanTableSize = 0x40000;

// The flags of every code point below kIdeoScanTableSize.
const uint8_t* IdeoScanTable();

// The flags of a code point at or above kIdeoScanTableSize.
uint8_t IdeoScanFlagsAbove(UChar32 c);

// The flags of a rune key (NextRuneKey, segment/Utf8Runes.h): those of its code point;
// 0 for an ill-formed sequence, which ICU reads as U+FFFD and the scan leaves to ICU.
inline uint8_t IdeoScanFlags(const uint8_t* table, uint32_t runeKey) {
    if (runeKey < static_cast<uint32_t>(kIdeoScanTableSize)) {
        return table[runeKey];
    }
    return runeKey <= 0x10FFFF ? IdeoScanFlagsAbove(static_cast<UChar32>(runeKey)) : 0;
}

// True when the word rules ICU uses for locale (empty: root) are the rules the flags
// were worked out for. Remembered per locale.
bool CanScanIdeographs(const char* locale);

}  // namespace sxtokenize
