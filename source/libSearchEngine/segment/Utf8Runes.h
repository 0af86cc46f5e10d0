// UTF-8 text as a sequence of code points with their byte ranges, the unit the word
// segmenter works in. An ill-formed byte sequence becomes one U+FFFD rune covering
// exactly its bytes, so byte offsets always map back to the input. Pure functions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Utf8Rune {
    uint32_t cp;  // the code point, U+FFFD for an ill-formed sequence
    int offset;   // byte offset in the text
    int length;   // byte length
};

std::vector<Utf8Rune> DecodeUtf8(const std::string& text);

// The bytes of runes [begin, end) of text.
std::string RuneSlice(const std::string& text, const std::vector<Utf8Rune>& runes, size_t begin,
                      size_t end);

// The key of the rune at bytes[i] when NextRuneKey's quick cases do not apply.
uint32_t NextRuneKeySlow(const uint8_t* bytes, int32_t& i, int32_t length);

// Reads the rune at bytes[i] (i < length), moves i past it and returns its key: the
// code point of a well-formed sequence; for an ill-formed one, a value above every
// code point made of its bytes (at most three) and their count. Two runes have the
// same key exactly when they have the same bytes, so keys can stand for bytes in
// dictionary lookups.
inline uint32_t NextRuneKey(const uint8_t* bytes, int32_t& i, int32_t length) {
    const uint8_t lead = bytes[i];
    if (lead < 0x80) {
        return bytes[i++];
    }
    // Three bytes without the leads that restrict their second byte (E0, ED): most of
    // the BMP, every common ideograph included.
    if (lead >= 0xE1 && lead <= 0xEF && lead != 0xED && i + 2 < length &&
        (bytes[i + 1] & 0xC0) == 0x80 && (bytes[i + 2] & 0xC0) == 0x80) {
        const uint32_t cp = (static_cast<uint32_t>(lead & 0x0F) << 12) |
                            (static_cast<uint32_t>(bytes[i + 1] & 0x3F) << 6) |
                            (bytes[i + 2] & 0x3F);
        i += 3;
        return cp;
    }
    return NextRuneKeySlow(bytes, i, length);
}

// True for CJK ideographs (the characters the dictionary segments).
bool IsIdeographic(uint32_t cp);

// Number of code points of a UTF-8 word.
int CountRunes(const std::string& word);
