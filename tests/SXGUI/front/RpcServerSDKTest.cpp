// The programming interface's answer object, made on a worker thread, gives the
// same JSON-RPC text, byte for byte, as the answer map converted where the
// response is made: pages of rows with every field kind, escapes and text beyond
// ASCII, and the echo's numbers.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QStringList>
#include <QVariantList>
#include <limits>

#include "QJsonRpcMessage.h"
#include "front/RpcServerSDK.h"
#include "front/SdkBackEnd.h"

namespace {

// The compact text a response carrying result is sent as (always to one request).
QByteArray ResponseText(const QJsonValue& result) {
    // The request is made once because createRequest gives a new request a new id, which the
    // response repeats. Two texts made from two requests would differ in their ids even with equal
    // results.
    static const QJsonRpcMessage request =
        QJsonRpcMessage::createRequest("SXRpcServer.Searcher.V1.GetResult");
    const QJsonRpcMessage response = request.createResponse(result);
    return QJsonDocument(response.toObject()).toJson(QJsonDocument::Compact);
}

// The ids count down from 9223372036854775807, far above 2^53, so they survive just as text. A row
// is four strings in the order fid, lastModify, size, file.
QVariantList Rows(const QStringList& paths) {
    QVariantList rows;
    qint64 id = std::numeric_limits<qint64>::max();
    for (const QString& path : paths) {
        rows << QVariant(QStringList{QString::number(static_cast<quint64>(id--)),
                                     QString::number(-1), QString::number(0), path});
    }
    return rows;
}

QVariantMap PageData(const QVariantList& rows) {
    // The values are picked to strain the conversion: a quote, a backslash, a slash and a letter
    // beyond ASCII in the pattern, a negative number, and 2^53 - 1.
    const QVariantMap input{{"pattern", QStringLiteral("li\"c\\e/n\u00e9")},
                            {"filterDir", QStringLiteral("/")},
                            {"filterExt", QStringLiteral("*")},
                            {"lastModifyBegin", Q_INT64_C(-5)},
                            {"lastModifyEnd", (Q_INT64_C(1) << 53) - 1},
                            {"limit", 300},
                            {"offset", 0},
                            {"order", 4}};
    const QVariantMap output{
        {"field", CSdkBackEnd::ResultFields()}, {"count", rows.size()}, {"files", rows}};
    return {{"input", input}, {"output", output}};
}

TEST(RpcServerSDK, TheAnswerObjectGivesTheTextOfTheAnswerMap) {
    QString controls;
    // JSON requires these 32 control characters, NUL included, to be escaped; 0x7f, added to them
    // below, needs no escape.
    for (char16_t c = 0; c < 0x20; ++c) {
        controls += QChar(c);
    }
    // The two surrogates have text between them, so they form no pair and have no valid UTF-8
    // form; both conversions must treat them alike. The last path is 4000 bytes in UTF-8.
    const QStringList paths = {
        QStringLiteral("/home/u/plain.txt"),
        QStringLiteral("/home/u/\"quoted\" back\\slash/slash.md"),
        controls + QChar(0x7f),
        QStringLiteral("/home/u/caf\u00e9/\u4e2d\u6587\u6587\u6863.docx"),
        QString::fromUtf8("/home/u/\xf0\x9f\x93\x84 emoji.pdf"),
        QString(QChar(0xd800)) + QStringLiteral("lone") + QChar(0xdc00),
        QString(),
        QString(2000, QChar(0x00fc)),
    };
    struct Case {
        const char* label;
        int error;
        QVariantMap data;
    };
    const Case kCases[] = {
        {"page of every kind", 0, PageData(Rows(paths))},
        {"empty page", 1, PageData({})},
        {"fragments",
         0,
         {{"input", QVariantMap{{"fid", QStringLiteral("18446744073709551615")}}},
          {"output", QVariantMap{{"text", QStringList{"a\tb", "<b>\u00e9</b>"}},
                                 {"count", 2},
                                 {"flag", true},
                                 {"ratio", 0.25}}}}},
    };
    for (const Case& c : kCases) {
        const QVariantMap answer{{"errno", c.error}, {"data", c.data}};
        // Both texts go through the same ResponseText call, so a difference can come from the
        // result object alone.
        const QByteArray expected = ResponseText(QJsonValue::fromVariant(answer));
        EXPECT_EQ(ResponseText(CRpcServerSDK::AnswerObject(c.error, c.data)), expected) << c.label;
    }
}

}  // namespace
