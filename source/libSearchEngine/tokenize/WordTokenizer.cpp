// "sxm": see the header. Argument of create: an optional ICU locale (root rules
// when absent).
// Fast path, taken when the locale has ICU's root word rules: Latin text (ASCII
// and the Latin letters of LatinWordBreak.h) that lies between two hard breaks
// (positions where those rules break whatever surrounds them) is split without
// ICU into the same segments; a segment of it is a term exactly when its first
// character is graphic, since its rule status is a word status or 0, never an
// ideographic one. ICU splits every other stretch, from the hard break before it
// to the first one behind it, on its own: no rule joins across a hard break, so
// that gives the boundaries and statuses of the whole text. Latin terms are
// normalised and folded from a table (LatinFold.h); other terms go to ICU, but
// ASCII ones merely get lowered, which is what NFKD and full folding do to them.
// GetIcuWordTokenizerModule turns the fast path off so tests can compare.
#include "tokenize/WordTokenizer.h"

#include "tokenize/LatinFold.h"
#include "tokenize/LatinWordBreak.h"
#include "tokenize/TokenizerCommon.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

using namespace sxtokenize;

// Only a term's first units are normalised, so one huge "word" costs bounded work.
constexpr int kMaxTermUnits = 256;
constexpr size_t kInitialTermBytes = 512;

struct WordCursor {
    sqlite3_tokenizer_cursor base;
    BreakIteratorPtr iterator;
    DecodedText text;
    bool latinFastPath = false;  // the locale allows the fast path
    int boundary = 0;            // where the next segment starts
    int latinLimit = 0;          // [boundary, latinLimit) is split without ICU
    int icuBase = 0;             // unit index at which the iterator's text starts
    int icuLimit = 0;            // [boundary, icuLimit) is split by ICU
    int nonLatinAt = -1;         // first non-Latin unit behind the last scan start
    int position = 0;
    int runNext = 0;  // next ideograph of the current run
    int runEnd = 0;
    std::vector<UChar> normalised;
    std::vector<UChar> folded;
    std::string term;  // its first termBytes bytes are the current term
    int termBytes = 0;
};

int WordOpen(sqlite3_tokenizer* pTokenizer, const char* pInput, int nBytes,
             sqlite3_tokenizer_cursor** ppCursor) {
    const auto* tokenizer = reinterpret_cast<const LocaleTokenizer*>(pTokenizer);
    auto* cursor = new (std::nothrow) WordCursor{};
    if (cursor == nullptr) {
        return SQLITE_NOMEM;
    }
    cursor->latinFastPath = tokenizer->latinFastPath;
    try {
        DecodeUtf8(pInput, InputLength(pInput, nBytes), false, cursor->text);
        cursor->term.resize(kInitialTermBytes);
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

template <class Predicate>
bool AllUnits(const UChar* units, int count, Predicate predicate) {
    for (int i = 0; i < count; ++i) {
        if (!predicate(units[i])) {
            return false;
        }
    }
    return true;
}

// ICU's NFKD then full case folding of units into the cursor's term.
int FoldWithIcu(WordCursor* cursor, const UChar* units, int count) {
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
    if (!ok || !UnitsToUtf8(cursor->folded.data(), static_cast<int32_t>(cursor->folded.size()),
                            cursor->term)) {
        return SQLITE_ERROR;
    }
    cursor->termBytes = static_cast<int>(cursor->term.size());
    return SQLITE_OK;
}

// NFKD then full case folding of units [start, end) into the cursor's term; latin
// tells that they are known to be Latin.
int NormaliseTerm(WordCursor* cursor, int start, int end, bool latin) {
    const UChar* units = cursor->text.units.data() + start;
    int count = end - start;
    if (count > kMaxTermUnits) {
        count = U16_IS_LEAD(units[kMaxTermUnits - 1]) ? kMaxTermUnits - 1 : kMaxTermUnits;
    }
    const bool tableFolds = cursor->latinFastPath
                                ? latin || AllUnits(units, count, IsLatinUnit)
                                : AllUnits(units, count, [](UChar unit) { return unit < 0x80; });
    if (tableFolds) {
        cursor->termBytes = FoldLatinToUtf8(units, count, cursor->term);
        if (cursor->termBytes >= 0) {
            return SQLITE_OK;
        }
    }
    return FoldWithIcu(cursor, units, count);
}

// Hands out the next character of the current ideographic run.
void NextIdeograph(WordCursor* cursor, int& start, int& end) {
    start = cursor->runNext;
    end = start + 1;
    if (U16_IS_LEAD(cursor->text.units[start]) && end < cursor->runEnd) {
        ++end;
    }
    cursor->runNext = end;
}

// Index of the first unit from i on that is not Latin, or size. ASCII goes four
// units at a time.
int SkipLatin(const UChar* units, int i, int size) {
    constexpr uint64_t kNonAsciiBits = 0xFF80FF80FF80FF80ULL;
    for (;;) {
        for (; i + 4 <= size; i += 4) {
            uint64_t four = 0;
            std::memcpy(&four, units + i, sizeof(four));
            if ((four & kNonAsciiBits) != 0) {
                break;
            }
        }
        if (i >= size || !IsLatinUnit(units[i])) {
            return i;
        }
        ++i;
    }
}

// True when the Latin boundary finder may take over at the current boundary (a
// hard break or the start): Latin text follows up to a later hard break or the
// end, which then limits the finder.
bool EnterLatinText(WordCursor* cursor) {
    const UChar* units = cursor->text.units.data();
    const int size = static_cast<int>(cursor->text.units.size());
    const int start = cursor->boundary;
    if (cursor->nonLatinAt < start) {
        cursor->nonLatinAt = SkipLatin(units, start, size);
    }
    int limit = cursor->nonLatinAt;
    if (limit < size) {  // ICU decides the boundaries next to a non-Latin character
        --limit;
        while (limit > start && !IsHardBreak(units[limit - 1], units[limit])) {
            --limit;
        }
    }
    cursor->latinLimit = limit;
    return limit > start;
}

// Hands ICU the text from the current boundary (a hard break or the start) to the
// first hard break behind the next non-Latin character, or the end.
int EnterIcuText(WordCursor* cursor) {
    const UChar* units = cursor->text.units.data();
    const int size = static_cast<int>(cursor->text.units.size());
    const int start = cursor->boundary;
    int limit = cursor->nonLatinAt + 1;  // EnterLatinText found it at or behind start
    while (limit < size && !IsHardBreak(units[limit - 1], units[limit])) {
        ++limit;
    }
    UErrorCode status = U_ZERO_ERROR;
    ubrk_setText(cursor->iterator.get(), units + start, limit - start, &status);
    if (U_FAILURE(status)) {
        return SQLITE_ERROR;
    }
    cursor->icuBase = start;
    cursor->icuLimit = limit;
    return SQLITE_OK;
}

enum class IcuSegment { kSkipped, kTerm, kRun, kFailed };

// Lets ICU find the segment that starts at the current boundary and moves the
// boundary behind it. An ideographic segment starts a run over every directly
// following ideographic segment.
IcuSegment NextIcuSegment(WordCursor* cursor, int start, int& end) {
    UBreakIterator* iterator = cursor->iterator.get();
    const int base = cursor->icuBase;
    int next = ubrk_next(iterator);
    if (next == UBRK_DONE) {  // the boundary lies before the end of ICU's text
        return IcuSegment::kFailed;
    }
    end = base + next;
    cursor->boundary = end;
    const int status = ubrk_getRuleStatus(iterator);
    if (IsIdeographicStatus(status)) {
        next = ubrk_next(iterator);
        while (next != UBRK_DONE && IsIdeographicStatus(ubrk_getRuleStatus(iterator))) {
            end = base + next;
            next = ubrk_next(iterator);
        }
        ubrk_isBoundary(iterator, end - base);
        cursor->boundary = end;
        cursor->runNext = start;
        cursor->runEnd = end;
        return IcuSegment::kRun;
    }
    if (status >= kStatusWordMin || u_isgraph(cursor->text.units[start])) {
        return IcuSegment::kTerm;
    }
    return IcuSegment::kSkipped;
}

// Finds the next term's unit range: SQLITE_OK, SQLITE_DONE when the text is
// exhausted, or SQLITE_ERROR when ICU fails. latin tells that the range is Latin
// text split without ICU.
int NextRange(WordCursor* cursor, int& start, int& end, bool& latin) {
    latin = false;
    if (cursor->runNext < cursor->runEnd) {
        NextIdeograph(cursor, start, end);
        return SQLITE_OK;
    }
    const UChar* units = cursor->text.units.data();
    const int size = static_cast<int>(cursor->text.units.size());
    while (cursor->boundary < size) {
        start = cursor->boundary;
        if (start < cursor->latinLimit) {
            end = NextLatinBoundary(units, start, cursor->latinLimit);
            cursor->boundary = end;
            if (IsGraphicLatin(units[start])) {
                latin = true;
                return SQLITE_OK;
            }
        } else if (start < cursor->icuLimit) {
            const IcuSegment segment = NextIcuSegment(cursor, start, end);
            if (segment == IcuSegment::kFailed) {
                return SQLITE_ERROR;
            }
            if (segment == IcuSegment::kRun) {
                NextIdeograph(cursor, start, end);
            }
            if (segment != IcuSegment::kSkipped) {
                return SQLITE_OK;
            }
        } else if (!cursor->latinFastPath) {
            cursor->icuLimit = size;  // the iterator holds the whole text
        } else if (!EnterLatinText(cursor) && EnterIcuText(cursor) != SQLITE_OK) {
            return SQLITE_ERROR;
        }
    }
    return SQLITE_DONE;
}

int WordNext(sqlite3_tokenizer_cursor* pCursor, const char** ppToken, int* pnBytes,
             int* piStartOffset, int* piEndOffset, int* piPosition) {
    auto* cursor = reinterpret_cast<WordCursor*>(pCursor);
    int start = 0;
    int end = 0;
    bool latin = false;
    int rc = NextRange(cursor, start, end, latin);
    if (rc != SQLITE_OK) {
        return rc;
    }
    try {
        rc = NormaliseTerm(cursor, start, end, latin);
        if (rc != SQLITE_OK) {
            return rc;
        }
    } catch (const std::bad_alloc&) {
        return SQLITE_NOMEM;
    }
    *ppToken = cursor->term.data();
    *pnBytes = cursor->termBytes;
    *piStartOffset = cursor->text.offsets[static_cast<size_t>(start)];
    *piEndOffset = cursor->text.offsets[static_cast<size_t>(end)];
    *piPosition = cursor->position++;
    return SQLITE_OK;
}

int WordCreate(int argc, const char* const* argv, sqlite3_tokenizer** ppTokenizer) {
    const int rc = CreateLocaleTokenizer(argc, argv, ppTokenizer);
    if (rc == SQLITE_OK) {
        auto* tokenizer = reinterpret_cast<LocaleTokenizer*>(*ppTokenizer);
        tokenizer->latinFastPath = HasRootWordRules(tokenizer->locale);
    }
    return rc;
}

const sqlite3_tokenizer_module kWordModule = {
    0, WordCreate, DestroyLocaleTokenizer, WordOpen, WordClose, WordNext, nullptr};

// Leaves latinFastPath unset: ICU finds every boundary and folds every term that
// is not ASCII.
const sqlite3_tokenizer_module kIcuWordModule = {
    0, CreateLocaleTokenizer, DestroyLocaleTokenizer, WordOpen, WordClose, WordNext, nullptr};

}  // namespace

const sqlite3_tokenizer_module* GetWordTokenizerModule() {
    return &kWordModule;
}

const sqlite3_tokenizer_module* GetIcuWordTokenizerModule() {
    return &kIcuWordModule;
}
