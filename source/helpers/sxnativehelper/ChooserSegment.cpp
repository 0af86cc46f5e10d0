// See ChooserSegment.h.
#include "ChooserSegment.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstring>

#include "shm/ShareMemMgr.h"

namespace {

// Turns the bytes of a shared segment into a request map, and an error code with its result back
// into JSON. Request and answer both start at offset 0, so writing the answer destroys the
// request: readRequest has to come first, and it works on a copy of the bytes. The result goes
// into the answer only when the error is kChooserOk.
QByteArray Answer(const QVariantMap& result, int error) {
    QJsonObject answer{{QStringLiteral("error"), error}};
    if (error == kChooserOk) {
        answer.insert(QStringLiteral("result"), QJsonObject::fromVariantMap(result));
    }
    return QJsonDocument(answer).toJson(QJsonDocument::Indented);
}

}  // namespace

bool IsChooserSegment(const CShareMemMgr& segment) {
    return segment.IsOpened() && segment.GetSize() == kChooserSegmentSize;
}

bool readRequest(const CShareMemMgr& segment, QVariantMap& request) {
    request.clear();
    if (!segment.IsOpened()) {
        return false;
    }
    // The copy spans the whole segment, padding included, so the JSON is cut at the first zero
    // byte: {"method":"x"} has its first zero at index 14 and keeps 14 bytes.
    QByteArray text = QByteArray(segment.GetAddress(), int(segment.GetSize())).trimmed();
    const int zero = text.indexOf('\0');
    if (zero >= 0) {
        text.truncate(zero);
    }
    // Text that is no JSON object parses to an empty map, so the check below fails for it as well.
    request = QJsonDocument::fromJson(text).object().toVariantMap();
    return request.contains(QStringLiteral("method"));
}

bool writeResponse(CShareMemMgr& segment, const QVariantMap& result, int error) {
    if (!segment.IsOpened()) {
        return true;
    }
    std::memset(segment.GetAddress(), 0, segment.GetSize());
    QByteArray text = Answer(result, error);
    // An answer of exactly the segment's size still fits, since no terminator is added.
    if (size_t(text.size()) > segment.GetSize()) {
        text = Answer(QVariantMap(), kChooserAnswerTooLong);
    }
    // A segment too small even for that answer gets what fits (IsChooserSegment rules it out).
    std::memcpy(segment.GetAddress(), text.constData(),
                qMin(size_t(text.size()), segment.GetSize()));
    return true;
}
