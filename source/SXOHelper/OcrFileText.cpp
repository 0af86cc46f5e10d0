// The text of one file by OCR: PDF page loop and whole-image read.
#include "OcrFileText.h"

#include <QElapsedTimer>
#include <QFileInfo>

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

// Holds an opened document until the loop is over, however it ends.
class CPdfDocument {
public:
    CPdfDocument(const PdfPageApi& pdf, const QString& path)
        : m_pdf(pdf), m_pHandle(pdf.open(path.toUtf8().constData())) {}
    ~CPdfDocument() {
        if (m_pHandle) {
            m_pdf.close(m_pHandle);
        }
    }
    CPdfDocument(const CPdfDocument&) = delete;
    CPdfDocument& operator=(const CPdfDocument&) = delete;
    void* Handle() const { return m_pHandle; }

private:
    const PdfPageApi& m_pdf;
    void* m_pHandle;
};

bool StopsAfter(int page, const QString& text, const QElapsedTimer& loop, int timeoutMs) {
    if (page == kBlankCheckPage && text.simplified().isEmpty()) {
        return true;
    }
    if (text.size() > kMaxPageChars) {
        return true;
    }
    return loop.elapsed() >= timeoutMs;
}

}  // namespace

const PdfPageApi& PdfCorePageApi() {
    static const PdfPageApi api{OpenPdf, GetPdfPageCount, GetPdfPageImage, ClosePdf};
    return api;
}

bool IsPdfPath(const QString& path) {
    return path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive);
}

QVariantMap ReadPdfPages(const QString& path, int timeoutMs, const ImageRecognizer& recognize,
                         qint64& totalChars, const PdfPageApi& pdf) {
    QVariantMap answer;
    totalChars = 0;
    // libPdfCore would open whatever the path names; a device or pipe is refused.
    if (!QFileInfo(path).isFile()) {
        SX_LOG(QString("Not a regular file, no PDF read: %1").arg(ClientTextForLog(path)));
        return answer;
    }
    CPdfDocument document(pdf, path);
    if (!document.Handle()) {
        SX_LOG(QString("Could not open the PDF %1").arg(ClientTextForLog(path)));
        return answer;
    }
    QElapsedTimer loop;
    loop.start();
    const int count = pdf.pageCount(document.Handle());
    QByteArray image;  // one array for every page
    for (int page = 1; page <= count; ++page) {
        pdf.pageImage(document.Handle(), page - 1, &image);
        const QString text = image.isEmpty() ? QString() : recognize(image);
        answer.insert(QString::number(page), text);
        totalChars += text.size();
        if (StopsAfter(page, text, loop, timeoutMs)) {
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
