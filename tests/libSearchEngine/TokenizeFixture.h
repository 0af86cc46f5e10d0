// Helpers shared by the tokenizer tests: a term as SQLite reports it, a module run
// through its callbacks the way FTS does, and one code point's UTF-8 bytes.
// Single-threaded, like the tests that use them.
#pragma once

#include "tokenize/Fts3TokenizerApi.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace sxtest {

// One term: its text, byte offsets in the input, and position.
struct Token {
    std::string text;
    int start;
    int end;
    int position;
    bool operator==(const Token& other) const {
        return text == other.text && start == other.start && end == other.end &&
               position == other.position;
    }
};

std::ostream& operator<<(std::ostream& out, const Token& token);

// Runs a module's callbacks over input, as SQLite does, with locale as the one
// argument when given; the last element's text is "rc=N" when next ended with
// anything but SQLITE_DONE.
std::vector<Token> Tokenize(const sqlite3_tokenizer_module* module, const std::string& input,
                            const char* locale = nullptr);

// One code point's UTF-8 bytes (no check that it is a scalar value).
std::string Utf8(uint32_t codePoint);

}  // namespace sxtest
