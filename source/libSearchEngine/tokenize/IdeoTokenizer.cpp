// "sxj": see the header. Argument of create: an optional ICU locale cut to 15
// bytes (root rules when absent). The word segments come from CIdeoSegments over the
// cursor's copy of the input, so every boundary is a byte offset and terms point into
// that copy; where the locale's rules allow, runs of ideographs are found without
// ICU's dictionary (IdeoScan.h), which gives the same terms several times faster.
#include "tokenize/IdeoTokenizer.h"

#include "core/Singleton.h"
#include "segment/JieBa.h"
#include "tokenize/IdeoScan.h"
#include "tokenize/IdeoSegments.h"
#include "tokenize/IdeoWords.h"
#include "tokenize/TermBudget.h"
#include "tokenize/TokenizerCommon.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstring>
#include <new>
#include <string>

namespace {

using namespace sxtokenize;

struct IdeoCursor {
    sqlite3_tokenizer_cursor base;
    std::string input;
    CIdeoSegments segments;  // reads input
    std::string run;         // the bytes of the current ideographic run
    int position = 0;
    int runStart = 0;
    CIdeoWords words;
    bool afterIdeo = false;  // the last term handed out came from an ideographic run
    CTermBudget budget{0};
};

int OpenCursor(sqlite3_tokenizer* pTokenizer, const char* pInput, int nBytes, bool scan,
               sqlite3_tokenizer_cursor** ppCursor) {
    const auto* tokenizer = reinterpret_cast<const LocaleTokenizer*>(pTokenizer);
    auto* cursor = new (std::nothrow) IdeoCursor{};
    if (cursor == nullptr) {
        return SQLITE_NOMEM;
    }
    const int length = InputLength(pInput, nBytes);
    cursor->budget = CTermBudget(length);
    try {
        cursor->input.assign(pInput == nullptr ? "" : pInput, static_cast<size_t>(length));
    } catch (const std::bad_alloc&) {
        delete cursor;
        return SQLITE_NOMEM;
    }
    // Bytes behind an embedded zero are not text.
    const size_t zero = cursor->input.find('\0');
    if (zero != std::string::npos) {
        std::memset(&cursor->input[zero], 0, cursor->input.size() - zero);
    }
    if (!cursor->segments.Open(tokenizer->locale, cursor->input.data(), length,
                               scan && CanScanIdeographs(tokenizer->locale))) {
        delete cursor;
        return SQLITE_ERROR;
    }
    *ppCursor = &cursor->base;
    return SQLITE_OK;
}

int IdeoOpen(sqlite3_tokenizer* pTokenizer, const char* pInput, int nBytes,
             sqlite3_tokenizer_cursor** ppCursor) {
    return OpenCursor(pTokenizer, pInput, nBytes, true, ppCursor);
}

int IdeoOpenWithoutScan(sqlite3_tokenizer* pTokenizer, const char* pInput, int nBytes,
                        sqlite3_tokenizer_cursor** ppCursor) {
    return OpenCursor(pTokenizer, pInput, nBytes, false, ppCursor);
}

int IdeoClose(sqlite3_tokenizer_cursor* pCursor) {
    delete reinterpret_cast<IdeoCursor*>(pCursor);
    return SQLITE_OK;
}

// Lists one word per ideograph: what the run yields without a dictionary.
void ListCharacters(const std::string& run, QLinkedList<QPair<int, int>>& words) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(run.data());
    const auto length = static_cast<int32_t>(run.size());
    for (int32_t i = 0; i < length;) {
        const int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        words.append(qMakePair(static_cast<int>(start), static_cast<int>(i - start)));
    }
}

// Cuts the run [start, end) into words and makes them the ones to hand out.
void SegmentRun(IdeoCursor* cursor, int start, int end) {
    std::string& run = cursor->run;  // reused: its buffer outlives the run
    run.assign(cursor->input, static_cast<size_t>(start), static_cast<size_t>(end - start));
    auto& words = cursor->words.Words();
    CSingleton<CJieBa>::Instance()->Cut(words, run);
    if (words.isEmpty() || words.first().second <= 0) {
        words.clear();
        ListCharacters(run, words);
    }
    cursor->runStart = start;
    cursor->afterIdeo = true;
    cursor->words.Rewind();
}

// ICU's u_iscntrl and u_isspace of every first byte taken as a signed value, as the
// rule below reads a segment: asked once, not once per segment.
struct FirstByteClasses {
    bool control[256];
    bool space[256];

    FirstByteClasses() {
        for (int byte = 0; byte < 256; ++byte) {
            const UChar32 value = static_cast<signed char>(byte);
            control[byte] = u_iscntrl(value);
            space[byte] = u_isspace(value);
        }
    }
};

// Whether a segment with no word status is a term, judged by its first byte.
bool IsOtherTerm(const IdeoCursor* cursor, int start) {
    static const FirstByteClasses classes;
    const auto first = static_cast<uint8_t>(cursor->input[static_cast<size_t>(start)]);
    if (classes.control[first]) {
        return false;
    }
    return cursor->afterIdeo || !classes.space[first];
}

// Extends the ideographic segment ending at end over every directly following one.
bool ExtendRun(IdeoCursor* cursor, int& end) {
    WordSegment segment{};
    CIdeoSegments::Result result;
    while ((result = cursor->segments.Next(segment)) == CIdeoSegments::Result::Segment) {
        if (!IsIdeographicStatus(segment.status)) {
            cursor->segments.PutBack(segment);
            break;
        }
        end = segment.end;
    }
    return result != CIdeoSegments::Result::Failed;
}

enum class Range { Found, Done, Failed };

// Finds the next term's byte range.
Range NextRange(IdeoCursor* cursor, int& start, int& end) {
    if (cursor->words.HasNext()) {
        const QPair<int, int> word = cursor->words.TakeNext();
        start = cursor->runStart + word.first;
        end = start + word.second;
        return Range::Found;
    }
    WordSegment segment{};
    CIdeoSegments::Result result;
    while ((result = cursor->segments.Next(segment)) == CIdeoSegments::Result::Segment) {
        start = segment.start;
        end = segment.end;
        if (IsIdeographicStatus(segment.status)) {
            if (!ExtendRun(cursor, end)) {
                return Range::Failed;
            }
            SegmentRun(cursor, start, end);
            return NextRange(cursor, start, end);
        }
        if (segment.status >= kStatusWordMin || IsOtherTerm(cursor, start)) {
            cursor->afterIdeo = false;
            return Range::Found;
        }
    }
    return result == CIdeoSegments::Result::Failed ? Range::Failed : Range::Done;
}

int IdeoNext(sqlite3_tokenizer_cursor* pCursor, const char** ppToken, int* pnBytes,
             int* piStartOffset, int* piEndOffset, int* piPosition) {
    auto* cursor = reinterpret_cast<IdeoCursor*>(pCursor);
    int start = 0;
    int end = 0;
    try {
        // A term the budget skips still takes its position.
        for (;; ++cursor->position) {
            const Range range = NextRange(cursor, start, end);
            if (range != Range::Found) {
                return range == Range::Done ? SQLITE_DONE : SQLITE_ERROR;
            }
            if (cursor->budget.Admit(cursor->input.data() + start, end - start)) {
                break;
            }
        }
    } catch (const std::bad_alloc&) {
        return SQLITE_NOMEM;
    }
    *ppToken = cursor->input.data() + start;
    *pnBytes = end - start;
    *piStartOffset = start;
    *piEndOffset = end;
    *piPosition = cursor->position++;
    return SQLITE_OK;
}

const sqlite3_tokenizer_module kIdeoModule = {
    0, CreateLocaleTokenizer, DestroyLocaleTokenizer, IdeoOpen, IdeoClose, IdeoNext, nullptr};
const sqlite3_tokenizer_module kIdeoModuleWithoutScan = {
    0,      CreateLocaleTokenizer, DestroyLocaleTokenizer, IdeoOpenWithoutScan, IdeoClose, IdeoNext,
    nullptr};

}  // namespace

const sqlite3_tokenizer_module* GetIdeoTokenizerModule() {
    return &kIdeoModule;
}

const sqlite3_tokenizer_module* GetIdeoTokenizerModuleWithoutScan() {
    return &kIdeoModuleWithoutScan;
}
