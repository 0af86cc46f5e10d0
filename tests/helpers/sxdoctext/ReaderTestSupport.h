// Shared helpers of the office-text reader tests: the committed sample files,
// running a reader on bytes in memory, and tables of input and expected text.
// Header-only; each test process uses it from its one thread.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <string>

#include "OfficeTextOptions.h"

namespace readertest {

// The bytes of a committed sample (tests/fixtures/office/<name>); "" when missing.
inline std::string ReadFixture(const std::string& name) {
    std::string bytes;
    FILE* file = std::fopen((std::string(SX_OFFICE_FIXTURES "/") + name).c_str(), "rb");
    if (!file) {
        return bytes;
    }
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
        bytes.append(buffer, n);
    }
    std::fclose(file);
    return bytes;
}

// A reader of the office-text layer that takes the whole document in memory.
using MemoryReader = bool (*)(const std::string& bytes, const OfficeTextOptions& options,
                              std::string& utf8Text);

// The text read from bytes; *ok, when given, gets whether the reader succeeded.
inline std::string ReadText(MemoryReader read, const std::string& bytes, bool* ok = nullptr,
                            const OfficeTextOptions& options = OfficeTextOptions()) {
    std::string text;
    const bool succeeded = read(bytes, options, text);
    if (ok) {
        *ok = succeeded;
    }
    return text;
}

// One row of a table test: what is read, and the text it must give.
struct TextCase {
    const char* name;
    const char* input;
    const char* expected;
};

// Expects read(input) == expected for every row, naming the row that fails.
template <class Read, size_t N>
void ExpectTexts(const TextCase (&cases)[N], Read read) {
    for (const TextCase& c : cases) {
        EXPECT_EQ(read(c.input), c.expected) << c.name;
    }
}

}  // namespace readertest
