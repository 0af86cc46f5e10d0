// Finds a key repeated within one JSON object before a received document reaches
// Qt's parser: Qt 5.15's QJsonDocument::fromJson leaks the earlier value of a
// repeated key when that value is a non-empty array or object, so a peer could grow
// our memory at will ({"a":[0],"a":[0],...} leaks about 12 times its own size).
//
// Keys compare as Qt reads them, after unescaping: "a", "\u0061" and "\a" are one key
// (Qt takes an unknown escape as the character itself). Keys of different objects
// never clash. One pass over the bytes; the open containers are bounded by
// kMaxJsonNesting, the depth Qt's parser accepts, so a deeper document is reported
// too (Qt would refuse it anyway). Nothing else is validated: Qt's parser judges the
// rest, and whatever it refuses may get any answer here. Any thread.
#pragma once

#include <QByteArray>

// Objects and arrays nested deeper than this are refused by Qt 5.15's parser.
constexpr int kMaxJsonNesting = 1024;

enum class JsonKeyCheck {
    Unique,       // no object repeats a key
    RepeatedKey,  // some object holds one key twice
    TooDeep       // containers nest deeper than kMaxJsonNesting; scanning stopped
};

JsonKeyCheck CheckJsonKeys(const QByteArray& json);
