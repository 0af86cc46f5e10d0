// "sxc": see the header. The cursor reuses one term buffer for all its terms.
#include "tokenize/CharTokenizer.h"

#include "tokenize/TermBudget.h"
#include "tokenize/TokenizerCommon.h"

#include <new>
#include <string>

namespace {

// Cuts the input into single characters on demand: CharOpen records the input and its length, each
// CharNext takes characters from the current offset until the budget admits one, and CharClose
// frees the cursor. The base struct comes first, so the pointer SQLite holds can be cast back to
// the whole cursor. The input is borrowed and must outlive the cursor. A returned token points
// into the shared term buffer and is good only until the next CharNext or CharClose.
struct CharCursor {
    sqlite3_tokenizer_cursor base;
    const unsigned char* input = nullptr;
    int length = 0;
    int offset = 0;
    int position = 0;
    std::string term;
    CTermBudget budget{0};
};

// The arguments are ignored: this tokenizer has no settings, so the bare base struct is the whole
// object.
int CharCreate(int, const char* const*, sqlite3_tokenizer** ppTokenizer) {
    auto* tokenizer = new (std::nothrow) sqlite3_tokenizer{};
    if (tokenizer == nullptr) {
        return SQLITE_NOMEM;
    }
    *ppTokenizer = tokenizer;
    return SQLITE_OK;
}

int CharDestroy(sqlite3_tokenizer* pTokenizer) {
    delete pTokenizer;
    return SQLITE_OK;
}

int CharOpen(sqlite3_tokenizer*, const char* pInput, int nBytes,
             sqlite3_tokenizer_cursor** ppCursor) {
    auto* cursor = new (std::nothrow) CharCursor{};
    if (cursor == nullptr) {
        return SQLITE_NOMEM;
    }
    cursor->input = reinterpret_cast<const unsigned char*>(pInput);
    cursor->length = sxtokenize::InputLength(pInput, nBytes);
    // Needs the length resolved on the line before, not the raw nBytes.
    cursor->budget = CTermBudget(cursor->length);
    *ppCursor = &cursor->base;
    return SQLITE_OK;
}

int CharClose(sqlite3_tokenizer_cursor* pCursor) {
    delete reinterpret_cast<CharCursor*>(pCursor);
    return SQLITE_OK;
}

// Puts the character that starts at the cursor's offset, ASCII letters lowered,
// into its term and moves the offset behind it.
void TakeCharacter(CharCursor* cursor) {
    const int start = cursor->offset;
    int end = start + 1;
    // Bytes of the form 10xxxxxx continue a character: for C3 A9 at offset 0, A9 & C0 is 80, so
    // end becomes 2. The first byte is taken unchecked, so even a stray continuation byte moves
    // the offset on and the loop in CharNext ends.
    while (end < cursor->length && (cursor->input[end] & 0xC0) == 0x80) {
        ++end;
    }
    cursor->term.assign(reinterpret_cast<const char*>(cursor->input) + start,
                        static_cast<size_t>(end - start));
    for (char& byte : cursor->term) {
        // Bytes of multi-byte characters are 0x80 or higher and never match. Lowering keeps the
        // length, which lets CharNext use end - start as the token size too.
        if (byte >= 'A' && byte <= 'Z') {
            byte = static_cast<char>(byte - 'A' + 'a');
        }
    }
    cursor->offset = end;
}

// For "Ab" the first call gives "a" with offsets 0..1 and position 0, the second "b" with 1..2 and
// position 1, the third SQLITE_DONE.
int CharNext(sqlite3_tokenizer_cursor* pCursor, const char** ppToken, int* pnBytes,
             int* piStartOffset, int* piEndOffset, int* piPosition) {
    auto* cursor = reinterpret_cast<CharCursor*>(pCursor);
    int start = cursor->offset;
    try {
        // A character the budget skips still takes its position.
        for (;; ++cursor->position) {
            if (cursor->offset >= cursor->length) {
                return SQLITE_DONE;
            }
            start = cursor->offset;
            TakeCharacter(cursor);
            if (cursor->budget.Admit(cursor->term.data(), static_cast<int>(cursor->term.size()))) {
                break;
            }
        }
    } catch (const std::bad_alloc&) {
        return SQLITE_NOMEM;
    }
    const int end = cursor->offset;
    *ppToken = cursor->term.c_str();
    *pnBytes = end - start;
    *piStartOffset = start;
    *piEndOffset = end;
    *piPosition = cursor->position++;
    return SQLITE_OK;
}

const sqlite3_tokenizer_module kCharModule = {0,         CharCreate, CharDestroy, CharOpen,
                                              CharClose, CharNext,   nullptr};

}  // namespace

const sqlite3_tokenizer_module* GetCharTokenizerModule() {
    return &kCharModule;
}
