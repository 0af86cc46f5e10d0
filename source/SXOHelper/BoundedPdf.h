// One PDF document whose library calls must each come back within a bound. Every
// call (open with page count, one page's image) runs on a thread of its own while
// the caller waits at most the bound; a call that does not come back in time (a
// damaged or sparse file makes poppler rebuild its cross-reference table over the
// whole file) is left behind and the document counts as unreadable from then on.
// The left-behind thread finishes its call alone, closes the document and ends;
// LeftBehindCalls counts such threads, so that the helper reads no further PDF
// while too many still run and leaves the process without static destructors
// while any does.
//
// Thread: the caller's for every member (the helper's main thread); at most one
// call of a document runs at a time.
#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

#include "OcrFileText.h"

class CBoundedPdf {
public:
    CBoundedPdf(const PdfPageApi& pdf, int boundMs);
    ~CBoundedPdf();
    CBoundedPdf(const CBoundedPdf&) = delete;
    CBoundedPdf& operator=(const CBoundedPdf&) = delete;

    // Opens the document and counts its pages; false when it cannot be opened or
    // the bound passed (TimedOut).
    bool Open(const QString& path);
    // The pages counted by Open; below 1 means none.
    int PageCount() const { return m_nPageCount; }
    // Renders page index into image; false, image empty, when the bound passed.
    bool PageImage(int index, QByteArray& image);
    // A call did not come back within the bound.
    bool TimedOut() const { return m_bTimedOut; }

    // Calls of any document still running after their caller gave up on them.
    static int LeftBehindCalls();

    struct Document;

private:
    struct Call;
    // Runs work on a thread of its own and waits up to the bound; false when the
    // bound passed (the call is then left behind).
    template <typename Work>
    bool RunBounded(Work work);

    std::shared_ptr<Document> m_pDocument;
    int m_nBoundMs;
    int m_nPageCount = 0;
    bool m_bTimedOut = false;
};
