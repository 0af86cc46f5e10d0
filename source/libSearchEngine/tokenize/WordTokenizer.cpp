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
// When the locale's rules are also the ones the ideograph scan knows (IdeoScan.h),
// a run of plain ideographs that those rules set apart is found without ICU, and
// so is a stretch of punctuation and white space that joins nothing but itself:
// both edges of such a run break whatever surrounds them, like a hard break, and
// ICU's dictionary would only cut the run into ideographic segments, whose
// characters become terms one by one anyway.
// GetIcuWordTokenizerModule turns the fast path off so tests can compare.
#include "tokenize/WordTokenizer.h"

#include "tokenize/IdeoScan.h"
#include "tokenize/LatinFold.h"
#include "tokenize/LatinWordBreak.h"
#include "tokenize/TermBudget.h"
#include "tokenize/TokenizerCommon.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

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
    bool latinFastPath = false;          // the locale allows the fast path
    int boundary = 0;                    // where the next segment starts
    int latinLimit = 0;                  // [boundary, latinLimit) is split without ICU
    int icuBase = 0;                     // unit index at which the iterator's text starts
    int icuLimit = 0;                    // [boundary, icuLimit) is split by ICU
    int nonLatinAt = -1;                 // first non-Latin unit behind the last scan start
    const uint8_t* ideoFlags = nullptr;  // IdeoScanTable when the locale allows the scan
    int plainLimit = 0;                  // [boundary, plainLimit) joins nothing but itself
    int apartStart = -1;                 // first run set apart behind the last scan start
    int apartEnd = -1;                   // and its end
    int position = 0;
    int runNext = 0;  // next ideograph of the current run
    int runEnd = 0;
    std::vector<UChar> normalised;
    std::vector<UChar> folded;
    std::string term;  // its first termBytes bytes are the current term
    int termBytes = 0;
    CTermBudget budget{0};
};

int WordOpen(sqlite3_tokenizer* pTokenizer, const char* pInput, int nBytes,
             sqlite3_tokenizer_cursor** ppCursor) {
    const auto* tokenizer = reinterpret_cast<const LocaleTokenizer*>(pTokenizer);
    auto* cursor = new (std::nothrow) WordCursor{};
    if (cursor == nullptr) {
        return SQLITE_NOMEM;
    }
    cursor->latinFastPath = tokenizer->latinFastPath;
    if (cursor->latinFastPath && CanScanIdeographs(tokenizer->locale)) {
        cursor->ideoFlags = IdeoScanTable();
    }
    const int length = InputLength(pInput, nBytes);
    cursor->budget = CTermBudget(length);
    try {
        DecodeUtf8(pInput, length, false, cursor->text);
        cursor->term.resize(kInitialTermBytes);
    } catch (const std::bad_alloc&) {
        delete cursor;
        return SQLITE_NOMEM;
    }
    cursor->iterator = OpenWordIterator(tokenizer->locale, cursor->text);
    if (!cursor->iterator) {
        delete cursor;
        return SQLITE_ERROR;
    }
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

// True when a term of the one code point c is c itself: NFKD leaves it alone and
// full case folding does not change it.
bool KeepsItself(UChar32 c) {
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfkd = unorm2_getNFKDInstance(&status);
    return U_SUCCESS(status) && unorm2_isInert(nfkd, c) &&
           !u_hasBinaryProperty(c, UCHAR_CHANGES_WHEN_CASEFOLDED);
}

// Puts units, one code point, into the cursor's term when it is its own term (most
// ideographs and punctuation); false otherwise.
bool TakeSingleCodePoint(WordCursor* cursor, const UChar* units, int count) {
    int i = 0;
    UChar32 c = 0;
    U16_NEXT(units, i, count, c);
    if (i != count || !KeepsItself(c)) {
        return false;
    }
    if (cursor->term.size() < U8_MAX_LENGTH) {
        cursor->term.resize(U8_MAX_LENGTH);
    }
    int bytes = 0;
    U8_APPEND_UNSAFE(cursor->term.data(), bytes, c);
    cursor->termBytes = bytes;
    return true;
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
    if (cursor->latinFastPath && count <= 2 && TakeSingleCodePoint(cursor, units, count)) {
        return SQLITE_OK;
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

// The scan flags of the code point at i; moves i behind it.
inline uint8_t NextFlags(const WordCursor* cursor, int& i) {
    const UChar* units = cursor->text.units.data();
    UChar32 c = 0;
    U16_NEXT(units, i, static_cast<int>(cursor->text.units.size()), c);
    return IdeoScanFlags(cursor->ideoFlags, static_cast<uint32_t>(c));
}

// True when the code point before i keeps a plain ideograph at i from starting a
// segment: Han or kana join it; behind an extending character ICU is asked too.
bool JoinsFollowingIdeograph(const WordCursor* cursor, int i) {
    if (i == 0) {
        return false;
    }
    UChar32 c = 0;
    U16_PREV(cursor->text.units.data(), 0, i, c);
    const uint8_t flags = IdeoScanFlags(cursor->ideoFlags, static_cast<uint32_t>(c));
    return (flags & (kScanKanaKanji | kScanExtend)) != 0;
}

// The end of the plain ideographs from i on; true when the character behind them
// (if any) joins nothing to them, so that they end on a boundary.
bool IdeographsEnd(const WordCursor* cursor, int& i) {
    const int size = static_cast<int>(cursor->text.units.size());
    while (i < size) {
        int next = i;
        const uint8_t flags = NextFlags(cursor, next);
        if ((flags & kScanIdeograph) == 0) {
            return (flags & (kScanKanaKanji | kScanExtend)) == 0;
        }
        i = next;
    }
    return true;
}

// Finds the first run of plain ideographs at or behind from that ICU's rules set
// apart (see IdeoScan.h): [apartStart, apartEnd), both the size when there is none.
void FindApartRun(WordCursor* cursor, int from) {
    const UChar* units = cursor->text.units.data();
    const int size = static_cast<int>(cursor->text.units.size());
    int i = from;
    bool joined = JoinsFollowingIdeograph(cursor, i);
    while (i < size) {
        if (IsLatinUnit(units[i])) {  // neither Han, kana nor extending
            i = SkipLatin(units, i, size);
            joined = false;
            continue;
        }
        const int at = i;
        const uint8_t flags = NextFlags(cursor, i);
        if ((flags & kScanIdeograph) == 0 || joined) {
            joined = (flags & (kScanKanaKanji | kScanExtend)) != 0;
            continue;
        }
        if (IdeographsEnd(cursor, i)) {
            cursor->apartStart = at;
            cursor->apartEnd = i;
            return;
        }
        joined = true;
    }
    cursor->apartStart = size;
    cursor->apartEnd = size;
}

// True when a run set apart starts at i, which follows Latin text or the start.
bool StartsApartRun(WordCursor* cursor, int i) {
    int end = i;
    if (cursor->ideoFlags == nullptr || (NextFlags(cursor, end) & kScanIdeograph) == 0 ||
        JoinsFollowingIdeograph(cursor, i) || !IdeographsEnd(cursor, end)) {
        return false;
    }
    cursor->apartStart = i;  // no ideograph lies in the Latin text before it
    cursor->apartEnd = end;
    return true;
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
    // ICU decides the boundaries next to a non-Latin character, unless a run set
    // apart starts there.
    if (limit < size && !(limit > start && StartsApartRun(cursor, limit))) {
        --limit;
        while (limit > start && !IsHardBreak(units[limit - 1], units[limit])) {
            --limit;
        }
    }
    cursor->latinLimit = limit;
    return limit > start;
}

// True when every code point of [start, limit) joins nothing but its own kind.
bool IsPlainText(const WordCursor* cursor, int start, int limit) {
    if (cursor->ideoFlags == nullptr) {
        return false;
    }
    for (int i = start; i < limit;) {
        if ((NextFlags(cursor, i) & kScanPlain) == 0) {
            return false;
        }
    }
    return true;
}

// Hands ICU the text from the current boundary (a hard break or the start) to the
// first hard break behind the next non-Latin character, the next run set apart or
// the end; text that joins nothing but its own kind is split without ICU.
int EnterIcuText(WordCursor* cursor) {
    const UChar* units = cursor->text.units.data();
    const int size = cursor->apartStart;  // behind start (EnterText)
    const int start = cursor->boundary;
    int limit = cursor->nonLatinAt + 1;  // EnterLatinText found it at or behind start
    while (limit < size && !IsHardBreak(units[limit - 1], units[limit])) {
        ++limit;
    }
    if (IsPlainText(cursor, start, limit)) {
        cursor->plainLimit = limit;
        return SQLITE_OK;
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

// Moves on from the current boundary, a hard break or the start: a run set apart
// begins there, or the Latin finder, the plain splitter or ICU takes the text on.
int EnterText(WordCursor* cursor) {
    if (EnterLatinText(cursor)) {
        return SQLITE_OK;
    }
    const int start = cursor->boundary;
    if (cursor->ideoFlags == nullptr) {
        cursor->apartStart = static_cast<int>(cursor->text.units.size());
    } else if (cursor->apartStart < start) {
        FindApartRun(cursor, start);
    }
    if (cursor->apartStart == start) {
        cursor->runNext = start;
        cursor->runEnd = cursor->apartEnd;
        cursor->boundary = cursor->apartEnd;
        return SQLITE_OK;
    }
    return EnterIcuText(cursor);
}

// The end of the plain segment that starts at start: a run of white space, CR LF,
// or one code point.
int NextPlainBoundary(const WordCursor* cursor, int start) {
    const UChar* units = cursor->text.units.data();
    const int limit = cursor->plainLimit;
    int end = start;
    const uint8_t flags = NextFlags(cursor, end);
    if ((flags & kScanCR) != 0 && end < limit && units[end] == u'\n') {
        return end + 1;
    }
    if ((flags & kScanSpace) == 0) {
        return end;
    }
    while (end < limit) {
        int next = end;
        if ((NextFlags(cursor, next) & kScanSpace) == 0) {
            break;
        }
        end = next;
    }
    return end;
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
    const UChar* units = cursor->text.units.data();
    const int size = static_cast<int>(cursor->text.units.size());
    for (;;) {
        if (cursor->runNext < cursor->runEnd) {
            NextIdeograph(cursor, start, end);
            return SQLITE_OK;
        }
        start = cursor->boundary;
        if (start >= size) {
            return SQLITE_DONE;
        }
        if (start < cursor->latinLimit) {
            end = NextLatinBoundary(units, start, cursor->latinLimit);
            cursor->boundary = end;
            if (IsGraphicLatin(units[start])) {
                latin = true;
                return SQLITE_OK;
            }
        } else if (start < cursor->plainLimit) {
            end = NextPlainBoundary(cursor, start);
            cursor->boundary = end;
            if (u_isgraph(units[start])) {  // a plain segment's rule status is 0
                return SQLITE_OK;
            }
        } else if (start < cursor->icuLimit) {
            const IcuSegment segment = NextIcuSegment(cursor, start, end);
            if (segment == IcuSegment::kFailed) {
                return SQLITE_ERROR;
            }
            if (segment == IcuSegment::kTerm) {
                return SQLITE_OK;
            }
        } else if (!cursor->latinFastPath) {
            cursor->icuLimit = size;  // the iterator holds the whole text
        } else if (EnterText(cursor) != SQLITE_OK) {
            return SQLITE_ERROR;
        }
    }
}

// Finds the next term the budget admits and puts it into the cursor's term; a
// skipped term still takes its position.
int NextAdmittedTerm(WordCursor* cursor, int& start, int& end) {
    for (;; ++cursor->position) {
        bool latin = false;
        const int rc = NextRange(cursor, start, end, latin);
        if (rc != SQLITE_OK) {
            return rc;
        }
        const int normalised = NormaliseTerm(cursor, start, end, latin);
        if (normalised != SQLITE_OK) {
            return normalised;
        }
        if (cursor->budget.Admit(cursor->term.data(), cursor->termBytes)) {
            return SQLITE_OK;
        }
    }
}

int WordNext(sqlite3_tokenizer_cursor* pCursor, const char** ppToken, int* pnBytes,
             int* piStartOffset, int* piEndOffset, int* piPosition) {
    auto* cursor = reinterpret_cast<WordCursor*>(pCursor);
    int start = 0;
    int end = 0;
    try {
        const int rc = NextAdmittedTerm(cursor, start, end);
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
