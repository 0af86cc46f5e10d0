// UTF-8 decoding for the word segmenter (see Utf8Runes.h). Any thread.
#include "segment/Utf8Runes.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

// Turns UTF-8 bytes into code points or lookup keys and rune ranges back into bytes, with ICU's
// U8_NEXT stepping over one sequence at a time, ill-formed ones included. RuneSlice needs the same
// text that DecodeUtf8 was given, since the runes hold only offsets into it.
std::vector<Utf8Rune> DecodeUtf8(const std::string& text) {
    std::vector<Utf8Rune> runes;
    runes.reserve(text.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = static_cast<int32_t>(text.size());
    int32_t i = 0;
    while (i < length) {
        const int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        runes.push_back({c < 0 ? 0xFFFDu : static_cast<uint32_t>(c), start, i - start});
    }
    return runes;
}

uint32_t NextRuneKeySlow(const uint8_t* bytes, int32_t& i, int32_t length) {
    const int32_t start = i;
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    if (c >= 0) {
        return static_cast<uint32_t>(c);
    }
    // Bit 31 lifts the key above all code points, the byte count sits from bit 24 and the bytes
    // fill the low end: a text ending in the cut-off pair E4 BD gives 0x8200E4BD.
    uint32_t key = 0x80000000u | (static_cast<uint32_t>(i - start) << 24);
    for (int32_t k = start; k < i; ++k) {
        key |= static_cast<uint32_t>(bytes[k]) << (8 * (i - 1 - k));
    }
    return key;
}

std::string RuneSlice(const std::string& text, const std::vector<Utf8Rune>& runes, size_t begin,
                      size_t end) {
    // Also keeps end - 1 below from wrapping when end is 0.
    if (begin >= end || end > runes.size()) {
        return std::string();
    }
    const int from = runes[begin].offset;
    const int to = runes[end - 1].offset + runes[end - 1].length;
    return text.substr(from, to - from);
}

bool IsIdeographic(uint32_t cp) {
    return u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_IDEOGRAPHIC);
}

int CountRunes(const std::string& word) {
    return static_cast<int>(DecodeUtf8(word).size());
}
