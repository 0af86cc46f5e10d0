// Text rules of extraction (see ExtractedText.h).
#include "ExtractedText.h"

#include <QStringList>
#include <algorithm>
#include <cstring>
#include <vector>

QString ReadSegmentAnswer(const char* region, qint64 regionSize) {
    if (region == nullptr || regionSize < 4) {
        return QString();
    }
    qint32 length = 0;
    std::memcpy(&length, region, sizeof(length));
    if (length <= 0 || length > regionSize - 4) {
        return QString();
    }
    return QString::fromUtf8(region + 4, length).trimmed();
}

bool IsJunkPdfText(const QString& text) {
    if (text.left(64).contains(QLatin1String(kJunkPdfMarker))) {
        return true;
    }
    const QStringList pages = text.split(QStringLiteral("\r\n\r\n"), Qt::SkipEmptyParts);
    if (pages.size() < 2 || pages.first().size() > 128) {
        return false;
    }
    return std::all_of(pages.begin(), pages.end(),
                       [&pages](const QString& page) { return page == pages.first(); });
}

QString JoinOcrPages(const QVariantMap& pages) {
    std::vector<QString> keys(pages.keyBegin(), pages.keyEnd());
    // QVariantMap orders "10" before "2"; pages are read in numeric order.
    std::stable_sort(keys.begin(), keys.end(), [](const QString& a, const QString& b) {
        bool aNumber = false;
        bool bNumber = false;
        const qulonglong aPage = a.toULongLong(&aNumber);
        const qulonglong bPage = b.toULongLong(&bNumber);
        if (aNumber != bNumber) {
            return aNumber;
        }
        return aNumber ? aPage < bPage : a < b;
    });
    QString text;
    for (const QString& key : keys) {
        text += pages.value(key).toString() + QLatin1Char('\n');
    }
    return text.trimmed();
}

qint64 SegmentSizeForEstimate(qint64 estimate) {
    if (estimate > kMaxTextEstimate) {
        return kMaxSegmentSize;
    }
    const qint64 page = kSegmentPage;
    return estimate <= 0 ? 0 : (estimate + page - 1) / page * page;
}
