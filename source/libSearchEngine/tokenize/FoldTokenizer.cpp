// "sxi": see the header. Argument of create: an optional ICU locale, copied whole
// (ICU's default locale when absent).
#include "tokenize/FoldTokenizer.h"

#include "tokenize/TermBudget.h"
#include "tokenize/TokenizerCommon.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <new>
#include <string>

namespace {

using namespace sxtokenize;

// Turns ICU word segments into terms. The tokenizer object holds the locale chosen at creation;
// FoldOpen decodes the input into UTF-16 units with a table of byte offsets and sets a word
// iterator on them, and FoldNext walks the boundaries, converting each segment back to UTF-8. The
// iterator's own position is the only record of how far a cursor has come. As the base struct is
// the first member here and in the cursor, SQLite's pointers can be cast back.
struct FoldTokenizer {
    sqlite3_tokenizer base;
    std::string locale;
    bool hasLocale = false;
};

struct FoldCursor {
    sqlite3_tokenizer_cursor base;
    BreakIteratorPtr iterator;
    DecodedText text;
    int position = 0;
    std::string term;
    CTermBudget budget{0};
};

int FoldCreate(int argc, const char* const* argv, sqlite3_tokenizer** ppTokenizer) {
    try {
        auto tokenizer = std::make_unique<FoldTokenizer>();
        if (argc > 0 && argv[0] != nullptr) {
            tokenizer->locale = argv[0];
            tokenizer->hasLocale = true;
        }
        *ppTokenizer = &tokenizer.release()->base;
        return SQLITE_OK;
    } catch (const std::bad_alloc&) {
        return SQLITE_NOMEM;
    }
}

int FoldDestroy(sqlite3_tokenizer* pTokenizer) {
    delete reinterpret_cast<FoldTokenizer*>(pTokenizer);
    return SQLITE_OK;
}

int FoldOpen(sqlite3_tokenizer* pTokenizer, const char* pInput, int nBytes,
             sqlite3_tokenizer_cursor** ppCursor) {
    const auto* tokenizer = reinterpret_cast<const FoldTokenizer*>(pTokenizer);
    auto* cursor = new (std::nothrow) FoldCursor{};
    if (cursor == nullptr) {
        return SQLITE_NOMEM;
    }
    const int length = InputLength(pInput, nBytes);
    cursor->budget = CTermBudget(length);
    try {
        DecodeUtf8(pInput, length, true, cursor->text);
    } catch (const std::bad_alloc&) {
        // SQLite has not received the cursor yet, so FoldClose will not run for it and each
        // failure path frees it here.
        delete cursor;
        return SQLITE_NOMEM;
    }
    // A null locale stands for ICU's default, which differs from an empty string, ICU's root
    // locale.
    const char* locale = tokenizer->hasLocale ? tokenizer->locale.c_str() : nullptr;
    cursor->iterator = OpenWordIterator(locale, cursor->text);
    if (!cursor->iterator) {
        delete cursor;
        return SQLITE_ERROR;
    }
    *ppCursor = &cursor->base;
    return SQLITE_OK;
}

int FoldClose(sqlite3_tokenizer_cursor* pCursor) {
    delete reinterpret_cast<FoldCursor*>(pCursor);
    return SQLITE_OK;
}

// Moves start over leading spaces and non-graphic code points of [start, end).
int SkipLeadingBlanks(const UChar* units, int start, int end) {
    while (start < end) {
        int next = start;
        UChar32 c = 0;
        // Advances next by one unit, or by two for a surrogate pair. start follows only once the
        // code point proved blank, so it never stops inside a pair; an entirely blank segment
        // returns end.
        U16_NEXT(units, next, end, c);
        if (!u_isspace(c) && u_isgraph(c)) {
            break;
        }
        start = next;
    }
    return start;
}

// For "ab cd" the segments are [0,2), [2,3) and [3,5): "ab" gets position 0, the space is dropped
// without using a position, and "cd" gets position 1. Token size and input span are reported
// separately, since folding can change the number of UTF-8 bytes.
int FoldNext(sqlite3_tokenizer_cursor* pCursor, const char** ppToken, int* pnBytes,
             int* piStartOffset, int* piEndOffset, int* piPosition) {
    auto* cursor = reinterpret_cast<FoldCursor*>(pCursor);
    UBreakIterator* iterator = cursor->iterator.get();
    // Resumes at the boundary where the previous call stopped.
    int start = ubrk_current(iterator);
    for (int end = ubrk_next(iterator); end != UBRK_DONE; start = end, end = ubrk_next(iterator)) {
        // Moving start here affects this segment alone: the loop step sets it to the segment's
        // end, also after continue.
        start = SkipLeadingBlanks(cursor->text.units.data(), start, end);
        if (start == end) {
            continue;
        }
        try {
            if (!UnitsToUtf8(cursor->text.units.data() + start, end - start, cursor->term)) {
                return SQLITE_ERROR;
            }
        } catch (const std::bad_alloc&) {
            return SQLITE_NOMEM;
        }
        // The budget judges the finished UTF-8 term, so this must follow the conversion.
        if (!cursor->budget.Admit(cursor->term.data(), static_cast<int>(cursor->term.size()))) {
            ++cursor->position;  // a skipped term still takes its position
            continue;
        }
        *ppToken = cursor->term.c_str();
        *pnBytes = static_cast<int>(cursor->term.size());
        *piStartOffset = cursor->text.offsets[static_cast<size_t>(start)];
        *piEndOffset = cursor->text.offsets[static_cast<size_t>(end)];
        *piPosition = cursor->position++;
        return SQLITE_OK;
    }
    return SQLITE_DONE;
}

const sqlite3_tokenizer_module kFoldModule = {0,         FoldCreate, FoldDestroy, FoldOpen,
                                              FoldClose, FoldNext,   nullptr};

}  // namespace

const sqlite3_tokenizer_module* GetFoldTokenizerModule() {
    return &kFoldModule;
}
