// Fuzzes the reading of HTTP requests and the replies built from them. The first
// input byte picks a piece size, the rest is what a client sends. Checked on every
// input:
//  - reading the bytes in pieces gives the same outcome as reading them whole: the
//    same stage and failure, and for a request that did not fail the same method,
//    headers and body;
//  - a body never exceeds the cap;
//  - every reply built for the request (refusal, preflight, answer) has exactly
//    the lines its format has: request text never adds a line;
//  - checking the head and reading the body as a JSON-RPC message never crash.
#include <QHash>
#include <QJsonDocument>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "QJsonRpcMessage.h"
#include "http/HttpReplies.h"
#include "http/HttpRequestReader.h"
#include "http/HttpRequestRules.h"

namespace {

// Small, so that inputs reach the refusal of an oversized body.
constexpr qint64 kFuzzBodyCap = 512;

struct Outcome {
    CHttpRequestReader::Step eStep = CHttpRequestReader::NeedMore;
    bool bHead = false;
    int nMethod = -1;
    QHash<QString, QString> headers;
    QByteArray body;
    CHttpRequestReader::Failure eFailure = CHttpRequestReader::NoFailure;
};

// Runs the reader over the bytes in pieces of `piece` bytes (0: whole).
Outcome Read(const QByteArray& bytes, int piece) {
    CHttpRequestReader reader(kFuzzBodyCap);
    Outcome outcome;
    const int step = piece > 0 ? piece : qMax(1, bytes.size());
    for (int at = 0; at < bytes.size(); at += step) {
        reader.Append(bytes.mid(at, step));
        for (;;) {
            outcome.eStep = reader.Next();
            if (outcome.eStep == CHttpRequestReader::HeadComplete) {
                outcome.bHead = true;
                continue;
            }
            break;
        }
        if (outcome.eStep == CHttpRequestReader::MessageComplete ||
            outcome.eStep == CHttpRequestReader::Failed) {
            break;
        }
    }
    outcome.nMethod = reader.GetMethod();
    outcome.headers = reader.GetHeaders();
    outcome.body = reader.GetBody();
    outcome.eFailure = reader.GetFailure();
    return outcome;
}

void Fail(int line) {
    std::fprintf(stderr, "check failed at line %d\n", line);
    std::abort();
}
#define Check(condition) ((condition) ? (void)0 : Fail(__LINE__))

// A reply head has `lines` CR LF-ended lines before its blank line, and no bare CR or LF.
void CheckLines(const QByteArray& reply, int lines) {
    const int headEnd = reply.indexOf("\r\n\r\n");
    Check(headEnd >= 0);
    const QByteArray head = reply.left(headEnd + 2);
    Check(head.count("\r\n") == lines);
    Check(head.count('\r') == lines && head.count('\n') == lines);
}

void CheckReplies(const Outcome& outcome) {
    static const QStringList kAllowed = {QStringLiteral("http://localhost:8000")};
    const HttpHeadVerdict verdict = CheckRequestHead(outcome.nMethod, outcome.headers, 9920);
    if (verdict.eAction == HttpHeadVerdict::Reject) {
        CheckLines(BuildErrorReply(verdict.nStatus, verdict.qstrReason), 1);
    }
    const QByteArray preflight = BuildPreflightReply(200, outcome.headers, kAllowed);
    CheckLines(preflight, 3 + preflight.count("\r\nAccess-Control-"));
    const QJsonRpcMessage message = QJsonRpcMessage::fromJson(outcome.body);
    const QByteArray json = QJsonDocument(message.toObject()).toJson(QJsonDocument::Compact);
    const QByteArray answer =
        BuildAnswerReply(AnswerStatus(message), json, outcome.headers, kAllowed);
    Check(answer.endsWith("\r\n\r\n" + json));
    CheckLines(answer, 3 + answer.count("\r\nAccess-Control-"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    const int piece = 1 + data[0] % 64;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<int>(size - 1));
    const Outcome whole = Read(bytes, 0);
    const Outcome pieces = Read(bytes, piece);
    Check(whole.eStep == pieces.eStep && whole.bHead == pieces.bHead);
    Check(whole.eFailure == pieces.eFailure);
    // A failed request is refused whole: what was read of it before is never used.
    if (whole.eStep != CHttpRequestReader::Failed) {
        Check(whole.nMethod == pieces.nMethod && whole.headers == pieces.headers);
        Check(whole.body == pieces.body);
    }
    Check(whole.body.size() <= kFuzzBodyCap);
    if (whole.bHead) {
        CheckReplies(whole);
    }
    return 0;
}
