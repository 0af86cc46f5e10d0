// Cutting UTF-8 text to a byte budget without splitting a character: the office
// text layer and the extractor program use it wherever text must fit a limit.
// Pure functions, any thread.
#pragma once

#include <cstddef>

// The length of the longest prefix of data[0, length) that is at most limit bytes
// and does not end inside a UTF-8 sequence. Only the bytes around the cut are
// looked at; malformed bytes before them are left to the reader's decoder.
size_t Utf8PrefixLength(const char* data, size_t length, size_t limit);
