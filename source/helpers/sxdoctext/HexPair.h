// Reads a byte written as two hex digits, as RTF's \'hh escapes and
// quoted-printable's =HH escapes do. Header-only, pure functions, any thread.
#pragma once

#include <cstddef>
#include <string_view>

#include "core/HexDigit.h"

namespace officetext {

// The byte written by the two hex digits at text[at] and text[at + 1]; -1 when
// they are not both there or not both hex digits.
inline int HexPairValue(std::string_view text, size_t at) {
    if (at > text.size() || text.size() - at < 2) {
        return -1;
    }
    const int high = ::HexDigitValue(text[at]);
    const int low = ::HexDigitValue(text[at + 1]);
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

}  // namespace officetext
