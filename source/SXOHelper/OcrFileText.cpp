// The text of one file by OCR: PDF page loop and whole-image read.
#include "OcrFileText.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include "BoundedPdf.h"
#include "PdfCore.h"
#include "log/ClientText.h"
#include "log/Logger.h"
#include "system/RegularFile.h"

namespace {

// The page number after which a blank page means the rest is blank too.
constexpr int kBlankCheckPage = 5;
// Far above any image the decoder reads, and below what one QByteArray holds.
constexpr qint64 kMaxImageBytes = qint64(1) << 30;

// The whole content of an image file; false (logged) for anything that is no
// regular file, too large, or unreadable.
bool ReadImageFile(const QString& path, QByteArray& content) {
    if (ReadRegularFile(path, content, kMaxImageBytes)) {
        return true;
    }
    const QString shown = ClientTextForLog(path);
    SX_LOG(errno == EFBIG ? QString("The file %1 is too large to be an image").arg(shown)
                          : QString("Could not read the file %1 as a regular file").arg(shown));
    return false;
}

// Each call still running after its caller gave up keeps a processor busy until
// the library is done with its file; beyond these, further PDFs are refused rather
// than piling up such threads.
constexpr int kMaxLeftBehindCalls = 2;

// The stop rules after a page; timedOut tells that the budget ended the loop.
bool StopsAfter(int page, const QString& text, const QElapsedTimer& loop, qint64 budgetMs,
                bool& timedOut) {
    if (page == kBlankCheckPage && text.simplified().isEmpty()) {
        return true;
    }
    if (text.size() > kMaxPageChars) {
        return true;
    }
    timedOut = loop.elapsed() >= budgetMs;
    return timedOut;
}

// Opens the document within the bound; false (logged) when it is not to be read.
bool OpenBounded(CBoundedPdf& document, const QString& path, const PdfOcrLimits& limits) {
    if (CBoundedPdf::LeftBehindCalls() >= kMaxLeftBehindCalls) {
        SX_LOG(
            QString("Earlier PDFs are still being read, no OCR of %1").arg(ClientTextForLog(path)));
        return false;
    }
    if (document.Open(path)) {
        return true;
    }
    SX_LOG(document.TimedOut() ? QString("The PDF %1 did not open within %2 ms: no OCR")
                                     .arg(ClientTextForLog(path))
                                     .arg(limits.callBoundMs)
                               : QString("Could not open the PDF %1").arg(ClientTextForLog(path)));
    return false;
}

// The number of pages to recognise: the page cap, logged once when it applies.
int PagesToRead(const CBoundedPdf& document, const QString& path, const PdfOcrLimits& limits) {
    if (document.PageCount() <= limits.maxPages) {
        return document.PageCount();
    }
    SX_LOG(QString("The PDF %1 has %2 pages: only the first %3 are recognised")
               .arg(ClientTextForLog(path))
               .arg(document.PageCount())
               .arg(limits.maxPages));
    return limits.maxPages;
}

}  // namespace

const PdfPageApi& PdfCorePageApi() {
    static const PdfPageApi api{OpenPdf, GetPdfPageCount, GetPdfPageImage, ClosePdf};
    return api;
}

bool IsPdfPath(const QString& path) {
    return path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive);
}

QVariantMap ReadPdfPages(const QString& path, const PdfOcrLimits& limits,
                         const ImageRecognizer& recognize, qint64& totalChars,
                         const PdfPageApi& pdf) {
    QVariantMap answer;
    totalChars = 0;
    // libPdfCore would open whatever the path names; a device or pipe is refused.
    if (!QFileInfo(path).isFile()) {
        SX_LOG(QString("Not a regular file, no PDF read: %1").arg(ClientTextForLog(path)));
        return answer;
    }
    CBoundedPdf document(pdf, limits.callBoundMs);
    if (!OpenBounded(document, path, limits)) {
        return answer;
    }
    QElapsedTimer loop;
    loop.start();
    const int pages = PagesToRead(document, path, limits);
    const qint64 budgetMs = qMin<qint64>(limits.timeoutMs, qint64(pages) * limits.pageBudgetMs);
    QByteArray image;
    for (int page = 1; page <= pages; ++page) {
        if (!document.PageImage(page - 1, image)) {
            SX_LOG(QString("Page %1 of the PDF %2 did not render within %3 ms: OCR ends there")
                       .arg(page)
                       .arg(ClientTextForLog(path))
                       .arg(limits.callBoundMs));
            break;
        }
        const QString text = image.isEmpty() ? QString() : recognize(image);
        answer.insert(QString::number(page), text);
        totalChars += text.size();
        bool timedOut = false;
        if (StopsAfter(page, text, loop, budgetMs, timedOut)) {
            if (timedOut && page < pages) {
                SX_LOG(QString("The PDF %1 used its OCR time of %2 ms after page %3 of %4")
                           .arg(ClientTextForLog(path))
                           .arg(budgetMs)
                           .arg(page)
                           .arg(pages));
            }
            break;
        }
    }
    return answer;
}

QVariantMap ReadImageText(const QString& path, const ImageRecognizer& recognize,
                          qint64& totalChars) {
    QVariantMap answer;
    totalChars = 0;
    QByteArray content;
    if (!ReadImageFile(path, content)) {
        return answer;
    }
    const QString text = recognize(content);
    answer.insert(QStringLiteral("1"), text);
    totalChars = text.size();
    return answer;
}
