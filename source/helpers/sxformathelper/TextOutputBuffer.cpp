// See TextOutputBuffer.h.
#include "TextOutputBuffer.h"

#include <cstring>

// Collects appended bytes in a fixed block and writes them out when the next piece would not fit,
// while a second, growing copy keeps the whole output for the caller.
TextOutputBuffer::TextOutputBuffer(std::FILE* stream)
    : m_stream(stream), m_buffer(new char[kCapacity]) {}

TextOutputBuffer::~TextOutputBuffer() {
    flush();
}

void TextOutputBuffer::append(const char* data, size_t length) {
    m_result.append(data, length);
    if (m_used + length + 1 >= kCapacity) {
        flush();
    }
    // Still false after the flush only for a piece too long for an empty buffer; earlier bytes are
    // already out, so order holds.
    if (m_used + length + 1 < kCapacity) {
        std::memcpy(m_buffer.get() + m_used, data, length);
        m_used += length;
        return;
    }
    std::fwrite(data, 1, length, m_stream);
}

void TextOutputBuffer::flush() {
    if (m_used == 0) {
        return;
    }
    std::fwrite(m_buffer.get(), 1, m_used, m_stream);
    std::fflush(m_stream);
    m_used = 0;
}
