// The single-file readers (.mm, .enex, .ced, .smm and the binary-scan fallback) on
// files made here from the formats they read, called directly and through
// sxformathelper as a real child process writing into a real segment.
#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <string>

#include "ArchiveFixture.h"
#include "BinaryTextScan.h"
#include "CedReader.h"
#include "DefaultReader.h"
#include "EnexReader.h"
#include "FormatProgramRun.h"
#include "FormatText.h"
#include "MmReader.h"
#include "SmmReader.h"
#include "TestEnvironment.h"

namespace {

using Reader = void (*)(QString&, const QString&, qint64);

// The bytes of a literal, NUL bytes inside it included.
template <size_t N>
QByteArray Bytes(const char (&literal)[N]) {
    // N counts the NUL that ends the literal, hence N - 1. The explicit length keeps what follows
    // an inner NUL, where the constructor without a length would stop: "ab\0c" has N = 5 and gives
    // 4 bytes.
    return QByteArray(literal, int(N - 1));
}

// Every document in a folder of its own (MakeTempDir empties a folder it is asked for again).
QString WriteDocument(const QString& name, const QByteArray& bytes) {
    // The counter gives each call a new folder, so documents of the same name can exist side by
    // side. The file name itself is kept as given, because extractDefault's result depends on it.
    static int serial = 0;
    const QString path =
        sxtest::MakeTempDir(QStringLiteral("document%1").arg(++serial)) + "/" + name;
    // EXPECT is needed here: a fatal ASSERT returns without a value, which doesn't compile in a
    // function returning QString.
    EXPECT_TRUE(sxtest::WriteFile(path, bytes));
    return path;
}

// Runs one reader on a fresh document with an empty string to fill and the full text limit, so a
// case's result holds nothing from an earlier one.
QString Read(Reader reader, const QString& name, const QByteArray& bytes) {
    QString text;
    reader(text, WriteDocument(name, bytes), kTextLimit);
    return text;
}

// A plain literal given for bytes ends at its first NUL. Cases that need data behind a NUL must
// wrap the literal in Bytes.
struct Case {
    const char* name;
    QByteArray bytes;
    QString expected;
};

void ExpectTexts(Reader reader, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        // Both sides become UTF-8 std::string, which gtest prints readably when they differ, and
        // the case name tells which document failed.
        EXPECT_EQ(Read(reader, c.name, c.bytes).toStdString(), c.expected.toStdString()) << c.name;
    }
}

// A node without a TEXT adds no line (ID="x" in nodes.mm), but one with LOCALIZED_TEXT adds an
// empty one. Paragraphs count where no node gave a line, as in rich.mm. In cutp.mm "two" sits in a
// b element inside the paragraph, not directly in it, so that line is empty. In bomb.mm each
// entity is ten times the one before, so &f; fully expanded would be a million characters.
TEST(MmReaderTest, NodeTextsElseParagraphs) {
    ExpectTexts(
        extractMm,
        {
            {"nodes.mm",
             R"(<map><node TEXT="Root"><node TEXT="Child &amp; more"/><node ID="x"/></node>)"
             R"(<node TEXT="中文"/></map>)",
             "Root\nChild & more\n中文\n"},
            {"localized.mm", R"(<map><node LOCALIZED_TEXT="a"/><node LOCALIZED_TEXT="b"/></map>)",
             "\n\n"},
            {"rich.mm",
             "<map><node><richcontent><html><body><p>first</p><p>second</p></body></html>"
             "</richcontent></node></map>",
             "first\nsecond\n"},
            {"nul.mm", Bytes("<map><node TEXT=\"kept\"/></map>\0<node TEXT=\"lost\"/>"), "kept\n"},
            // The node cut by the damage keeps an empty TEXT.
            {"broken.mm", R"(<map><node TEXT="before"/><node TEXT=)", "before\n\n"},
            {"empty.mm", "", ""},
            // What a lenient reader accepts: a second root, an undeclared entity.
            {"roots.mm", R"(<node TEXT="a"/><node TEXT="b"/>)", "a\nb\n"},
            {"entity.mm", R"(<map><node TEXT="x &nbsp; y"/><node TEXT="z"/></map>)",
             "x &nbsp; y\nz\n"},
            // Paragraphs in document order, each with its first text; blank runs are no text.
            {"nested.mm", "<map><node><p><p>inner</p>outer</p></node></map>", "outer\ninner\n"},
            {"blank.mm", "<map><x><p> </p><p><![CDATA[c]]></p></x></map>", "\nc\n"},
            {"cutp.mm", "<map><x><p>one</p><p><b>two", "one\n\n"},
            // No entity is fetched, none expands without bound: such references stay as written.
            {"external.mm",
             R"(<!DOCTYPE map [<!ENTITY x SYSTEM "file:///etc/hostname">]>)"
             R"(<map><node TEXT="a&x;b"/></map>)",
             "a&x;b\n"},
            {"bomb.mm",
             R"(<!DOCTYPE map [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">)"
             R"(<!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;"><!ENTITY d "&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;">)"
             R"(<!ENTITY e "&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;"><!ENTITY f "&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;">]>)"
             R"(<map><node TEXT="&f;"/></map>)",
             "&f;\n"},
        });
}

TEST(EnexReaderTest, FirstNoteBodyOnly) {
    // The note body is an XML document of its own inside CDATA, with its own declaration. Text
    // around an inline element is split: "b " and "bold" come out as two lines. The other cases
    // fix that a missing end tag is accepted, that an en-note tag with attributes gives no text,
    // and that reading ends at a NUL.
    const QByteArray twoNotes =
        R"(<?xml version="1.0"?><en-export><note><title>T1</title><content><![CDATA[<?xml version="1.0"?>)"
        R"(<en-note><div>a</div><div>b <b>bold</b></div></en-note>]]></content></note>)"
        R"(<note><content><![CDATA[<en-note><div>second note</div></en-note>]]></content></note></en-export>)";
    ExpectTexts(extractEnex,
                {
                    {"two.enex", twoNotes, "a\nb \nbold\n"},
                    {"open.enex", "<en-note><p>no end</p>", "no end\n"},
                    {"attributes.enex", R"(<en-note style="x"><div>skipped</div></en-note>)", ""},
                    {"none.enex", "<note>plain</note>", ""},
                    {"nul.enex", Bytes("<en-note><div>x</div>\0<div>y</div></en-note>"), "x\n"},
                });
}

TEST(CedReaderTest, EveryLineEndedByALineFeed) {
    // FF FE is the byte-order mark of little-endian UTF-16.
    QByteArray utf16 = "\xFF\xFE";
    for (QChar c : QString::fromUtf8("编码\r\nline")) {
        // Low byte first, whatever the host's own byte order: "l" (U+006C) becomes 6C 00.
        utf16 += char(c.unicode() & 0xFF);
        utf16 += char(c.unicode() >> 8);
    }
    ExpectTexts(extractCed, {
                                {"windows.ced", "one\r\ntwo\r\n\r\nthree", "one\ntwo\n\nthree\n"},
                                {"bom.ced", utf16, "编码\nline\n"},
                                {"empty.ced", "", ""},
                            });
    QString text;
    // A file that can't be opened must add nothing to the string.
    extractCed(text, sxtest::TestRoot() + "/missing.ced", kTextLimit);
    EXPECT_TRUE(text.isEmpty());
}

TEST(SmmReaderTest, ParagraphTextsOfEveryNodeNeverAcrossNodes) {
    ExpectTexts(
        extractSmm,
        {
            {"one.smm", R"({"root":{"data":{"text":"<p>Hi</p>"}}})", "Hi\n"},
            // One line holding several nodes: each value on its own, parents before children.
            {"line.smm",
             R"({"root":{"data":{"text":"<p>Root</p>"},"children":[{"data":{"text":"<p>A \"q\"</p>"}},)"
             R"({"data":{"text":"<p>\u4e2d</p>"},"children":[{"data":{"text":"plain"}}]}]}})",
             "Root\nA \"q\"\n中\n"},
            {"damaged.smm", R"({"a":{"text": "<p>one</p>"}, {"text":"<p>two</p>"},)", "one\ntwo\n"},
            {"nul.smm", Bytes("{\"text\":\"<p>x</p>\"}\0{\"text\":\"<p>y</p>\"}"), "x\n"},
        });
}

// A .smm file past what is parsed whole gives no text (sparse: its size is a hole).
TEST(SmmReaderTest, AFileTooLargeToParseWholeGivesNoText) {
    const QString path = WriteDocument("huge.smm", R"({"text":"<p>huge</p>"})");
    // The control: the same JSON in a small file does give text, so the empty result below can
    // only come from the size.
    EXPECT_EQ(Read(extractSmm, "small.smm", R"({"text":"<p>huge</p>"})"), "huge\n");
    QFile file(path);
    // One byte over the limit, the smallest size that must be refused.
    ASSERT_TRUE(file.resize(kMaxParsedBytes + 1));
    QString text;
    extractSmm(text, path, kTextLimit);
    EXPECT_EQ(text, QString());
}

TEST(DefaultReaderTest, OnlyTheProductsOwnFilesAreSkipped) {
    // The lengths are explicit because a "\0\0" literal taken without one would be empty.
    const QByteArray content =
        QByteArray("\0\0", 2) + "readable words in a binary" + QByteArray("\0\0", 2);
    // The content is the same in each case, so the name alone decides. Sharing the first letters
    // is not enough: sxsw-notes.bin and SXanything.bin are still read, while SXGUI.log and
    // sxservice.1.bak are skipped despite their endings.
    ExpectTexts(extractDefault, {
                                    {"other.bin", content, "readable words in a binary\n"},
                                    {"sxsw-notes.bin", content, "readable words in a binary\n"},
                                    {"SXanything.bin", content, "readable words in a binary\n"},
                                    {"sxformathelper", content, ""},
                                    {"SXGUI.log", content, ""},
                                    {"sxservice.1.bak", content, ""},
                                });
}

// A damaged office package reaches the scan when the office reader gave up: its raw
// bytes would give member names and headers ("mimetypeapplication/...PK"), never text.
TEST(DefaultReaderTest, ZipPackagesGiveNoText) {
    const QString zip = sxtest::MakeTempDir("package") + "/package.odt";
    ASSERT_TRUE(sxtest::WriteArchive(
        zip, sxtest::ArchiveKind::Zip,
        {{"mimetype", "application/vnd.oasis.opendocument.text"},
         {"content.xml", "<office:document-content>plain words</office:document-content>"}}));
    const QByteArray bytes = sxtest::ReadFile(zip);
    // What the scan would have indexed.
    ASSERT_NE(scanBinaryText(zip.toStdString(), kTextLimit).find("mimetype"), std::string::npos);
    // Each variant lacks a different mark of a package: the cut one its central directory at the
    // end, the headless one the 4-byte signature at the start, the renamed one its extension. No
    // single mark is enough to recognise them all.
    ExpectTexts(extractDefault, {
                                    {"whole.odt", bytes, ""},
                                    {"cut.odt", bytes.left(bytes.size() / 2), ""},
                                    {"headless.odt", bytes.mid(4), ""},
                                    {"renamed.bin", bytes, ""},
                                });
}

TEST(SingleFileProgramTest, EachFormatAnswersThroughTheSegment) {
    // The literal is split after \x7F because a hex escape takes in all hex digits that follow,
    // and the E of ELF is one. The length 10 keeps the three NULs at its end.
    QByteArray binary = QByteArray(
                            "\x7F"
                            "ELF\x02\x01\x01\0\0\0",
                            10) +
                        "Embedded UTF-8 text: Grüße" + QByteArray("\0\0", 2);
    // This text is little-endian UTF-16 without a byte-order mark, so the scan has to recognise it
    // from the bytes alone. It starts at offset 40: 10 header bytes, 28 of UTF-8 text and 2 NULs.
    for (QChar c : QString::fromUtf8("UTF-16 строка текста")) {
        binary += char(c.unicode() & 0xFF);
        binary += char(c.unicode() >> 8);
    }
    binary += QByteArray("\0\0\x01\x02", 4);
    struct ProgramCase {
        QString path;
        std::string expected;
    };
    // The upper-case .MM must be read as a mind map, since the expected text has no markup in it.
    // The file without an extension gives its content like the binary does, with a line feed
    // added.
    const ProgramCase kCases[] = {
        {WriteDocument("map.MM", R"(<map><node TEXT="mind map"/></map>)"), "mind map\n"},
        {WriteDocument("notes.enex", "<en-note><div>note body</div></en-note>"), "note body\n"},
        {WriteDocument("file.ced", "ced one\r\nced two"), "ced one\nced two\n"},
        {WriteDocument("map.smm", R"({"data":{"text":"<p>smm</p>"}})"), "smm\n"},
        {WriteDocument("program.so", binary), "Embedded UTF-8 text: Grüße\nUTF-16 строка текста\n"},
        {WriteDocument("noext", "just text in a file without a dot"),
         "just text in a file without a dot\n"},
    };
    for (const ProgramCase& c : kCases) {
        const sxtest::FormatRun run = sxtest::ExtractThroughSegment(c.path);
        EXPECT_EQ(run.exitCode, 0) << c.path.toStdString();
        EXPECT_EQ(run.text, c.expected) << c.path.toStdString();
        // The count is in UTF-8 bytes, not characters: "Grüße" counts as 7.
        EXPECT_EQ(run.count, int32_t(c.expected.size())) << c.path.toStdString();
    }
}

TEST(SingleFileProgramTest, DamagedOrMissingDocumentsGiveCountZero) {
    const QString folder = sxtest::MakeTempDir("damaged");
    // Each entry fails differently: markup or JSON cut off before any text, bytes of 0xFF that
    // never occur in UTF-8, a file that doesn't exist, and a folder in place of a file.
    const QString kPaths[] = {
        WriteDocument("bad.mm", "<map><no"),
        WriteDocument("bad.smm", "{\"text\":"),
        WriteDocument("bad.enex", "<en-note><div"),
        WriteDocument("junk.bin", QByteArray(4096, '\xFF')),
        folder + "/missing.ced",
        folder,
    };
    for (const QString& path : kPaths) {
        const sxtest::FormatRun run = sxtest::ExtractThroughSegment(path);
        // The program exits with 0 for these too, so a caller learns that there is no text from
        // the count and not from the exit code.
        EXPECT_EQ(run.exitCode, 0) << path.toStdString();
        EXPECT_EQ(run.count, 0) << path.toStdString();
    }
}

}  // namespace
