// The JSON walk of the mind-map readers: gathers, one per line, the string values
// whose keys are wanted ("title", "content", any letter case), object members in
// key order, nested objects before nested arrays; a node whose own value was taken
// and whose descendants added text is closed by an empty line. Pure functions.
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// The keys the .xmind and .lighten readers want.
const QStringList& WantedJsonKeys();

void collectJsonValues(QString& text, const QJsonObject& object, const QStringList& wantedKeys);
void collectJsonArrayValues(QString& text, const QJsonArray& array, const QStringList& wantedKeys);
