// Cutting UTF-8 text on a code-point boundary (see Utf8Cut.h).
#include "Utf8Cut.h"

namespace {

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// Bytes a sequence started by lead claims; 1 for ASCII and for bytes that start
// nothing (they are cut like ASCII).
size_t SequenceLength(unsigned char lead) {
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 4;
    }
    if (lead >= 0xE0) {
        return lead <= 0xEF ? 3 : 1;
    }
    return lead >= 0xC2 ? 2 : 1;
}

}  // namespace

size_t Utf8PrefixLength(const char* data, size_t length, size_t limit) {
    if (length <= limit) {
        return length;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    // Walk back over at most three continuation bytes to the sequence's lead.
    size_t start = limit;
    while (start > 0 && limit - start < 3 && IsContinuation(bytes[start])) {
        --start;
    }
    if (!IsContinuation(bytes[start]) && start + SequenceLength(bytes[start]) > limit) {
        return start;  // the sequence at start would cross the limit: drop it whole
    }
    return limit;
}
