// Cutting a byte stream into JSON documents: documents back to back and split over
// chunks, string contents and escapes, white space and stray frames between
// documents, the frame cap.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>
#include <algorithm>
#include <iterator>

#include "JsonStreamSplitter.h"

namespace {

// Feeds the chunks one by one and collects every document, as a socket does.
QList<QByteArray> Cut(const QList<QByteArray>& chunks,
                      int cap = CJsonStreamSplitter::kMaxFrameBytes) {
    CJsonStreamSplitter splitter(cap);
    QList<QByteArray> frames;
    QByteArray frame;
    for (const QByteArray& chunk : chunks) {
        splitter.append(chunk);
        CJsonStreamSplitter::Result result;
        while ((result = splitter.takeFrame(&frame)) == CJsonStreamSplitter::Result::Frame) {
            frames.append(frame);
        }
        if (result == CJsonStreamSplitter::Result::TooLarge) {
            frames.append("<too large>");
        }
    }
    return frames;
}

QList<QByteArray> Bytewise(const QByteArray& stream) {
    QList<QByteArray> chunks;
    for (char c : stream) {
        chunks.append(QByteArray(1, c));
    }
    return chunks;
}

struct Case {
    const char* what;
    QList<QByteArray> chunks;
    QList<QByteArray> expected;
};

TEST(JsonStreamSplitterTest, CutsDocumentsOutOfTheStream) {
    const Case kCases[] = {
        {"back to back in one chunk",
         {R"({"a":1}{"b":2}[3])"},
         {R"({"a":1})", R"({"b":2})", "[3]"}},
        {"split over chunks", {R"({"a":)", R"([1,{"b":)", R"(2}]})"}, {R"({"a":[1,{"b":2}]})"}},
        {"closer inside a string", {R"({"a":"}"}{"b":"]"})"}, {R"({"a":"}"})", R"({"b":"]"})"}},
        {"escaped quote inside a string", {R"({"a":"\"}"})"}, {R"({"a":"\"}"})"}},
        {"escaped backslash ends the escape",
         {R"({"a":"\\"}{"b":1})"},
         {R"({"a":"\\"})", R"({"b":1})"}},
        {"other bracket kind not counted",
         {R"([{"a":"x"},{"b":[]}])"},
         {R"([{"a":"x"},{"b":[]}])"}},
        {"line breaks between documents",
         {"{\"a\":1}\r\n  {\"b\":2}\n"},
         {R"({"a":1})", R"({"b":2})"}},
        {"no document yet", {"   ", "{\"a\""}, {}},
        {"unbalanced content is still cut at its closer", {R"({]}{"b":2})"}, {"{]}", R"({"b":2})"}},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(Cut(c.chunks), c.expected) << c.what;
        // Byte by byte gives the same documents, each one when its last byte arrives.
        EXPECT_EQ(Cut(Bytewise(c.chunks.join())), c.expected) << c.what << " (byte by byte)";
    }
}

TEST(JsonStreamSplitterTest, DocumentIsReadyOnlyWithItsLastByte) {
    CJsonStreamSplitter splitter;
    QByteArray frame;
    splitter.append(R"({"a":"b")");
    EXPECT_EQ(splitter.takeFrame(&frame), CJsonStreamSplitter::Result::NeedMore);
    splitter.append("}");
    EXPECT_EQ(splitter.takeFrame(&frame), CJsonStreamSplitter::Result::Frame);
    EXPECT_EQ(frame, QByteArray(R"({"a":"b"})"));
    EXPECT_EQ(splitter.bufferedBytes(), 0);
}

QList<QByteArray> Documents(const QList<QByteArray>& frames) {
    QList<QByteArray> documents;
    std::copy_if(frames.begin(), frames.end(), std::back_inserter(documents),
                 CJsonStreamSplitter::opensDocument);
    return documents;
}

// Bytes outside a document that are no white space form stray frames, which run to
// the next opener outside a string or to the end of what has arrived: a bare value
// has no closer to wait for. Only a string waits for its end.
TEST(JsonStreamSplitterTest, BytesBetweenDocumentsAreStrayFrames) {
    const Case kCases[] = {
        {"bare values", {"42"}, {"42"}},
        {"bare values before a document", {R"( null {"a":1})"}, {"null", R"({"a":1})"}},
        {"a string with openers inside", {R"("x{[y" [1])"}, {R"("x{[y")", "[1]"}},
        {"a string split after an opener", {R"("x{)", R"([y" [1])"}, {R"("x{[y")", "[1]"}},
        {"a chunk that ends in an escape", {R"("a\)", R"("{" [1])"}, {R"("a\"{")", "[1]"}},
        {"garbage in chunks", {"HELLO 12 ", R"(x{"a":1})"}, {"HELLO 12", "x", R"({"a":1})"}},
        {"garbage between documents",
         {R"({"a":1}}]oops{"b":2})"},
         {R"({"a":1})", "}]oops", R"({"b":2})"}},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(Cut(c.chunks), c.expected) << c.what;
        // Byte by byte the stray bytes come in other pieces, the documents the same.
        EXPECT_EQ(Documents(Cut(Bytewise(c.chunks.join()))), Documents(c.expected))
            << c.what << " (byte by byte)";
    }
}

TEST(JsonStreamSplitterTest, StrayBytesAreNotKept) {
    CJsonStreamSplitter splitter;
    QByteArray frame;
    splitter.append(QByteArray(100000, 'x'));
    EXPECT_EQ(splitter.takeFrame(&frame), CJsonStreamSplitter::Result::Frame);
    EXPECT_EQ(frame.size(), 100000);
    EXPECT_EQ(splitter.bufferedBytes(), 0);
    EXPECT_EQ(splitter.takeFrame(&frame), CJsonStreamSplitter::Result::NeedMore);
    EXPECT_FALSE(CJsonStreamSplitter::opensDocument(frame));
}

TEST(JsonStreamSplitterTest, RefusesADocumentOverTheCap) {
    const QByteArray big = "{\"a\":\"" + QByteArray(200, 'x') + "\"}";
    // Whether the document is incomplete or complete when the cap is passed.
    EXPECT_EQ(Cut({big.left(150)}, 100), QList<QByteArray>{"<too large>"});
    EXPECT_EQ(Cut({big}, 100), QList<QByteArray>{"<too large>"});
    EXPECT_EQ(Cut({big}, big.size()), QList<QByteArray>{big});
    // White space in front does not count against the cap; a stray frame does.
    EXPECT_EQ(Cut({QByteArray(500, ' ') + "{}"}, 100), QList<QByteArray>{"{}"});
    EXPECT_EQ(Cut({QByteArray(500, 'x') + "{}"}, 100), (QList<QByteArray>{"<too large>"}));
}

}  // namespace
