// The JSON walk of the mind-map readers (see JsonValues.h).
#include "JsonValues.h"

#include <vector>

#include "FormatText.h"

const QStringList& WantedJsonKeys() {
    static const QStringList keys{QStringLiteral("title"), QStringLiteral("content")};
    return keys;
}

void collectJsonValues(QString& text, const QJsonObject& object, const QStringList& wantedKeys) {
    bool gaveValue = false;
    // Nested values wait here until the object's own strings are written. A title thus comes
    // before its "children", although that key sorts first.
    std::vector<QJsonObject> objects;
    std::vector<QJsonArray> arrays;
    // QJsonObject keeps its members sorted by key.
    for (auto member = object.constBegin(); member != object.constEnd(); ++member) {
        const QJsonValue value = member.value();
        // A wanted key whose value is an object or array is walked like any other; numbers,
        // booleans and null are dropped.
        if (value.isString() && wantedKeys.contains(member.key(), Qt::CaseInsensitive)) {
            AppendLine(text, value.toString());
            gaveValue = true;
        } else if (value.isObject()) {
            objects.push_back(value.toObject());
        } else if (value.isArray()) {
            arrays.push_back(value.toArray());
        }
    }
    // Taken after the object's own values, so the comparison below sees only what descendants
    // added.
    const int lengthBefore = text.size();
    for (const QJsonObject& nested : objects) {
        collectJsonValues(text, nested, wantedKeys);
    }
    for (const QJsonArray& nested : arrays) {
        collectJsonArrayValues(text, nested, wantedKeys);
    }
    // An object titled A with a nested object titled B gives A, B and one empty line; B has no
    // descendants and adds none.
    if (gaveValue && text.size() != lengthBefore) {
        text += QLatin1Char('\n');
    }
}

void collectJsonArrayValues(QString& text, const QJsonArray& array, const QStringList& wantedKeys) {
    // Strings standing directly in an array have no key and are passed over.
    for (const QJsonValue& element : array) {
        if (element.isObject()) {
            collectJsonValues(text, element.toObject(), wantedKeys);
        } else if (element.isArray()) {
            collectJsonArrayValues(text, element.toArray(), wantedKeys);
        }
    }
}
