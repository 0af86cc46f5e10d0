// The PDF branch of sxformathelper (see PdfText.h).
#include "PdfText.h"

#include "FormatText.h"
#include "PdfCore.h"

QByteArray extractPdfText(const QString& path) {
    // Not zero-filled: only the bytes the library reports written are read, and
    // zeroing would touch all 6 MiB of pages for every PDF, however short its text.
    QByteArray buffer(int(kTextLimit), Qt::Uninitialized);
    const int32_t written = GetPdfText(path.toUtf8().constData(), buffer.data(), int(kTextLimit));
    if (written <= 0) {
        return QByteArray();
    }
    return QByteArray(buffer.constData(), int(qMin<qint64>(written, kTextLimit)));
}
