// Text rules of extraction (see ExtractedText.h).
#include "ExtractedText.h"

#include <QStringList>
#include <algorithm>
#include <cstring>
#include <vector>

namespace {

bool IsUnreadable(QChar c) {
    const ushort unit = c.unicode();
    if (unit < 0x20) {
        return unit < '\t' || unit > '\r';  // tab, line feed, vertical tab, form feed, return
    }
    return (unit >= 0x7F && unit <= 0x9F) || c == QChar::ReplacementCharacter;
}

// Each run of unreadable characters becomes one space; empty when they outnumber
// the readable characters that are not white space.
QString WithoutUnreadable(QString decoded, bool* dropped) {
    // The common answer has none: it is kept as decoded, without a copy.
    if (std::none_of(decoded.cbegin(), decoded.cend(), IsUnreadable)) {
        return std::move(decoded).trimmed();
    }
    QString text;
    text.reserve(decoded.size());
    int unreadable = 0;
    int readable = 0;
    bool inRun = false;
    for (const QChar c : decoded) {
        if (IsUnreadable(c)) {
            ++unreadable;
            if (!inRun) {
                text += QLatin1Char(' ');
            }
            inRun = true;
            continue;
        }
        inRun = false;
        readable += c.isSpace() ? 0 : 1;
        text += c;
    }
    if (unreadable > readable) {
        *dropped = true;
        return QString();
    }
    return std::move(text).trimmed();
}

}  // namespace

QString ReadSegmentAnswer(const char* region, qint64 regionSize, bool* dropped) {
    bool ignored = false;
    dropped = dropped != nullptr ? dropped : &ignored;
    *dropped = false;
    if (region == nullptr || regionSize < 4) {
        return QString();
    }
    qint32 length = 0;
    std::memcpy(&length, region, sizeof(length));
    if (length <= 0 || length > regionSize - 4) {
        return QString();
    }
    // Invalid UTF-8 decodes to U+FFFD, which counts as unreadable.
    return WithoutUnreadable(QString::fromUtf8(region + 4, length), dropped);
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
