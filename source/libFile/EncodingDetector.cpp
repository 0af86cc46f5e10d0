// Byte-pattern guesses for UTF-8 and UTF-16 (see EncodingDetector.h).
#include "EncodingDetector.h"

namespace {

using Byte = unsigned char;

// Continuation bytes after a UTF-8 lead byte; -1 for a byte that cannot lead.
int TrailCount(Byte lead) {
    // C0 and C1 could start only overlong forms and F5 to FF would pass U+10FFFF, so they fall
    // through to -1, as does a continuation byte (80 to BF) found where a lead is due.
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 1;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 2;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 3;
    }
    return -1;
}

bool IsLineEnd(Byte b) {
    return b == 0x0A || b == 0x0D;
}

}  // namespace

// The order matters. The UTF-8 test comes before both UTF-16 tests and lets UTF-16 text through to
// them because the zero bytes of its Latin letters make it answer TE_NONE. Empty data ends as
// TE_ASCII, since the UTF-8 loop finds nothing to reject.
TextEncoding CEncodingDetector::Detect(const char* data, size_t len) const {
    TextEncoding answer = CheckBom(data, len);
    if (answer == TE_NONE) {
        answer = CheckUtf8(data, len);
    }
    if (answer == TE_NONE && len > 1) {
        answer = CheckUtf16Newlines(data, len);
    }
    if (answer == TE_NONE) {
        answer = CheckUtf16ZeroBytes(data, len);
    }
    return answer;
}

TextEncoding CEncodingDetector::CheckBom(const char* data, size_t len) const {
    if (len <= 1) {
        return TE_NONE;
    }
    const Byte* bytes = reinterpret_cast<const Byte*>(data);
    if (bytes[0] == 0xFF && bytes[1] == 0xFE) {
        return TE_UTF16LE_BOM;
    }
    if (bytes[0] == 0xFE && bytes[1] == 0xFF) {
        return TE_UTF16BE_BOM;
    }
    if (len >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        return TE_UTF8_BOM;
    }
    return TE_NONE;
}

TextEncoding CEncodingDetector::CheckUtf8(const char* data, size_t len) const {
    const Byte* bytes = reinterpret_cast<const Byte*>(data);
    bool multiByte = false;
    size_t i = 0;
    while (i < len) {
        const Byte lead = bytes[i++];
        if (lead < 0x80) {
            if (lead == 0 && m_zeroMeansBinary) {
                return TE_NONE;
            }
            continue;
        }
        const int trail = TrailCount(lead);
        if (trail < 0) {
            return TE_NONE;
        }
        int present = 0;
        // Running out of data ends the loop without failing, so a buffer cut inside a character
        // still passes: a final E4 B8 leaves present at 1 of 2 and counts as UTF-8.
        for (; present < trail && i < len; ++present, ++i) {
            if (bytes[i] < 0x80 || bytes[i] > 0xBF) {
                return TE_NONE;
            }
        }
        // A lead byte that ends the data is passed over without counting.
        multiByte = multiByte || present > 0;
    }
    return multiByte ? TE_UTF8 : TE_ASCII;
}

TextEncoding CEncodingDetector::CheckUtf16Newlines(const char* data, size_t len) const {
    if (len == 1) {
        return TE_NONE;
    }
    const Byte* bytes = reinterpret_cast<const Byte*>(data);
    bool little = false;
    bool big = false;
    // Only aligned pairs are compared, and an odd last byte is ignored. 41 00 0A 00 sets little at
    // i = 2, and 00 41 00 0A sets big. Seeing both contradicts either byte order, so the answer is
    // TE_NONE.
    for (size_t i = 0; i + 1 < len; i += 2) {
        little = little || (IsLineEnd(bytes[i]) && bytes[i + 1] == 0);
        big = big || (bytes[i] == 0 && IsLineEnd(bytes[i + 1]));
        if (little && big) {
            return TE_NONE;
        }
    }
    return little ? TE_UTF16LE : big ? TE_UTF16BE : TE_NONE;
}

TextEncoding CEncodingDetector::CheckUtf16ZeroBytes(const char* data, size_t len) const {
    if (len == 0) {
        return TE_NONE;
    }
    const Byte* bytes = reinterpret_cast<const Byte*>(data);
    size_t evenZeros = 0;
    size_t oddZeros = 0;
    for (size_t i = 0; i < len; i += 2) {
        evenZeros += bytes[i] == 0 ? 1 : 0;
        if (i + 1 < len) {
            oddZeros += bytes[i + 1] == 0 ? 1 : 0;
        }
    }
    // Each position class holds half the bytes, hence the factor 2. For 48 00 69 00 the even share
    // is 0 and the odd share 2 * 2 / 4 = 1.0, which is below 0.10 and above 0.70: little-endian.
    const double evenShare = 2.0 * double(evenZeros) / double(len);
    const double oddShare = 2.0 * double(oddZeros) / double(len);
    const double expected = m_expectedZeroPercent / 100.0;
    const double unexpected = m_unexpectedZeroPercent / 100.0;
    if (evenShare < unexpected && oddShare > expected) {
        return TE_UTF16LE;
    }
    if (oddShare < unexpected) {
        return evenShare > expected ? TE_UTF16BE : TE_NONE;
    }
    return TE_NONE;
}
