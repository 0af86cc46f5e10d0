// NFKD followed by full default case folding of Latin text (ASCII and the letters
// U+00C0 to U+024F, see LatinWordBreak.h) without calling ICU per term: the
// result of each character comes from a table that ICU fills once. The result of
// a text is the concatenation of its characters' results, exactly as ICU computes
// it for the whole text: every such character decomposes to a starter followed by
// its marks, so canonical reordering never crosses two characters, and case
// folding maps each code point on its own. Thread-safe.
#pragma once

#include <unicode/umachine.h>

#include <string>

namespace sxtokenize {

// Writes the UTF-8 form of the folded units into out, enlarging it when it is too
// small, and returns the number of bytes written; -1 when ICU could not fill the
// table (the caller then asks ICU). Every unit must be Latin.
int FoldLatinToUtf8(const UChar* units, int count, std::string& out);

}  // namespace sxtokenize
