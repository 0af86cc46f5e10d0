// Bounds-checked little-endian reads from a byte buffer, for the walkers of binary
// formats (Word, Excel, PowerPoint). Every read states whether the bytes were there,
// so a damaged length or offset ends a walk instead of reading past the buffer.
// Header-only, pure functions, any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace officetext {

// True when [offset, offset + length) lies inside a buffer of `size` bytes.
inline bool InBounds(size_t size, size_t offset, size_t length) {
    return offset <= size && length <= size - offset;
}

inline bool ReadU8(std::string_view bytes, size_t offset, uint8_t& value) {
    if (!InBounds(bytes.size(), offset, 1)) {
        return false;
    }
    value = static_cast<uint8_t>(bytes[offset]);
    return true;
}

inline bool ReadU16(std::string_view bytes, size_t offset, uint16_t& value) {
    if (!InBounds(bytes.size(), offset, 2)) {
        return false;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + offset);
    value = static_cast<uint16_t>(p[0] | (p[1] << 8));
    return true;
}

inline bool ReadU32(std::string_view bytes, size_t offset, uint32_t& value) {
    if (!InBounds(bytes.size(), offset, 4)) {
        return false;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + offset);
    value = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
            (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    return true;
}

// An IEEE double stored as eight little-endian bytes.
inline bool ReadDouble(std::string_view bytes, size_t offset, double& value) {
    uint32_t low = 0;
    uint32_t high = 0;
    if (!ReadU32(bytes, offset, low) || !ReadU32(bytes, offset + 4, high)) {
        return false;
    }
    const uint64_t bits = (uint64_t(high) << 32) | low;
    std::memcpy(&value, &bits, sizeof value);
    return true;
}

}  // namespace officetext
