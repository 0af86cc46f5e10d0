// Batches the binary text scan's output lines for standard output (one write per
// 1 MiB or per chunk scanned) and keeps everything ever appended as the result.
// One thread; the destructor flushes.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

class TextOutputBuffer {
public:
    static constexpr size_t kCapacity = 1048576;

    explicit TextOutputBuffer(std::FILE* stream = stdout);
    ~TextOutputBuffer();
    TextOutputBuffer(const TextOutputBuffer&) = delete;
    TextOutputBuffer& operator=(const TextOutputBuffer&) = delete;

    // Copies the bytes into the buffer (flushing first when they do not fit; bytes
    // that never fit go to the stream directly) and to the result.
    void append(const char* data, size_t length);
    // Writes the buffered bytes to the stream and empties the buffer.
    void flush();

    const std::string& result() const { return m_result; }
    std::string takeResult() { return std::move(m_result); }

private:
    std::FILE* m_stream;
    std::unique_ptr<char[]> m_buffer;
    size_t m_used = 0;
    std::string m_result;
};
