// What the HTTP server accepts of a request head, and the replies it builds.
#include <gtest/gtest.h>

#include "QJsonRpcMessage.h"
#include "http/HttpReplies.h"
#include "http/HttpRequestRules.h"

namespace {

// The port the server is taken to listen on. It has to match the one in CallHeaders(), because a
// Host with another port is refused.
constexpr quint16 kPort = 9920;
// Method numbers as CHttpRequestReader::GetMethod() returns them; its tests expect 3 for a POST as
// well.
constexpr int kGet = 1, kPost = 3, kPut = 4, kOptions = 6;

using Headers = QHash<QString, QString>;

// A head that is accepted as it stands, with keys in lower case as the reader stores them. The
// cases below start from it.
Headers CallHeaders() {
    return {{"host", "127.0.0.1:9920"},
            {"content-type", "application/json"},
            {"content-length", "2"},
            {"accept", "*/*"}};
}

// Each row departs from the accepted head in one respect, through its method or a single header,
// so the verdict can be traced to that change. A status of 0 means the request goes on to be
// served and no reply is decided yet.
TEST(HttpRequestRules, DecidesOnHeads) {
    struct Case {
        const char* label;
        int method;
        Headers changes;  // set on top of CallHeaders(); an empty value removes
        HttpHeadVerdict::Action action;
        int status;
        const char* reason;
    };
    const Case kCases[] = {
        {"valid post", kPost, {}, HttpHeadVerdict::Serve, 0, ""},
        {"valid get", kGet, {}, HttpHeadVerdict::Serve, 0, ""},
        {"localhost", kPost, {{"host", "LocalHost:9920"}}, HttpHeadVerdict::Serve, 0, ""},
        {"loopback origin",
         kPost,
         {{"origin", "http://localhost:3000"}},
         HttpHeadVerdict::Serve,
         0,
         ""},
        {"ipv6 origin", kPost, {{"origin", "https://[::1]"}}, HttpHeadVerdict::Serve, 0, ""},
        {"charset",
         kPost,
         {{"content-type", "application/json-rpc; charset=utf-8"}},
         HttpHeadVerdict::Serve,
         0,
         ""},
        {"no host", kPost, {{"host", ""}}, HttpHeadVerdict::Reject, 400, ""},
        {"host without port", kPost, {{"host", "localhost"}}, HttpHeadVerdict::Reject, 400, ""},
        {"other port", kPost, {{"host", "127.0.0.1:9921"}}, HttpHeadVerdict::Reject, 400, ""},
        {"rebound name", kPost, {{"host", "evil.example:9920"}}, HttpHeadVerdict::Reject, 400, ""},
        {"foreign origin",
         kPost,
         {{"origin", "http://evil.example"}},
         HttpHeadVerdict::Reject,
         403,
         ""},
        {"lookalike origin",
         kPost,
         {{"origin", "http://localhost.evil.example"}},
         HttpHeadVerdict::Reject,
         403,
         ""},
        {"null origin", kPost, {{"origin", "null"}}, HttpHeadVerdict::Reject, 403, ""},
        {"origin with path",
         kPost,
         {{"origin", "http://127.0.0.1/x"}},
         HttpHeadVerdict::Reject,
         403,
         ""},
        {"preflight", kOptions, {}, HttpHeadVerdict::Preflight, 200, ""},
        {"foreign preflight",
         kOptions,
         {{"origin", "http://evil.example"}},
         HttpHeadVerdict::Reject,
         403,
         ""},
        {"put", kPut, {}, HttpHeadVerdict::Reject, 405, "invalid method: 4"},
        {"no accept", kPost, {{"accept", ""}}, HttpHeadVerdict::Reject, 400, ""},
        {"no length", kGet, {{"content-length", ""}}, HttpHeadVerdict::Reject, 400, ""},
        {"text/plain",
         kPost,
         {{"content-type", "text/plain"}},
         HttpHeadVerdict::Reject,
         400,
         "invalid content or accept type: */*"},
        {"type inside a parameter",
         kPost,
         {{"content-type", "text/plain;x=*/*"}},
         HttpHeadVerdict::Reject,
         400,
         "invalid content or accept type: */*"},
        {"type in other case",
         kPost,
         {{"content-type", "Application/JSON"}},
         HttpHeadVerdict::Reject,
         400,
         "invalid content or accept type: */*"},
        {"accept with charset",
         kPost,
         {{"accept", "application/json; charset=utf-8"}},
         HttpHeadVerdict::Reject,
         400,
         "invalid content or accept type: application/json; charset=utf-8"},
        {"accept list",
         kPost,
         {{"accept", "application/json, text/plain, */*"}},
         HttpHeadVerdict::Reject,
         400,
         "invalid content or accept type: application/json, text/plain, */*"},
    };
    for (const Case& c : kCases) {
        Headers headers = CallHeaders();
        // Because an empty value removes the header, this table can express a missing header but
        // not one that is present and empty.
        for (auto it = c.changes.begin(); it != c.changes.end(); ++it) {
            if (it.value().isEmpty()) {
                headers.remove(it.key());
            } else {
                headers.insert(it.key(), it.value());
            }
        }
        const HttpHeadVerdict verdict = CheckRequestHead(c.method, headers, kPort);
        EXPECT_EQ(verdict.eAction, c.action) << c.label;
        // The status and reason are what BuildErrorReply() takes; an empty reason stands for the
        // usual text of the status, such as "Bad Request" for 400.
        EXPECT_EQ(verdict.nStatus, c.status) << c.label;
        EXPECT_EQ(verdict.qstrReason, QString(c.reason)) << c.label;
    }
}

// An empty reason gives the standard phrase and any other text replaces it. Since that text can
// quote a request header, carriage return and line feed each turn into one space:
// "x\r\nSet-Cookie: a" becomes "x", two spaces and "Set-Cookie: a", still on the status line.
TEST(HttpReplies, ErrorRepliesAreOneLineWithoutHeaders) {
    EXPECT_EQ(BuildErrorReply(400, ""), QByteArray("HTTP/1.1 400 Bad Request\r\n\r\n"));
    EXPECT_EQ(BuildErrorReply(403, ""), QByteArray("HTTP/1.1 403 Forbidden\r\n\r\n"));
    EXPECT_EQ(BuildErrorReply(413, ""), QByteArray("HTTP/1.1 413 Payload Too Large\r\n\r\n"));
    EXPECT_EQ(BuildErrorReply(405, "invalid method: 4"),
              QByteArray("HTTP/1.1 405 invalid method: 4\r\n\r\n"));
    // Text from the request never starts a line of its own.
    EXPECT_EQ(BuildErrorReply(400, "x\r\nSet-Cookie: a"),
              QByteArray("HTTP/1.1 400 x  Set-Cookie: a\r\n\r\n"));
}

TEST(HttpReplies, PreflightEchoesTheRequestedMethodAndHeaders) {
    // The origin is also in the allowed list passed below, which is what brings it into the reply.
    const Headers headers = {{"origin", "http://localhost:8000"},
                             {"access-control-request-method", "POST"},
                             {"access-control-request-headers", "content-type"}};
    EXPECT_EQ(BuildPreflightReply(200, headers, {"http://localhost:8000"}),
              QByteArray("HTTP/1.1 200 OK\r\n"
                         "Access-Control-Allow-Origin: http://localhost:8000\r\n"
                         "Access-Control-Allow-Methods: POST\r\n"
                         "Access-Control-Allow-Headers: content-type\r\n"
                         "Content-Type: text/plain\r\nConnection: keep-alive\r\n\r\n"));
    // With an empty allowed list and no requested method or headers, the three Access-Control
    // lines are left out altogether instead of being sent empty.
    EXPECT_EQ(BuildPreflightReply(200, {{"origin", "http://localhost:8000"}}, {}),
              QByteArray("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n"
                         "Connection: keep-alive\r\n\r\n"));
}

TEST(HttpReplies, AnswerStatusFollowsTheMessage) {
    // Both answers and errors are derived from this request, so the status depends on the kind of
    // answer alone.
    const QJsonRpcMessage request = QJsonRpcMessage::createRequest("a.b");
    struct Case {
        QJsonRpcMessage answer;
        int status;
    };
    // An unknown method and an invalid request have statuses of their own, while invalid
    // parameters give 500. A default-constructed message, which is no valid answer, counts as a
    // bad request.
    const Case kCases[] = {
        {request.createResponse(true), 200},
        {request.createErrorResponse(QJsonRpc::MethodNotFound, "x"), 404},
        {request.createErrorResponse(QJsonRpc::InvalidRequest, "x"), 400},
        {request.createErrorResponse(QJsonRpc::InvalidParams, "x"), 500},
        {QJsonRpcMessage(), 400},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(AnswerStatus(c.answer), c.status) << c.answer.type();
    }
    // This text is 38 bytes long, the Content-Length expected below. The length has to follow the
    // exact bytes sent, so changing the text means changing that number too.
    const QByteArray json = "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":true}";
    const QJsonRpcMessage answer = QJsonRpcMessage::fromJson(json);
    // The allowed origin line comes before Content-Type, as the server tests also expect. The JSON
    // is passed separately and sent unchanged after the blank line.
    EXPECT_EQ(BuildAnswerReply(AnswerStatus(answer), json, {{"origin", "http://localhost"}},
                               {"http://localhost"}),
              "HTTP/1.1 200 OK\r\nAccess-Control-Allow-Origin: http://localhost\r\n"
              "Content-Type: application/json-rpc\r\nContent-Length: 38\r\n\r\n" +
                  json);
}

}  // namespace
