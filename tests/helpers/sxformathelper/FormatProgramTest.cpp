// sxformathelper run as the document reader runs it (a real child process and a
// real segment): the answer of each kind of document, the command line's early
// ends, segments too small to use, cuts that keep characters whole, documents
// whose archive cannot be read, and paths outside ASCII, taken as they are or
// decoded by the framework.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <string>
#include <vector>

#include "ArchiveFixture.h"
#include "FormatProgramRun.h"
#include "PdfFixture.h"
#include "TestEnvironment.h"

namespace {

using sxtest::ExtractThroughSegment;
using sxtest::RunFormatHelper;

QString MakeZip(const QString& name, const std::vector<sxtest::ArchiveMember>& members) {
    // One folder for the whole test: MakeTempDir empties a folder it makes again.
    static const QString folder = sxtest::MakeTempDir("documents");
    const QString path = folder + "/" + name;
    EXPECT_TRUE(sxtest::WriteArchive(path, sxtest::ArchiveKind::Zip, members));
    return path;
}

QString Ofd(const QString& name, const QByteArray& code) {
    return MakeZip(
        name, {{"Doc_0/Pages/Page_0/Content.xml",
                "<ofd:Page xmlns:ofd=\"x\"><ofd:TextCode>" + code + "</ofd:TextCode></ofd:Page>"}});
}

TEST(FormatProgramTest, EachArchiveFormatAnswersThroughTheSegment) {
    struct Case {
        QString path;
        std::string expected;
    };
    const Case kCases[] = {
        {Ofd("文档.ofd", "OFD 文字"), "OFD 文字\n"},
        {MakeZip("map.xmind", {{"content.json", R"([{"title":"xmind json"}])"}}), "xmind json\n"},
        {MakeZip("old.XMIND", {{"content.xml", "<x><title>xmind xml</title></x>"}}), "xmind xml\n"},
        {MakeZip("map.mmap", {{"Document.xml",
                               "<ap:Map xmlns:ap=\"a\"><ap:Text PlainText=\"mmap\"/></ap:Map>"}}),
         "mmap\n"},
        {MakeZip("map.lighten", {{"content.json", R"({"title":"lighten"})"}}), "lighten\n"},
        {MakeZip("chart.eddx", {{"page1.xml", "<p><tp>eddx</tp></p>"}}), "eddx\n"},
        {MakeZip("chart.Emmx", {{"page.xml", "<p><tp>emmx</tp></p>"}}), "emmx\n"},
        {MakeZip("deck.enbx", {{"Slide_1.xml", "<s><RichText><Text>enbx</Text></RichText></s>"}}),
         "enbx\n\n"},
    };
    for (const Case& c : kCases) {
        const sxtest::FormatRun run = ExtractThroughSegment(c.path);
        EXPECT_EQ(run.exitCode, 0) << c.path.toStdString();
        EXPECT_EQ(run.count, int32_t(c.expected.size())) << c.path.toStdString();
        EXPECT_EQ(run.text, c.expected) << c.path.toStdString();
        EXPECT_TRUE(run.errorOutput.isEmpty()) << run.errorOutput.toStdString();
    }
}

TEST(FormatProgramTest, PdfTextComesFromThePdfLibrary) {
    const sxtest::FormatRun run =
        ExtractThroughSegment(QStringLiteral(SX_FORMAT_FIXTURES "/sample.pdf"));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.text.find("serlixpdfword"), std::string::npos) << run.text;
    EXPECT_NE(run.text.find("\r\n\r\npagetwo closes the document"), std::string::npos) << run.text;

    // The same file under an upper-case ending takes the same branch.
    const QString upper = sxtest::MakeTempDir("pdf") + "/SAMPLE.PDF";
    ASSERT_TRUE(QFile::copy(QStringLiteral(SX_FORMAT_FIXTURES "/sample.pdf"), upper));
    EXPECT_EQ(ExtractThroughSegment(upper).text, run.text);
}

// A font that is not embedded, named by one of the standard Chinese fonts and read
// through a predefined character map: its codes reach Unicode only through
// poppler-data's maps (the map from codes to glyph numbers, then that from glyph
// numbers to Unicode).
TEST(FormatProgramTest, PdfTextInACjkFontThatIsNotEmbeddedComesOut) {
    const QByteArray font =
        "<< /Type /Font /Subtype /Type0 /BaseFont /STSong-Light /Encoding /UniGB-UCS2-H "
        "/DescendantFonts [<< /Type /Font /Subtype /CIDFontType0 /BaseFont /STSong-Light "
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (GB1) /Supplement 2 >> /FontDescriptor "
        "<< /Type /FontDescriptor /FontName /STSong-Light /Flags 6 /FontBBox [-25 -254 1000 880] "
        "/ItalicAngle 0 /Ascent 880 /Descent -120 /CapHeight 880 /StemV 93 >> /DW 1000 >>] >>";
    const QString path = sxtest::MakeTempDir("pdf") + "/cjk.pdf";
    // 中文搜索 in UCS-2, big-endian.
    ASSERT_TRUE(
        sxtest::WritePdfWithFont(path, "BT /F1 24 Tf 72 720 Td <4E2D6587641C7D22> Tj ET", font));
    const sxtest::FormatRun run = ExtractThroughSegment(path);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.text.find("中文搜索"), std::string::npos) << run.text;
    EXPECT_TRUE(run.errorOutput.isEmpty()) << run.errorOutput.toStdString();
}

TEST(FormatProgramTest, PdfWithoutTextOrUnreadableWritesCountZero) {
    const QString junk = sxtest::MakeTempDir("pdf") + "/junk.pdf";
    sxtest::WriteFile(junk, "%PDF-1.7 garbage");
    for (const QString& path : {QStringLiteral(SX_FORMAT_FIXTURES "/shapes.pdf"), junk}) {
        const sxtest::FormatRun run = ExtractThroughSegment(path);
        EXPECT_EQ(run.exitCode, 0) << path.toStdString();
        EXPECT_EQ(run.count, 0) << path.toStdString();
        EXPECT_EQ(run.second, 1) << "nothing beyond the count is written";
        EXPECT_TRUE(run.errorOutput.isEmpty()) << "poppler's complaints stay silent";
    }
}

TEST(FormatProgramTest, MissingArgumentsAndTheEoSwitchEndWithOneAndTouchNothing) {
    const QString document = Ofd("eo.ofd", "never");
    CShareMemMgr segment;
    ASSERT_TRUE(segment.CreateUnique(4096));
    const QString name = QString::fromStdString(segment.GetName());
    EXPECT_EQ(RunFormatHelper({}).exitCode, 1);
    EXPECT_EQ(RunFormatHelper({name}).exitCode, 1);
    EXPECT_EQ(RunFormatHelper({"/eo", document}).exitCode, 1);
    int32_t count = -1;
    std::memcpy(&count, segment.GetAddress(), sizeof(count));
    EXPECT_EQ(count, 0);

    // Only "/eo" exactly is the switch: "/EO" names a segment, which does not exist.
    const sxtest::FormatRun upper = RunFormatHelper({"/EO", document});
    EXPECT_EQ(upper.exitCode, 0);
    EXPECT_TRUE(upper.errorOutput.contains("1.3.2398")) << upper.errorOutput.toStdString();
}

TEST(FormatProgramTest, AnUnusableSegmentPrintsFourLinesAndEndsWithZero) {
    const QString document = Ofd("lines.ofd", "0123456789");
    const sxtest::FormatRun tiny = ExtractThroughSegment(document, 8);
    EXPECT_EQ(tiny.exitCode, 0);
    EXPECT_EQ(tiny.count, 0);
    EXPECT_EQ(tiny.second, 1);
    const QList<QByteArray> lines = tiny.errorOutput.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 4) << tiny.errorOutput.toStdString();
    EXPECT_EQ(lines.at(1), "1.3.2398");

    const sxtest::FormatRun missing = RunFormatHelper({"SXSM424242", document});
    EXPECT_EQ(missing.exitCode, 0);
    EXPECT_EQ(missing.errorOutput.trimmed().split('\n').size(), 4);
}

TEST(FormatProgramTest, AnswerIsCutToTheSegmentOnACharacterBoundary) {
    // "0123456789\n" is 11 bytes: a 9-byte segment takes 5 of them.
    const sxtest::FormatRun small = ExtractThroughSegment(Ofd("cut.ofd", "0123456789"), 9);
    EXPECT_EQ(small.exitCode, 0);
    EXPECT_EQ(small.count, 5);
    EXPECT_EQ(small.text, "01234");

    // "ab" then three-byte characters: 11 - 4 = 7 bytes of room end inside the second one.
    const sxtest::FormatRun wide = ExtractThroughSegment(Ofd("wide.ofd", "ab中文字"), 11);
    EXPECT_EQ(wide.count, 5);
    EXPECT_EQ(wide.text, "ab中");
}

TEST(FormatProgramTest, ADocumentThatIsNoZipEndsWithOneAndWritesNothing) {
    const QString dir = sxtest::MakeTempDir("nozip");
    sxtest::WriteFile(dir + "/fake.ofd", "plain text, not a zip");
    const sxtest::FormatRun run = ExtractThroughSegment(dir + "/fake.ofd");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.count, 0);
    EXPECT_EQ(run.second, 1);
    EXPECT_TRUE(run.errorOutput.isEmpty());

    const sxtest::FormatRun noSegment = RunFormatHelper({"SXSM424243", dir + "/fake.ofd"});
    EXPECT_EQ(noSegment.exitCode, 1);
    EXPECT_TRUE(noSegment.errorOutput.isEmpty()) << "nothing is printed when the extraction fails";
}

TEST(FormatProgramTest, LeadingSlashNamesTheSameSegment) {
    CShareMemMgr segment;
    ASSERT_TRUE(segment.CreateUnique(4096));
    const QString document = Ofd("slash.ofd", "slash");
    const sxtest::FormatRun run =
        RunFormatHelper({"/" + QString::fromStdString(segment.GetName()), document});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(std::string(segment.GetAddress() + 4, 6), "slash\n");
}

// Runs the program on the document's raw path bytes, in the given locale, and
// returns the answer in a fresh segment; empty when none was written.
std::string ExtractRawPath(const std::string& document, const char* locale) {
    CShareMemMgr segment;
    if (!segment.CreateUnique(1 << 20)) {
        ADD_FAILURE() << "cannot create a segment";
        return std::string();
    }
    const int32_t header[2] = {0, 1};
    std::memcpy(segment.GetAddress(), header, sizeof(header));
    const std::string program = SX_FORMAT_PROGRAM;
    const std::string localeSetting = std::string("LC_ALL=") + locale;
    std::vector<char*> argv{const_cast<char*>(program.c_str()),
                            const_cast<char*>(segment.GetName().c_str()),
                            const_cast<char*>(document.c_str()), nullptr};
    char* envp[] = {const_cast<char*>(localeSetting.c_str()), nullptr};
    pid_t pid = 0;
    if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp) != 0) {
        ADD_FAILURE() << "cannot start " << program;
        return std::string();
    }
    int status = 0;
    const bool ended = sxtest::WaitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; });
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        ADD_FAILURE() << "the program did not end";
        return std::string();
    }
    int32_t count = 0;
    std::memcpy(&count, segment.GetAddress(), sizeof(count));
    return count > 0 ? std::string(segment.GetAddress() + 4, size_t(count)) : std::string();
}

TEST(FormatProgramTest, PathsOutsideAsciiReadAsTheFrameworkDecodesThem) {
    const std::string folder = sxtest::MakeTempDir("names").toStdString();
    const std::string pdf = folder + "/\xC3\xA9t\xC3\xA9 \xE4\xB8\xAD\xE6\x96\x87.pdf";
    ASSERT_TRUE(
        QFile::copy(QStringLiteral(SX_FORMAT_FIXTURES "/sample.pdf"), QString::fromStdString(pdf)));
    const std::string map = R"(<map><node TEXT="named map"/></map>)";
    // Taken as they are: well-formed UTF-8 under a UTF-8 locale, by the program
    // itself (the PDF) and by the readers' module (the mind map).
    const std::string plainMap = folder + "/carte \xC3\xA9\xF0\x9F\x98\x80.mm";
    ASSERT_TRUE(sxtest::WriteFile(QString::fromStdString(plainMap), map.c_str()));
    EXPECT_NE(ExtractRawPath(pdf, "C.UTF-8").find("serlixpdfword"), std::string::npos);
    EXPECT_EQ(ExtractRawPath(plainMap, "C.UTF-8"), "named map\n");

    // Decoded by the framework: a noncharacter (kept or replaced, as Qt's decoder
    // does) and bytes that are no UTF-8 (replaced, so that file is not found).
    struct Case {
        std::string name;
        bool found;
    } const kCases[] = {
        {"/odd \xEF\xB7\x90.mm",
         QString::fromUtf8("\xEF\xB7\x90").toUtf8() == QByteArray("\xEF\xB7\x90")},
        {"/latin \xE9.mm", false},
    };
    for (const Case& c : kCases) {
        const std::string path = folder + c.name;
        FILE* written = std::fopen(path.c_str(), "w");
        ASSERT_NE(written, nullptr) << c.name;
        std::fputs(map.c_str(), written);
        std::fclose(written);
        EXPECT_EQ(ExtractRawPath(path, "C.UTF-8"), c.found ? "named map\n" : "") << c.name;
    }
}

}  // namespace
