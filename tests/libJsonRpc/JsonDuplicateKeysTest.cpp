// The repeated-key scan run on every received document: keys compared per object and
// after unescaping, strings that only look like structure, the nesting bound, and
// the reader of received documents refusing what the scan finds.
#include <gtest/gtest.h>

#include <QJsonDocument>

#include "JsonDuplicateKeys.h"
#include "QJsonRpcMessage.h"

namespace {

QByteArray Nested(int depth, const QByteArray& inner = QByteArray()) {
    return QByteArray(depth, '[') + inner + QByteArray(depth, ']');
}

const char* Name(JsonKeyCheck check) {
    switch (check) {
        case JsonKeyCheck::Unique:
            return "Unique";
        case JsonKeyCheck::RepeatedKey:
            return "RepeatedKey";
        case JsonKeyCheck::TooDeep:
            return "TooDeep";
    }
    return "?";
}

TEST(JsonDuplicateKeys, FindsAKeyRepeatedInOneObject) {
    struct Case {
        QByteArray json;
        JsonKeyCheck expected;
    };
    const auto kUnique = JsonKeyCheck::Unique;
    const auto kRepeated = JsonKeyCheck::RepeatedKey;
    const Case kCases[] = {
        {"{}", kUnique},
        {R"({"a":1,"b":2,"A":3})", kUnique},
        {R"({"a":1,"a":2})", kRepeated},
        {R"({"id":[1],"id":1})", kRepeated},
        {R"( { "a" : {} , "a" : [] } )", kRepeated},
        // nested objects: each has its own keys
        {R"({"a":{"a":1,"b":{"a":2}},"b":{"a":3}})", kUnique},
        {R"({"a":{"b":1,"b":2}})", kRepeated},
        {R"({"a":{"x":{"y":1}},"b":[1,{"a":1}],"a":2})", kRepeated},
        // arrays of objects
        {R"([{"a":1},{"a":1}])", kUnique},
        {R"([{"a":1},[{"b":1,"c":{"b":2}}]])", kUnique},
        {R"([{"a":1},{"b":1,"b":2}])", kRepeated},
        // string values are no keys, whatever they hold
        {R"({"a":"a","b":"a"})", kUnique},
        {R"({"a":"\",\"a\":{","b":"}]"})", kUnique},
        {R"({"a":"},{","a":1})", kRepeated},
        {R"({"k":["a","a"],"a":"k"})", kUnique},
        // escapes: keys compare as read
        {R"({"a":1,"\u0061":2})", kRepeated},
        {R"({"\u00E9":1,"é":2})", kRepeated},
        {R"({"\ud83d\ude00":1,"😀":2})", kRepeated},
        {R"({"a\"b":1,"a\u0022b":2})", kRepeated},
        {R"({"a\/":1,"a/":2})", kRepeated},
        {R"({"\n":1,"\u000a":2})", kRepeated},
        {R"({"a\\":1,"a\\\\":2})", kUnique},
        {R"({"a\\":1,"a\u005c":2})", kRepeated},
        {R"({"\u0061b":1,"ab ":2,"aB":3})", kUnique},
        {R"({"\q":1,"q":2})", kRepeated},  // Qt reads an unknown escape as its character
        // deep nesting, within the bound
        {"{\"a\":" + Nested(1000, R"({"b":1,"b":2})") + "}", kRepeated},
        {Nested(kMaxJsonNesting), kUnique},
        {Nested(kMaxJsonNesting + 1), JsonKeyCheck::TooDeep},
        // broken documents end the scan without harm (Qt's parser refuses them)
        {R"({"a":1,"b)", kUnique},
        {R"({"a\u00":1})", kUnique},
        {"}}]]{\"", kUnique},
        {"", kUnique},
    };
    for (const Case& c : kCases) {
        EXPECT_STREQ(Name(CheckJsonKeys(c.json)), Name(c.expected)) << c.json.constData();
    }
}

TEST(JsonDuplicateKeys, ReaderOfReceivedDocumentsRefusesWhatTheScanFinds) {
    struct Case {
        QByteArray json;
        bool accepted;
    };
    const Case kCases[] = {
        {R"({"jsonrpc":"2.0","method":"a.b","params":{"a":[1]},"id":1})", true},
        {R"({"jsonrpc":"2.0","method":"a.b","params":{"a":[1],"a":[1]},"id":1})", false},
        {R"([{"id":[1],"id":1}])", false},
        // the bound is the depth Qt accepts: nothing Qt reads is refused for depth
        {Nested(kMaxJsonNesting), true},
        {Nested(kMaxJsonNesting + 1), false},
        {"{nope", false},
    };
    for (const Case& c : kCases) {
        QJsonDocument document;
        EXPECT_EQ(QJsonRpcMessage::parseDocument(c.json, &document), c.accepted)
            << c.json.left(80).constData();
        EXPECT_EQ(document.isNull(), !c.accepted) << c.json.left(80).constData();
    }
    EXPECT_FALSE(
        QJsonRpcMessage::fromJson(R"({"jsonrpc":"2.0","method":"a.b","method":"c.d"})").isValid());
}

}  // namespace
