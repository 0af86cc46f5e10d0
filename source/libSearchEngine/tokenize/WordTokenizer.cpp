// "sxm": see the header. Argument of create: an optional ICU locale (root rules
// when absent). Terms that are pure ASCII skip ICU: their NFKD form is themselves
// and their full case folding is ASCII lowering.
#include "tokenize/WordTokenizer.h"

#include "tokenize/TokenizerCommon.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <new>
#include <string>
#include <vector>

namespace {

using namespace sxtokenize;

// Only a term's first units are normalised, so one huge "word" costs bounded work.
constexpr int kMaxTermUnits = 256;

struct WordCursor {
    sqlite3_tokenizer_cursor base;
    BreakIteratorPtr iterator;
    DecodedText text;
    int position = 0;
    int runNext = 0;  // next ideograph of the current run
    int runEnd = 0;
    std::vector<UChar> normalised;
    std::vector<UChar> folded;
    std::string term;
};

int WordOpen(sqlite3_tokenizer* pTokenizer, const char* pInput, int nBytes,
             sqlite3_tokenizer_cursor** ppCursor) {
    const auto* tokenizer = reinterpret_cast<const LocaleTokenizer*>(pTokenizer);
    auto* cursor = new (std::nothrow) WordCursor{};
    if (cursor == nullptr) {
        return SQLITE_NOMEM;
    }
    try {
        DecodeUtf8(pInput, InputLength(pInput, nBytes), false, cursor->text);
        cursor->term.reserve(512);
    } catch (const std::bad_alloc&) {
        delete cursor;
        return SQLITE_NOMEM;
    }
    UErrorCode status = U_ZERO_ERROR;
    cursor->iterator.reset(ubrk_open(UBRK_WORD, tokenizer->locale, cursor->text.units.data(),
                                     static_cast<int32_t>(cursor->text.units.size()), &status));
    if (U_FAILURE(status)) {
        delete cursor;
        return SQLITE_ERROR;
    }
    ubrk_first(cursor->iterator.get());
    *ppCursor = &cursor->base;
    return SQLITE_OK;
}

int WordClose(sqlite3_tokenizer_cursor* pCursor) {
    delete reinterpret_cast<WordCursor*>(pCursor);
    return SQLITE_OK;
}

// Runs one ICU string transform into out, growing out to what ICU asks for.
template <class Transform>
bool TransformInto(std::vector<UChar>& out, Transform transform) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length = transform(out.data(), static_cast<int32_t>(out.size()), &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            out.resize(static_cast<size_t>(length));
            continue;
        }
        if (U_FAILURE(status)) {
            return false;
        }
        out.resize(static_cast<size_t>(length));
        return true;
    }
    return false;
}

// NFKD then full case folding of units [start, end) into the cursor's term.
int NormaliseTerm(WordCursor* cursor, int start, int end) {
    const UChar* units = cursor->text.units.data() + start;
    int count = end - start;
    if (count > kMaxTermUnits) {
        count = U16_IS_LEAD(units[kMaxTermUnits - 1]) ? kMaxTermUnits - 1 : kMaxTermUnits;
    }
    bool ascii = true;
    for (int i = 0; i < count && ascii; ++i) {
        ascii = units[i] < 0x80;
    }
    if (ascii) {
        cursor->term.resize(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            const UChar unit = units[i];
            cursor->term[static_cast<size_t>(i)] =
                static_cast<char>(unit >= 'A' && unit <= 'Z' ? unit + ('a' - 'A') : unit);
        }
        return SQLITE_OK;
    }
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfkd = unorm2_getNFKDInstance(&status);
    if (U_FAILURE(status)) {
        return SQLITE_ERROR;
    }
    cursor->normalised.resize(kMaxTermUnits);
    cursor->folded.resize(kMaxTermUnits);
    auto& normalised = cursor->normalised;
    const bool ok =
        TransformInto(normalised,
                      [&](UChar* dest, int32_t capacity, UErrorCode* error) {
                          return unorm2_normalize(nfkd, units, count, dest, capacity, error);
                      }) &&
        TransformInto(cursor->folded, [&](UChar* dest, int32_t capacity, UErrorCode* error) {
            return u_strFoldCase(dest, capacity, normalised.data(),
                                 static_cast<int32_t>(normalised.size()), U_FOLD_CASE_DEFAULT,
                                 error);
        });
    if (!ok) {
        return SQLITE_ERROR;
    }
    return UnitsToUtf8(cursor->folded.data(), static_cast<int32_t>(cursor->folded.size()),
                       cursor->term)
               ? SQLITE_OK
               : SQLITE_ERROR;
}

// Finds the next term's unit range; false when the text is exhausted.
bool NextRange(WordCursor* cursor, int& start, int& end) {
    UBreakIterator* iterator = cursor->iterator.get();
    if (cursor->runNext < cursor->runEnd) {
        start = cursor->runNext;
        end = start + 1;
        if (U16_IS_LEAD(cursor->text.units[start]) && end < cursor->runEnd) {
            ++end;
        }
        cursor->runNext = end;
        return true;
    }
    start = ubrk_current(iterator);
    for (end = ubrk_next(iterator); end != UBRK_DONE; start = end, end = ubrk_next(iterator)) {
        const int status = ubrk_getRuleStatus(iterator);
        if (IsIdeographicStatus(status)) {
            int next = ubrk_next(iterator);
            while (next != UBRK_DONE && IsIdeographicStatus(ubrk_getRuleStatus(iterator))) {
                end = next;
                next = ubrk_next(iterator);
            }
            ubrk_isBoundary(iterator, end);
            cursor->runNext = start;
            cursor->runEnd = end;
            return NextRange(cursor, start, end);
        }
        if (status >= kStatusWordMin || u_isgraph(cursor->text.units[start])) {
            return true;
        }
    }
    return false;
}

int WordNext(sqlite3_tokenizer_cursor* pCursor, const char** ppToken, int* pnBytes,
             int* piStartOffset, int* piEndOffset, int* piPosition) {
    auto* cursor = reinterpret_cast<WordCursor*>(pCursor);
    int start = 0;
    int end = 0;
    if (!NextRange(cursor, start, end)) {
        return SQLITE_DONE;
    }
    try {
        const int rc = NormaliseTerm(cursor, start, end);
        if (rc != SQLITE_OK) {
            return rc;
        }
    } catch (const std::bad_alloc&) {
        return SQLITE_NOMEM;
    }
    *ppToken = cursor->term.c_str();
    *pnBytes = static_cast<int>(cursor->term.size());
    *piStartOffset = cursor->text.offsets[static_cast<size_t>(start)];
    *piEndOffset = cursor->text.offsets[static_cast<size_t>(end)];
    *piPosition = cursor->position++;
    return SQLITE_OK;
}

const sqlite3_tokenizer_module kWordModule = {
    0, CreateLocaleTokenizer, DestroyLocaleTokenizer, WordOpen, WordClose, WordNext, nullptr};

}  // namespace

const sqlite3_tokenizer_module* GetWordTokenizerModule() {
    return &kWordModule;
}
