// "sxj": see the header. Argument of create: an optional ICU locale cut to 15
// bytes (root rules when absent). The break iterator reads the cursor's copy of
// the input through a UTF-8 text view, so every boundary is a byte offset and
// terms point into that copy.
#include "tokenize/IdeoTokenizer.h"

#include "core/Singleton.h"
#include "segment/JieBa.h"
#include "tokenize/IdeoWords.h"
#include "tokenize/TokenizerCommon.h"

#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <cstring>
#include <new>
#include <string>

namespace {

using namespace sxtokenize;

struct UTextCloser {
    void operator()(UText* text) const { utext_close(text); }
};

struct IdeoCursor {
    sqlite3_tokenizer_cursor base;
    std::string input;
    std::unique_ptr<UText, UTextCloser> view;
    BreakIteratorPtr iterator;  // declared after the view: closed before it
    int position = 0;
    int runStart = 0;
    CIdeoWords words;
    bool afterIdeo = false;  // the last term handed out came from an ideographic run
};

int IdeoOpen(sqlite3_tokenizer* pTokenizer, const char* pInput, int nBytes,
             sqlite3_tokenizer_cursor** ppCursor) {
    const auto* tokenizer = reinterpret_cast<const LocaleTokenizer*>(pTokenizer);
    auto* cursor = new (std::nothrow) IdeoCursor{};
    if (cursor == nullptr) {
        return SQLITE_NOMEM;
    }
    const int length = InputLength(pInput, nBytes);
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
    UErrorCode status = U_ZERO_ERROR;
    cursor->view.reset(utext_openUTF8(nullptr, cursor->input.data(), length, &status));
    cursor->iterator.reset(ubrk_open(UBRK_WORD, tokenizer->locale, nullptr, 0, &status));
    ubrk_setUText(cursor->iterator.get(), cursor->view.get(), &status);
    if (U_FAILURE(status)) {
        delete cursor;
        return SQLITE_ERROR;
    }
    ubrk_first(cursor->iterator.get());
    *ppCursor = &cursor->base;
    return SQLITE_OK;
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
    const std::string run =
        cursor->input.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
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

// Whether a segment with no word status is a term, judged by its first byte.
bool IsOtherTerm(const IdeoCursor* cursor, int start) {
    const UChar32 first = static_cast<signed char>(cursor->input[static_cast<size_t>(start)]);
    if (u_iscntrl(first)) {
        return false;
    }
    return cursor->afterIdeo || !u_isspace(first);
}

// Finds the next term's byte range; false when the text is exhausted.
bool NextRange(IdeoCursor* cursor, int& start, int& end) {
    if (cursor->words.HasNext()) {
        const QPair<int, int> word = cursor->words.TakeNext();
        start = cursor->runStart + word.first;
        end = start + word.second;
        return true;
    }
    UBreakIterator* iterator = cursor->iterator.get();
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
            SegmentRun(cursor, start, end);
            return NextRange(cursor, start, end);
        }
        if (status >= kStatusWordMin || IsOtherTerm(cursor, start)) {
            cursor->afterIdeo = false;
            return true;
        }
    }
    return false;
}

int IdeoNext(sqlite3_tokenizer_cursor* pCursor, const char** ppToken, int* pnBytes,
             int* piStartOffset, int* piEndOffset, int* piPosition) {
    auto* cursor = reinterpret_cast<IdeoCursor*>(pCursor);
    int start = 0;
    int end = 0;
    try {
        if (!NextRange(cursor, start, end)) {
            return SQLITE_DONE;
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

}  // namespace

const sqlite3_tokenizer_module* GetIdeoTokenizerModule() {
    return &kIdeoModule;
}
