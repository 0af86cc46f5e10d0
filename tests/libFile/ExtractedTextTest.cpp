// The text rules of extraction: taking an answer out of a segment, the junk test
// of PDF text, the order of OCR pages and the segment sizes.
#include "ExtractedText.h"

#include <cstring>

#include <gtest/gtest.h>

#include "QtPrinters.h"

namespace {

// Builds fake answer segments in memory, a four-byte length followed by text, and checks what the
// reader takes out of them. The declared length is independent of the text copied, which lets a
// test declare more than the segment holds. The remaining tests need no segment: they pass
// strings, page maps and size estimates straight to the other text rules and compare the results.
QByteArray Segment(qint32 length, const QByteArray& text, int size) {
    QByteArray region(size, '\0');
    std::memcpy(region.data(), &length, sizeof(length));
    std::memcpy(region.data() + 4, text.constData(), size_t(qMin(text.size(), size - 4)));
    return region;
}

TEST(ExtractedText, AnAnswerIsTakenOnlyWhenItFitsTheSegment) {
    const QByteArray text(60, 'w');
    struct Case {
        qint32 length;
        int expectedChars;
    };
    // A 64-byte segment has room for 60 bytes after its length field. So 60 is the largest length
    // accepted, while 61, zero and negative lengths give an empty answer.
    const Case cases[] = {{0, 0}, {-1, 0}, {61, 0}, {60, 60}, {5, 5}, {1, 1}};
    for (const Case& c : cases) {
        const QByteArray region = Segment(c.length, text, 64);
        EXPECT_EQ(ReadSegmentAnswer(region.constData(), region.size()).size(), c.expectedChars)
            << c.length;
    }
    // The length 8 covers the outer blanks and the line end; these are trimmed, and the space
    // between the letters stays.
    const QByteArray spaced = Segment(8, "  a b  \n", 64);
    EXPECT_EQ(ReadSegmentAnswer(spaced.constData(), spaced.size()), "a b");
    EXPECT_TRUE(ReadSegmentAnswer(nullptr, 0).isEmpty());
}

// A believable length over bytes that are no text: the index must never get them.
TEST(ExtractedText, UnreadableBytesNeverBecomeText) {
    struct Case {
        const char* name;
        QByteArray bytes;
        QString expected;
        bool dropped;
    };
    // The second byte, 28, is a plain "(" that survives between unreadable bytes. That is why
    // "good" + binary + "text" is expected as "good ( text", each bad run shrunk to one space.
    const QByteArray binary("\xC3\x28\xFF\xFE\x01\x02\x80\x9F\x1B\xED\xA0\x80\xF8", 13);
    const Case kCases[] = {
        {"plain text", "Grüße, 中文 text\twith\ttabs\r\nand lines\f",
         "Grüße, 中文 text\twith\ttabs\r\nand lines", false},
        {"binary only", binary.repeated(20), "", true},
        {"NUL bytes only", QByteArray(40, '\0'), "", true},
        {"binary after a short word", "word " + binary.repeated(4), "", true},
        {"a run inside text is one space", "good" + binary + "text and more words here",
         "good ( text and more words here", false},
        {"control bytes between words", "one\x01\x02two\x7Fthree", "one two three", false},
        {"C1 controls and U+FFFD", "left\xC2\x85\xEF\xBF\xBDright", "left right", false},
        {"cut UTF-8 at the end", "text ends here\xE4\xB8", "text ends here", false},
    };
    for (const Case& c : kCases) {
        // The segment is exactly the bytes plus the length field, so the length check passes and
        // only the content can cause a drop.
        const QByteArray region = Segment(c.bytes.size(), c.bytes, c.bytes.size() + 4);
        // Starts as the opposite of the expected value, so the test fails if the reader leaves the
        // flag unset.
        bool dropped = !c.dropped;
        EXPECT_EQ(ReadSegmentAnswer(region.constData(), region.size(), &dropped), c.expected)
            << c.name;
        EXPECT_EQ(dropped, c.dropped) << c.name;
    }
}

TEST(ExtractedText, JunkPdfText) {
    struct Case {
        QString text;
        bool junk;
    };
    // Two identical pages of this length are not junk, although short repeated ones are.
    const QString longPage(129, 'x');
    // Pages are separated by a double CRLF, so "Same\n\nSame" is a single page, and empty pages do
    // not spoil a repetition. The no-text marker counts at offset 6 but not at offset 60.
    const Case cases[] = {
        {"Same\r\n\r\nSame\r\n\r\nSame", true},
        {"\r\n\r\nSame\r\n\r\n\r\n\r\nSame\r\n\r\n", true},
        {"Same\r\n\r\nSame\r\n\r\nOther", false},
        {"Only one page", false},
        {longPage + "\r\n\r\n" + longPage, false},
        {QString("intro [sx:no-text] rest"), true},
        {QString(60, ' ') + "[sx:no-text]", false},
        {"Same\n\nSame", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsJunkPdfText(c.text), c.junk) << c.text.toStdString();
    }
}

TEST(ExtractedText, OcrPagesAreJoinedInPageOrder) {
    // The map sorts its keys as strings, "1", "10", "2", "x", which would give A, C, B. The join
    // has to order by number, with the non-numeric key last.
    const QVariantMap pages{{"1", "A"}, {"10", "C"}, {"2", "B"}, {"x", "Z"}};
    EXPECT_EQ(JoinOcrPages(pages), "A\nB\nC\nZ");
    EXPECT_EQ(JoinOcrPages({{"1", "  only  "}}), "only");
    EXPECT_TRUE(JoinOcrPages({}).isEmpty());
}

TEST(ExtractedText, SegmentSizesAreWholePagesUpToTheCap) {
    // Estimates round up to a multiple of 4096, so 6000 becomes 8192. The largest result is
    // 16781312, which is 16777216 plus one more page, and 31457280 is cut down to it.
    const qint64 cases[][2] = {{0, 0},
                               {1, 4096},
                               {4096, 4096},
                               {4097, 8192},
                               {6000, 8192},
                               {10000, 12288},
                               {16777216, 16777216},
                               {16777217, 16781312},
                               {31457280, 16781312}};
    for (const auto& c : cases) {
        EXPECT_EQ(SegmentSizeForEstimate(c[0]), c[1]) << c[0];
    }
}

}  // namespace
