// See SmmReader.h.
#include "SmmReader.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>

#include "FormatText.h"

namespace {

constexpr QLatin1String kTextKey("text");
constexpr QLatin1String kParagraphStart("<p>");
constexpr QLatin1String kParagraphEnd("</p>");

void CollectValue(QString& text, const QJsonValue& value);

// A node's own text first, then its nested objects (a node's "data"), then its
// arrays (its "children"), so the text comes in the map's order although the
// parsed object keeps its keys sorted.
void CollectObject(QString& text, const QJsonObject& object) {
    const QString own = object.value(kTextKey).toString();
    if (own.size() > kParagraphStart.size() + kParagraphEnd.size() &&
        own.startsWith(kParagraphStart) && own.endsWith(kParagraphEnd)) {
        AppendLine(text, own.mid(kParagraphStart.size(),
                                 own.size() - kParagraphStart.size() - kParagraphEnd.size()));
    }
    for (const QJsonValue& member : object) {
        if (member.isObject()) {
            CollectValue(text, member);
        }
    }
    for (const QJsonValue& member : object) {
        if (member.isArray()) {
            CollectValue(text, member);
        }
    }
}

void CollectValue(QString& text, const QJsonValue& value) {
    if (value.isObject()) {
        CollectObject(text, value.toObject());
    } else if (value.isArray()) {
        for (const QJsonValue& element : value.toArray()) {
            CollectValue(text, element);
        }
    }
}

// Damaged JSON: the same members found in the text, each match kept inside one
// JSON string (no quote or line break between the tags).
void CollectMatches(QString& text, const QString& json) {
    static const QRegularExpression kMember(
        QStringLiteral(R"re("text"\s*:\s*"<p>((?:[^"\\\n]|\\.)+?)</p>")re"));
    QRegularExpressionMatchIterator it = kMember.globalMatch(json);
    while (it.hasNext()) {
        AppendLine(text, it.next().captured(1));
    }
}

}  // namespace

void extractSmm(QString& text, const QString& path, qint64 /*limit*/) {
    if (!FitsWholeParse(path, QFileInfo(path).size())) {
        return;
    }
    const QString json = ReadTextUpToNul(path);
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        CollectMatches(text, json);
        return;
    }
    CollectValue(
        text, document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array()));
}
