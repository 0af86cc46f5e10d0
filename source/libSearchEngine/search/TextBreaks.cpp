// ICU break iteration over QString (see TextBreaks.h). Any thread; the cached
// iterators are thread-local.
#include "search/TextBreaks.h"

#include <unicode/ubrk.h>
#include <unicode/uloc.h>

#include <memory>

#include "log/Logger.h"

namespace {

// Lets unique_ptr own the C handle, so every path that drops an iterator closes it; unique_ptr
// skips this call when it holds null.
struct IteratorCloser {
    void operator()(UBreakIterator* iterator) const { ubrk_close(iterator); }
};
using IteratorPtr = std::unique_ptr<UBreakIterator, IteratorCloser>;

// Returns the slot itself, not a copy, so a borrower can move the iterator out and later back in.
// Both slots start null on each thread, and no lock is needed.
IteratorPtr& CachedIterator(BreakKind kind) {
    thread_local IteratorPtr sentence;
    thread_local IteratorPtr word;
    return kind == BreakKind::Sentence ? sentence : word;
}

IteratorPtr OpenIterator(BreakKind kind) {
    UErrorCode status = U_ZERO_ERROR;
    const UBreakIteratorType type = kind == BreakKind::Sentence ? UBRK_SENTENCE : UBRK_WORD;
    IteratorPtr iterator(ubrk_open(type, uloc_getDefault(), nullptr, 0, &status));
    // U_FAILURE is false for ICU warnings, such as a fallback to default locale data, so an
    // iterator opened with one is still used.
    if (U_FAILURE(status)) {
        SX_LOG(QStringLiteral("ICU break iterator cannot be opened: %1")
                   .arg(QString::fromLatin1(u_errorName(status))));
        return nullptr;
    }
    return iterator;
}

// Lends the thread's iterator for one walk (taken out of the cache, so a nested walk
// opens its own) and puts it back afterwards.
class BorrowedIterator {
public:
    BorrowedIterator(BreakKind kind, const QString& text) : m_kind(kind) {
        // Moving leaves the slot null, so a nested walk of this kind cannot reset the text under
        // the outer one.
        m_iterator = std::move(CachedIterator(kind));
        if (!m_iterator) {
            m_iterator = OpenIterator(kind);
        }
        if (!m_iterator) {
            return;
        }
        UErrorCode status = U_ZERO_ERROR;
        // ICU keeps this pointer without copying, so text must stay alive and unchanged until the
        // destructor runs.
        ubrk_setText(m_iterator.get(), reinterpret_cast<const UChar*>(text.utf16()), text.size(),
                     &status);
        if (U_FAILURE(status)) {
            // An iterator that refused the text is closed rather than cached; get() then returns
            // null and the next borrower opens a new one.
            m_iterator.reset();
        }
    }
    ~BorrowedIterator() {
        if (m_iterator) {
            UErrorCode status = U_ZERO_ERROR;
            ubrk_setText(m_iterator.get(), nullptr, 0, &status);  // drop the text pointer
            // After nested walks the inner iterator is put back first; this assignment then closes
            // it and keeps the outer one.
            CachedIterator(m_kind) = std::move(m_iterator);
        }
    }
    BorrowedIterator(const BorrowedIterator&) = delete;
    BorrowedIterator& operator=(const BorrowedIterator&) = delete;

    UBreakIterator* get() const { return m_iterator.get(); }

private:
    BreakKind m_kind;
    IteratorPtr m_iterator;
};

}  // namespace

std::vector<int> BreakBoundaries(const QString& text, BreakKind kind) {
    std::vector<int> boundaries;
    const BorrowedIterator iterator(kind, text);
    if (!iterator.get()) {
        return boundaries;
    }
    for (int32_t pos = ubrk_first(iterator.get()); pos != UBRK_DONE;
         pos = ubrk_next(iterator.get())) {
        boundaries.push_back(pos);
    }
    return boundaries;
}

bool ForEachBreakPiece(const QString& text, BreakKind kind,
                       const std::function<bool(int start, int end)>& visit) {
    const BorrowedIterator iterator(kind, text);
    if (!iterator.get()) {
        return false;
    }
    int32_t start = ubrk_first(iterator.get());
    for (int32_t end = ubrk_next(iterator.get()); end != UBRK_DONE;
         end = ubrk_next(iterator.get())) {
        if (!visit(start, end)) {
            break;
        }
        // Each end is the next start, so the pieces cover the text without gaps: "ab cd" split by
        // words gives (0,2), (2,3), (3,5).
        start = end;
    }
    return true;
}
