// Helpers shared by the tokenizer tests (see TokenizeFixture.h).
#include "TokenizeFixture.h"

#include <gtest/gtest.h>

namespace sxtest {

// Drives a tokenizer module by hand from xCreate to xDestroy and gathers its terms into a list
// that tests compare as a whole. The output operator makes a failed comparison readable, and Utf8
// builds input characters from their numbers.
std::ostream& operator<<(std::ostream& out, const Token& token) {
    return out << "{'" << token.text << "' " << token.start << "-" << token.end << " @"
               << token.position << "}";
}

std::vector<Token> Tokenize(const sqlite3_tokenizer_module* module, const std::string& input,
                            const char* locale) {
    sqlite3_tokenizer* tokenizer = nullptr;
    const char* const argv[] = {locale};
    EXPECT_EQ(module->xCreate(locale != nullptr ? 1 : 0, argv, &tokenizer), SQLITE_OK);
    // SQLite fills in this link itself after xCreate, and the cursor's link after xOpen, so a
    // module may rely on both without setting them.
    tokenizer->pModule = module;
    sqlite3_tokenizer_cursor* cursor = nullptr;
    EXPECT_EQ(module->xOpen(tokenizer, input.data(), static_cast<int>(input.size()), &cursor),
              SQLITE_OK);
    cursor->pTokenizer = tokenizer;
    std::vector<Token> tokens;
    const char* term = nullptr;
    int bytes = 0, start = 0, end = 0, position = 0;
    int rc = SQLITE_OK;
    while ((rc = module->xNext(cursor, &term, &bytes, &start, &end, &position)) == SQLITE_OK) {
        // The term is copied with its length because the buffer belongs to the module, need not
        // end in a NUL and is valid only until the next xNext or xClose.
        tokens.push_back({std::string(term, static_cast<size_t>(bytes)), start, end, position});
    }
    if (rc != SQLITE_DONE) {
        tokens.push_back({"rc=" + std::to_string(rc), 0, 0, 0});
    }
    module->xClose(cursor);
    module->xDestroy(tokenizer);
    return tokens;
}

std::string Utf8(uint32_t codePoint) {
    std::string out;
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        // U+4E2D, for example, gives 0xE4 from its top 4 bits, then 0xB8 and 0xAD from 6 bits
        // each.
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
    return out;
}

}  // namespace sxtest
