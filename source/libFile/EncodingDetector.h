// Guesses whether bytes are UTF-8 or UTF-16 text from their byte patterns alone: a
// byte-order mark, valid UTF-8 sequences, UTF-16 line ends, and where the zero
// bytes of UTF-16 text fall. Other charsets are left to the caller's next layers
// (DetectTextCodec). Stateless after construction; one object per call.
#pragma once

#include <cstddef>

// The detector's answer. 1 is not used.
enum TextEncoding {
    TE_NONE = 0,         // binary, or not recognised
    TE_ASCII = 2,        // ASCII only
    TE_UTF8_BOM = 3,     // UTF-8 with byte-order mark
    TE_UTF8 = 4,         // UTF-8 without mark
    TE_UTF16LE_BOM = 5,  // UTF-16 little-endian with mark
    TE_UTF16LE = 6,      // UTF-16 little-endian without mark
    TE_UTF16BE_BOM = 7,  // UTF-16 big-endian with mark
    TE_UTF16BE = 8,      // UTF-16 big-endian without mark
};

class CEncodingDetector {
public:
    CEncodingDetector() = default;

    // The first answer of the four tests below that is not TE_NONE.
    TextEncoding Detect(const char* data, size_t len) const;

    // FF FE, FE FF or EF BB BF at the start.
    TextEncoding CheckBom(const char* data, size_t len) const;
    // TE_ASCII or TE_UTF8 when every sequence is well formed (a sequence cut off by
    // the end passes); a zero byte means binary.
    TextEncoding CheckUtf8(const char* data, size_t len) const;
    // LF or CR paired with a zero byte, in one byte order only.
    TextEncoding CheckUtf16Newlines(const char* data, size_t len) const;
    // Zero bytes mostly in the high-byte positions, none in the low-byte ones.
    TextEncoding CheckUtf16ZeroBytes(const char* data, size_t len) const;

private:
    bool m_zeroMeansBinary = true;
    int m_expectedZeroPercent = 70;    // zeros in the high-byte positions of UTF-16 text
    int m_unexpectedZeroPercent = 10;  // zeros tolerated in the low-byte positions
};
