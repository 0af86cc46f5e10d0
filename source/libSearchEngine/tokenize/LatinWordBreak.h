// Word boundaries of ICU's root word-break rules in Latin text, found without ICU:
// the fast path of the "sxm" tokenizer. Latin text here is made of ASCII
// characters and the letters U+00C0 to U+024F (Latin-1 letters and Latin
// Extended-A and -B, all but the signs U+00D7 and U+00F7), which ICU's root rules
// class as follows: letters (A-Z, a-z, '@' and every listed letter); digits; '.'
// and '\'' (join letters to letters and digits to digits); ',' and ';' (join
// digits to digits); '_' (joins letters, digits and itself); the space (runs of
// spaces are one segment); CR, LF, VT and FF (CR LF is one segment); every other
// ASCII character, ':' and '"' included, is a segment of its own.
// Stateless; callable from any thread.
#pragma once

#include <unicode/umachine.h>

namespace sxtokenize {

// True for the units of Latin text (see above).
inline bool IsLatinUnit(UChar unit) {
    return unit < 0x80 || (unit >= 0xC0 && unit < 0x250 && unit != 0xD7 && unit != 0xF7);
}

// True for the Latin units ICU calls graphic: all but the space and the controls.
inline bool IsGraphicLatin(UChar unit) {
    return unit > u' ' && unit != 0x7F;
}

// True when before and after are both ASCII and ICU's root word rules break
// between them whatever text surrounds them: one of them is a space, a line break
// or a character that joins nothing, and they are not two spaces nor CR then LF.
bool IsHardBreak(UChar before, UChar after);

// End of the segment that starts at start. start must be a boundary, every unit of
// [start, limit) Latin, and limit either the end of the text or a position where
// IsHardBreak holds.
int NextLatinBoundary(const UChar* units, int start, int limit);

// True when the locale's word rules are ICU's root rules, the only rules the
// functions above reproduce (some locales tailor them, e.g. ':' joins letters in
// Finnish and Swedish). An empty locale means the root rules.
bool HasRootWordRules(const char* locale);

}  // namespace sxtokenize
