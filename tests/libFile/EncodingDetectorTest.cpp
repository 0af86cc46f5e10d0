// The byte-pattern encoding guess: each of its four tests and their order.
#include "EncodingDetector.h"

#include <gtest/gtest.h>
#include <QByteArray>

namespace {

// Feeds short handmade byte sequences to the detector and compares its guess with the expected
// encoding. A table drives the complete detection through a small wrapper, and a second test calls
// the separate steps directly to show which of them gives no answer. The detector is built without
// arguments and used as a const object, so the cases do not depend on one another.
QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values) {
        // The cast keeps values above 127, such as 0xFF, as the same byte pattern.
        out.append(char(v));
    }
    return out;
}

TextEncoding Detect(const QByteArray& data) {
    return CEncodingDetector().Detect(data.constData(), size_t(data.size()));
}

TEST(EncodingDetector, DetectsByMarkPatternLineEndsAndZeroShares) {
    struct Case {
        const char* what;
        QByteArray data;
        TextEncoding expected;
    };
    // The unmarked UTF-16 rows contain E9, so they cannot pass as 7-bit text. A three-byte
    // character cut after two bytes still counts as UTF-8, but a lone lead byte at the end does
    // not.
    const Case cases[] = {
        {"UTF-16LE mark", Bytes({0xFF, 0xFE, 'a', 0}), TE_UTF16LE_BOM},
        {"UTF-16BE mark", Bytes({0xFE, 0xFF, 0, 'a'}), TE_UTF16BE_BOM},
        {"UTF-8 mark", Bytes({0xEF, 0xBB, 0xBF, 'a'}), TE_UTF8_BOM},
        {"ASCII", "plain ascii text\n", TE_ASCII},
        {"empty", "", TE_ASCII},
        {"UTF-8", "caf\xc3\xa9 \xe4\xb8\xad\xe6\x96\x87", TE_UTF8},
        {"UTF-8 cut at the end", "caf\xe4\xb8", TE_UTF8},
        {"lead byte last", "cafe\xc3", TE_ASCII},
        {"UTF-16LE line ends", Bytes({'a', 0, 0xE9, 0, '\r', 0, '\n', 0, 'b', 0}), TE_UTF16LE},
        {"UTF-16BE line ends", Bytes({0, 'a', 0, 0xE9, 0, '\n', 0, 'b'}), TE_UTF16BE},
        {"UTF-16LE without line ends", Bytes({'a', 0, 'b', 0, 'c', 0, 0xE9, 0}), TE_UTF16LE},
        {"UTF-16BE without line ends", Bytes({0, 'a', 0, 'b', 0, 'c', 0, 0xE9}), TE_UTF16BE},
        {"Latin-1", "gar\xe7on cr\xe8me", TE_NONE},
        {"binary", Bytes({0x7F, 'E', 'L', 'F', 2, 1, 1, 0, 0, 0, 0, 0, 0x90, 0xFF}), TE_NONE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Detect(c.data), c.expected) << c.what;
    }
}

TEST(EncodingDetector, MixedLineEndsFallToTheZeroShareTest) {
    const CEncodingDetector detector;
    // Both 0A 00 and 00 0A pairs: no line-end answer; zeros everywhere: no share answer.
    const QByteArray mixed = Bytes({'\n', 0, 0, '\n', 0xE9, 0, 0, 0xE9});
    // Zeros sit at offsets 1, 2, 5 and 6, two odd and two even, so neither byte order leads.
    EXPECT_EQ(detector.CheckUtf16Newlines(mixed.constData(), size_t(mixed.size())), TE_NONE);
    EXPECT_EQ(detector.Detect(mixed.constData(), size_t(mixed.size())), TE_NONE);
    // Mixed line ends but the zeros all in the odd positions: little-endian by share.
    const QByteArray le = Bytes({'\n', 0, 'a', 0, 'b', 0, 'c', 0, 0xE9, 0, 'x', 0});
    EXPECT_EQ(detector.CheckUtf16ZeroBytes(le.constData(), size_t(le.size())), TE_UTF16LE);
    EXPECT_EQ(detector.CheckUtf16ZeroBytes(nullptr, 0), TE_NONE);
    // One byte of a two-byte mark, or two of a three-byte one, is no mark, so the length must be
    // checked first.
    EXPECT_EQ(detector.CheckBom("\xff", 1), TE_NONE);
    EXPECT_EQ(detector.CheckBom("\xef\xbb", 2), TE_NONE);
}

}  // namespace
