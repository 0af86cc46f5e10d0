// Plain-text reading: codec guesses on real files in many encodings, the content
// test, the readability rule and the reader's size limit.
#include "PlainTextReader.h"

#include <gtest/gtest.h>
#include <QFileInfo>
#include <QTextCodec>

#include "DocTestSupport.h"
#include "TestEnvironment.h"
#include "TextCodecDetect.h"

namespace {

using doctest::Encode;
using doctest::kChinese;
using doctest::WriteDoc;

// Writes text files in many encodings, reads them back and compares the decoded text with the
// original string. A short helper makes a reader from the path and file size and returns what it
// produced; it ignores the success flag, so a failed read appears as empty text. Other tests call
// the content sniff, the readability rule and the codec guess directly, to pin down the limits of
// each.
QString Read(const QString& path) {
    QString text;
    CPlainTextReader(path, QFileInfo(path).size()).ReadPlainText(text);
    return text;
}

TEST(PlainTextReader, DecodesEveryEncoding) {
    std::vector<doctest::EncodedText> cases = doctest::EncodedTexts();
    // Without line ends, the byte order has to be recognised from something other than newline
    // pairs.
    cases.push_back(
        {"utf16le-no-line-ends.txt", Encode("UTF-16LE", "plain words only"), "plain words only"});
    for (const doctest::EncodedText& c : cases) {
        const QString path = WriteDoc(c.name, c.bytes);
        // The expected text has no byte order mark, so a mark left in by the reader would fail
        // here.
        EXPECT_EQ(Read(path), c.text) << c.name;
        EXPECT_TRUE(CPlainTextReader(path, c.bytes.size()).SniffText()) << c.name;
    }
}

TEST(PlainTextReader, BinaryIsNotText) {
    // The literal is split because a hex escape takes in every hex digit that follows, and the E
    // of ELF would become part of it.
    QByteArray binary(
        "\x7F"
        "ELF\x02\x01\x01",
        7);
    for (int i = 0; i < 4096; ++i) {
        // Gives repeatable noise across the byte range, including zeros and control codes: i = 0
        // gives 0, i = 1 gives 37 and i = 8 gives 41.
        binary.append(char((i * 37 + (i >> 3)) & 0xFF));
    }
    const QString path = WriteDoc("program.bin", binary);
    EXPECT_FALSE(CPlainTextReader(path, binary.size()).SniffText());
    // A PNG header is not text either.
    const QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10\0\0\0\x10\x08\x02\0\0\0", 29);
    const QString image = WriteDoc("image.dat", png);
    EXPECT_FALSE(CPlainTextReader(image, png.size()).SniffText());
}

TEST(PlainTextReader, MissingFileLeavesTheTextAlone) {
    QString text = "before";
    const CPlainTextReader reader(sxtest::TestRoot() + "/missing.txt", 0);
    EXPECT_FALSE(reader.ReadPlainText(text));
    // A failed read must not clear or change the caller's string.
    EXPECT_EQ(text, "before");
    EXPECT_FALSE(reader.SniffText());
    EXPECT_FALSE(Read(WriteDoc("empty.txt", QByteArray())).size());
}

TEST(PlainTextReader, ReadabilityRule) {
    // Swaps one character in a string of ten, so the index says where the bad one stands: 6 to 9
    // are the last four.
    auto with = [](int index, ushort code) {
        QString text(10, 'a');
        text[index] = QChar(code);
        return text;
    };
    struct Case {
        const char* what;
        QString text;
        qint64 fileSize;
        bool expected;
    };
    // Code 8 is rejected at index 0 or 2 but tolerated at index 7, within the last four, and in a
    // 3-byte file. Of the higher codes, 0x85 is rejected while 0x7F and 0xFFFD pass.
    const Case cases[] = {
        {"empty", "", 100, false},
        {"plain", "hello world\t\r\n", 100, true},
        {"below 4 never counts", with(6, 0x0001), 100, true},
        {"control first", with(0, 0x0008), 100, false},
        {"control in the last four", with(7, 0x0008), 100, true},
        {"control in the body", with(2, 0x0008), 100, false},
        {"control in a tiny file", QString("a") + QChar(0x0008), 3, true},
        {"DEL is fine", with(2, 0x007F), 100, true},
        {"non-printable Latin-1", with(2, 0x0085), 100, false},
        {"above 255 never counts", with(2, 0xFFFD), 100, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CPlainTextReader::IsReadableText(c.text, c.fileSize), c.expected) << c.what;
    }
}

TEST(PlainTextReader, KeepsAtMostOneExtraPassOfText) {
    const QString path = WriteDoc("big.txt", QByteArray(7000000, 'x'));
    // Each byte is one character here, so the 7,000,000 are cut at three passes, while the
    // 3,000,000 below fit and come back whole.
    EXPECT_EQ(Read(path).size(), 3 * CPlainTextReader::kPassChars);
    const QString small = WriteDoc("small.txt", QByteArray(3000000, 'y'));
    EXPECT_EQ(Read(small).size(), 3000000);
}

TEST(PlainTextReader, CodecGuessLayers) {
    EXPECT_EQ(DetectTextCodec("\xEF\xBB\xBFhello")->name(), "UTF-8");
    EXPECT_EQ(DetectTextCodec(Encode("UTF-16BE", "a\nb"))->name(), "UTF-16BE");
    EXPECT_EQ(DetectTextCodec(Encode("GB18030", kChinese + kChinese))->name(), "GB18030");
    // Plain ASCII fits many codecs, so only the presence of an answer is checked, not its name.
    EXPECT_NE(DetectTextCodec("plain ascii"), nullptr);
}

}  // namespace
