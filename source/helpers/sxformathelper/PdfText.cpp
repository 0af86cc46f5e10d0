// The PDF branch of sxformathelper (see PdfText.h).
#include "PdfText.h"

#include <vector>

#include "FormatText.h"
#include "PdfCore.h"

QByteArray extractPdfText(const QString& path) {
    std::vector<char> buffer(size_t(kTextLimit), '\0');
    const int32_t written = GetPdfText(path.toUtf8().constData(), buffer.data(), int(kTextLimit));
    if (written <= 0) {
        return QByteArray();
    }
    return QByteArray(buffer.data(), int(qMin<qint64>(written, kTextLimit)));
}
