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

// True for CJK ideographs (the characters the dictionary segments).
bool IsIdeographic(uint32_t cp);

// Number of code points of a UTF-8 word.
int CountRunes(const std::string& word);
