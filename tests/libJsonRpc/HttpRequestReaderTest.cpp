// Reading one HTTP request in pieces: stages, headers (empty values included), the
// body cap, malformed input and bytes after the first request.
#include <gtest/gtest.h>

#include "http/HttpRequestReader.h"

namespace {

// The largest body the readers here accept: 64 bytes pass and 65 are refused.
constexpr qint64 kCap = 64;

// The body is exactly the announced 16 bytes long. X-Empty has no value and Accept ends in two
// spaces, so one request covers both an empty value and trimming.
const QByteArray kPost =
    "POST /rpc HTTP/1.1\r\n"
    "Host: 127.0.0.1:9920\r\n"
    "X-Empty:\r\n"
    "Content-Type: application/json; charset=utf-8\r\n"
    "Content-Length: 16\r\n"
    "Accept: */*  \r\n"
    "\r\n"
    "{\"method\":\"a.b\"}";

// Feeds the bytes in pieces of `step` bytes and runs the reader through every stage.
struct Stages {
    // The flags only go from false to true during a run, so a later stage does not hide an earlier
    // one.
    bool bHead = false;
    bool bComplete = false;
    bool bFailed = false;
};

Stages Feed(CHttpRequestReader& reader, const QByteArray& bytes, int step) {
    Stages run;
    // Feeding stops at the first complete or failed result, so later pieces are never appended.
    // The last piece may be shorter than the step, since mid() stops at the end of the data.
    for (int at = 0; at < bytes.size() && !run.bComplete && !run.bFailed; at += step) {
        reader.Append(bytes.mid(at, step));
        // One piece can finish the head and the body together. After HeadComplete the reader is
        // therefore asked again at once, while any other result ends the loop until more bytes
        // come.
        for (;;) {
            const CHttpRequestReader::Step stage = reader.Next();
            if (stage == CHttpRequestReader::NeedMore) {
                break;
            }
            run.bHead |= stage == CHttpRequestReader::HeadComplete;
            run.bComplete |= stage == CHttpRequestReader::MessageComplete;
            run.bFailed |= stage == CHttpRequestReader::Failed;
            if (stage != CHttpRequestReader::HeadComplete) {
                break;
            }
        }
    }
    return run;
}

TEST(HttpRequestReader, ReadsARequestSplitAtEveryByteOrWhole) {
    // A step of 1 splits every line ending and name, 2 and 7 cut at shifting places, and 1000
    // exceeds the request, so it arrives whole.
    for (int step : {1, 2, 7, 1000}) {
        CHttpRequestReader reader(kCap);
        const Stages run = Feed(reader, kPost, step);
        EXPECT_TRUE(run.bHead) << step;
        EXPECT_TRUE(run.bComplete) << step;
        EXPECT_FALSE(run.bFailed) << step;
        EXPECT_EQ(reader.GetMethod(), 3) << step;
        EXPECT_EQ(reader.GetBody(), QByteArray("{\"method\":\"a.b\"}")) << step;
        // Names are stored in lower case and values without surrounding blanks, so lookups must
        // use lower-case keys.
        const auto& headers = reader.GetHeaders();
        EXPECT_EQ(headers.value("host"), "127.0.0.1:9920") << step;
        EXPECT_EQ(headers.value("content-type"), "application/json; charset=utf-8") << step;
        EXPECT_EQ(headers.value("accept"), "*/*") << step;
        EXPECT_EQ(headers.value("content-length"), "16") << step;
    }
}

TEST(HttpRequestReader, KeepsAnEmptyValueWithoutJoiningTheNextName) {
    CHttpRequestReader reader(kCap);
    // Five headers go in and five must come out. If an empty value swallowed the following line,
    // "Accept" or "Content-Length" would vanish and the count would drop.
    Feed(reader,
         "GET / HTTP/1.1\r\nA:\r\nB: \r\nAccept: */*\r\nOrigin:\r\nContent-Length: 0\r\n\r\n", 3);
    const auto& headers = reader.GetHeaders();
    EXPECT_TRUE(headers.contains("a"));
    EXPECT_EQ(headers.value("a"), "");
    EXPECT_TRUE(headers.contains("b"));
    EXPECT_EQ(headers.value("accept"), "*/*");
    EXPECT_TRUE(headers.contains("origin"));
    EXPECT_EQ(headers.size(), 5);
}

TEST(HttpRequestReader, ALaterHeaderReplacesAnEarlierOneOfTheSameName) {
    CHttpRequestReader reader(kCap);
    // The two spellings share one lower-case key, so the second value overwrites the first and
    // they are not joined into "a, b".
    Feed(reader, "GET / HTTP/1.1\r\nAccept: a\r\nACCEPT: b\r\n\r\n", 5);
    EXPECT_EQ(reader.GetHeaders().value("accept"), "b");
}

TEST(HttpRequestReader, RefusesABodyAboveTheCap) {
    struct Case {
        const char* label;
        QByteArray bytes;
    };
    // The first case fails on the announced length alone, without a body byte being sent. The
    // second announces no total; its single chunk has the hexadecimal size 41, which is 65 bytes,
    // one above the cap.
    const Case kCases[] = {
        {"announced", "POST / HTTP/1.1\r\nContent-Length: 65\r\n\r\n"},
        {"chunked", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n41\r\n" +
                        QByteArray(65, 'x') + "\r\n0\r\n\r\n"},
    };
    for (const Case& c : kCases) {
        CHttpRequestReader reader(kCap);
        const Stages run = Feed(reader, c.bytes, 1000);
        EXPECT_TRUE(run.bFailed) << c.label;
        EXPECT_EQ(reader.GetFailure(), CHttpRequestReader::BodyTooLarge) << c.label;
    }
    // A body of exactly 64 bytes still completes, so the limit itself is allowed.
    CHttpRequestReader reader(kCap);
    EXPECT_TRUE(
        Feed(reader, "POST / HTTP/1.1\r\nContent-Length: 64\r\n\r\n" + QByteArray(64, 'x'), 10)
            .bComplete);
}

TEST(HttpRequestReader, FailsOnInputThatIsNotHttp) {
    // The last case differs from an ordinary repeated header: two lengths that disagree make the
    // request malformed instead of the later one winning.
    const QByteArray kCases[] = {
        "HELLO\r\n\r\n",
        "GET / HTTP/9.9.9\r\n\r\n",
        "GET / HTTP/1.1\r\nBad Header\r\n\r\n",
        "GET / HTTP/1.1\r\nContent-Length: x\r\n\r\n",
        "POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n",
    };
    for (const QByteArray& bytes : kCases) {
        CHttpRequestReader reader(kCap);
        const Stages run = Feed(reader, bytes, 4);
        EXPECT_TRUE(run.bFailed) << bytes.constData();
        EXPECT_EQ(reader.GetFailure(), CHttpRequestReader::Malformed) << bytes.constData();
    }
}

TEST(HttpRequestReader, IgnoresEverythingAfterTheFirstRequest) {
    CHttpRequestReader reader(kCap);
    // The second request and the garbage arrive in the same piece as the first, yet they neither
    // fail the reader nor change its result.
    const Stages run = Feed(reader, kPost + kPost + "garbage", 1000);
    EXPECT_TRUE(run.bComplete);
    EXPECT_FALSE(run.bFailed);
    // Once complete, the reader stays so: more bytes leave both the stage and the stored body as
    // they were.
    reader.Append(kPost);
    EXPECT_EQ(reader.Next(), CHttpRequestReader::MessageComplete);
    EXPECT_EQ(reader.GetBody(), QByteArray("{\"method\":\"a.b\"}"));
}

TEST(HttpRequestReader, WaitsWhileTheHeadIsIncomplete) {
    CHttpRequestReader reader(kCap);
    reader.Append("POST / HTTP/1.1\r\nContent-Le");
    // Asking twice without new bytes gives the same answer, so a caller may call Next() at any
    // time.
    EXPECT_EQ(reader.Next(), CHttpRequestReader::NeedMore);
    EXPECT_EQ(reader.Next(), CHttpRequestReader::NeedMore);
    // This piece finishes a header name cut in the middle, ends the head and brings one of the two
    // announced body bytes.
    reader.Append("ngth: 2\r\n\r\n{");
    // HeadComplete is reported once. The next call already speaks about the body, which still
    // lacks a byte.
    EXPECT_EQ(reader.Next(), CHttpRequestReader::HeadComplete);
    EXPECT_EQ(reader.Next(), CHttpRequestReader::NeedMore);
    reader.Append("}");
    EXPECT_EQ(reader.Next(), CHttpRequestReader::MessageComplete);
    EXPECT_EQ(reader.GetBody(), QByteArray("{}"));
}

}  // namespace
