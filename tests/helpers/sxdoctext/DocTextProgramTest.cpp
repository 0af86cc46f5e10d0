// sxdoctext run as the document reader runs it: a real child process given a
// segment this test created (CShareMemMgr, header 0 and 1) and a document; the
// answer is read back from the segment. Covers every committed fixture, a text
// larger than the segment, the spreadsheet clean-up, damaged documents, hostile
// zips (answered as the archive layer answers them, whichever zip reader the
// program takes) and a missing segment.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <cstdint>
#include <cstring>
#include <string>

#include "ArchiveFixture.h"
#include "DocText.h"
#include "HostileZips.h"
#include "TestEnvironment.h"
#include "shm/ShareMemMgr.h"

namespace {

// Holds what a finished child left behind. The exit code stays -1 if the program did not start,
// ran out of time or crashed, so a check against 0 or 1 fails in all three cases.
struct ProgramRun {
    int exitCode = -1;
    QByteArray output;
};

// Runs the program to its end, with 30 seconds to start and 60 to finish. On a timeout it reports
// no test failure itself: the caller gets -1 and an empty output, so callers have to check the
// exit code. The short wait after kill() lets the child end before the QProcess is destroyed.
ProgramRun RunDocText(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral(SX_DOCTEXT_PROGRAM), arguments);
    ProgramRun run;
    if (!process.waitForStarted(30000) || !process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished(5000);
        return run;
    }
    // QProcess gives a meaningful exit code only after a normal exit, so a crash is mapped to -1
    // here.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = process.readAllStandardOutput();
    return run;
}

// A segment as the document reader makes it, with the program's answer.
struct Answer {
    ProgramRun run;
    // Stays -1 only when no segment could be created; otherwise it is whatever the segment's first
    // four bytes hold after the run.
    int32_t count = -1;
    std::string text;
};

// Creates the segment, writes the header, runs the program and reads the answer back. The segment
// object has to live until the last read, since the answer lies in its memory and not in the
// program's output. With slash set, the same segment is named to the program with "/" in front.
Answer Extract(const QString& document, size_t segmentSize = 1 << 20, bool slash = false) {
    CShareMemMgr segment;
    Answer answer;
    if (!segment.CreateUnique(segmentSize)) {
        ADD_FAILURE() << "cannot create a segment";
        return answer;
    }
    // The count starts at 0, so a program that writes nothing also reads back as count 0; only the
    // exit code tells that apart from a real empty answer. The second number lies in bytes 4 to 7,
    // where the text begins, so a text overwrites it.
    const int32_t header[2] = {0, 1};
    std::memcpy(segment.GetAddress(), header, sizeof(header));
    const QString name = QString::fromStdString((slash ? "/" : "") + segment.GetName());
    answer.run = RunDocText({name, document});
    std::memcpy(&answer.count, segment.GetAddress(), sizeof(answer.count));
    // A count larger than the room is not followed, since that would read past the segment: with
    // 4096 bytes the text may take 4092. The count is still returned as found, with an empty text,
    // so the checks show the bad value.
    if (answer.count > 0 && size_t(answer.count) <= segmentSize - 4) {
        answer.text.assign(segment.GetAddress() + 4, size_t(answer.count));
    }
    return answer;
}

QString Fixture(const QString& name) {
    return QStringLiteral(SX_OFFICE_FIXTURES "/") + name;
}

TEST(DocTextProgramTest, EveryCommittedFixtureYieldsItsWordsThroughASegment) {
    const QStringList files =
        QDir(QStringLiteral(SX_OFFICE_FIXTURES)).entryList({"sample.*"}, QDir::Files);
    // An empty or wrong fixture folder would let the loop below pass without checking a single
    // file; this minimum prevents that.
    ASSERT_GE(files.size(), 19);
    for (const QString& file : files) {
        const Answer answer = Extract(Fixture(file));
        // The expected word is built from the last extension: sample.docx must contain
        // "serlixdocxword". A new sample.* fixture is picked up without a change here, but it must
        // hold its own word and the Chinese phrase checked below.
        const std::string marker = "serlix" + file.section('.', -1).toStdString() + "word";
        EXPECT_EQ(answer.run.exitCode, 0) << file.toStdString();
        EXPECT_NE(answer.text.find(marker), std::string::npos)
            << file.toStdString() << ": " << answer.text;
        EXPECT_NE(answer.text.find("中文搜索测试文档"), std::string::npos) << file.toStdString();
    }
}

TEST(DocTextProgramTest, NameWithALeadingSlashWorksToo) {
    const Answer answer = Extract(Fixture("sample.docx"), 4096, true);
    EXPECT_NE(answer.text.find("serlixdocxword"), std::string::npos);
}

// A flat ODF text document holding text of the given paragraphs.
QString WriteFlatText(const QString& name, const std::string& body) {
    // The body goes into the XML unescaped, so callers pass well-formed markup and escape special
    // characters themselves.
    const QString path = sxtest::MakeTempDir("docs") + "/" + name;
    const std::string xml =
        "<?xml version=\"1.0\"?><office:document "
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:text>" +
        body + "</office:text></office:body></office:document>";
    EXPECT_TRUE(sxtest::WriteFile(path, QByteArray::fromStdString(xml)));
    return path;
}

TEST(DocTextProgramTest, TextLongerThanTheSegmentFillsItsRoomUpToAWholeCharacter) {
    // 3000 characters of 3 bytes make 9000 bytes, more than twice the room of either segment
    // below.
    std::string chinese;
    for (int i = 0; i < 3000; ++i) {
        chinese += "中";
    }
    const QString path = WriteFlatText("long.fodt", "<text:p>" + chinese + "</text:p>");
    const Answer fits = Extract(path, 4096 + 4);  // room 4096: 1365 characters, 4095 bytes
    EXPECT_EQ(fits.count, 4095);
    // Here the room is exactly 1365 whole characters (1365 * 3 = 4095), so nothing is left over;
    // in the segment above one byte stays unused. Both must give the same count.
    const Answer exact = Extract(path, 4095 + 4);
    EXPECT_EQ(exact.count, 4095);
    for (const Answer& answer : {fits, exact}) {
        // Since the text has only 3-byte characters, a remainder would mean that the last one was
        // cut apart.
        EXPECT_EQ(answer.text.size() % 3, 0u);
        EXPECT_EQ(answer.text.compare(0, 6, "中中"), 0);
    }
}

TEST(DocTextProgramTest, ManyBlankLinesCollapseToOneBlankLine) {
    // With each paragraph ending its line, the three empty ones leave four line feeds between a
    // and b. The clean-up shortens that run to two, while the single one after b stays.
    const QString path = WriteFlatText(
        "blank.fodt", "<text:p>a</text:p><text:p/><text:p/><text:p/><text:p>b</text:p>");
    EXPECT_EQ(Extract(path).text, "a\n\nb\n");
}

// A workbook whose one row holds a, b and two styled empty cells.
QString WriteWorkbook(const QString& name) {
    // The package parts depend on each other: the workbook's sheet names rId1, the relationships
    // resolve rId1 to worksheets/sheet1.xml, and that path is relative to xl/. Renaming one means
    // changing the others. C1 and D1 carry a style but no value, which is what produces the
    // trailing tabs.
    const QString path = sxtest::MakeTempDir("sheets") + "/" + name;
    const QByteArray sheet =
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
        "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a</t></is></c><c r=\"B1\" "
        "t=\"inlineStr\"><is><t>b</t></is></c>"
        "<c r=\"C1\" s=\"1\"/><c r=\"D1\" s=\"1\"/></row></sheetData></worksheet>";
    const QByteArray workbook =
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    const QByteArray rels =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
        "Target=\"worksheets/sheet1.xml\"/></Relationships>";
    EXPECT_TRUE(sxtest::WriteArchive(path, sxtest::ArchiveKind::Zip,
                                     {{"[Content_Types].xml", "<Types/>"},
                                      {"xl/workbook.xml", workbook},
                                      {"xl/_rels/workbook.xml.rels", rels},
                                      {"xl/worksheets/sheet1.xml", sheet}}));
    return path;
}

TEST(DocTextProgramTest, SpreadsheetRowsLoseTheTabsOfTrailingEmptyCells) {
    // Both workbooks have the same content and differ only in the case of the extension. The
    // second result shows the row before the tab clean-up, so the pair proves that the two tabs
    // come from the reader and are removed afterwards.
    EXPECT_EQ(Extract(WriteWorkbook("book.xlsx")).text, "a\tb\n\n");
    EXPECT_EQ(Extract(WriteWorkbook("book.XLSX")).text, "a\tb\t\t\n\n");  // case-sensitive
}

TEST(DocTextProgramTest, MissingSegmentPrintsThreeLinesAndCreatesNothing) {
    // The name is generated but no segment is made for it. The program still exits with 0, so the
    // three printed lines are the only sign of the failure.
    const QString name = CShareMemMgr::MakeUniqueName();
    const ProgramRun run = RunDocText({name, Fixture("sample.docx")});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output.count('\n'), 3);
    // Opening the name afterwards must fail too; otherwise the program would have created the
    // segment it could not find.
    CShareMemMgr probe;
    EXPECT_FALSE(probe.openByName(name));
}

TEST(DocTextProgramTest, MissingArgumentEndsWithOneAndWritesNothing) {
    EXPECT_EQ(RunDocText({}).exitCode, 1);
    CShareMemMgr segment;
    ASSERT_TRUE(segment.CreateUnique(4096));
    // A segment name without a document is still one argument too few. No header was written into
    // this segment, so the count of 0 below is its untouched initial content.
    EXPECT_EQ(RunDocText({QString::fromStdString(segment.GetName())}).exitCode, 1);
    int32_t count = -1;
    std::memcpy(&count, segment.GetAddress(), sizeof(count));
    EXPECT_EQ(count, 0);
}

QString WriteBytes(const QString& name, const QByteArray& bytes) {
    const QString path = sxtest::MakeTempDir("damaged") + "/" + name;
    EXPECT_TRUE(sxtest::WriteFile(path, bytes));
    return path;
}

TEST(DocTextProgramTest, DamagedDocumentsGiveNoTextAndNoCrash) {
    const QByteArray docx = sxtest::ReadFile(Fixture("sample.docx"));
    const QByteArray doc = sxtest::ReadFile(Fixture("sample.doc"));
    // The first 512 bytes stay as they are, so the file still looks like a compound document and
    // the reader gets as far as following its sector references.
    QByteArray brokenOle = doc;
    // Overwrite every sector after the header: the directory and the streams are gone.
    for (int i = 512; i < brokenOle.size(); ++i) {
        brokenOle[i] = char(0xFF);
    }
    QByteArray random(20000, 0);
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    QRandomGenerator generator(42);
    for (char& byte : random) {
        byte = char(generator.bounded(256));
    }
    // Half a docx lacks the zip's central directory, which sits at the end of the file. The same
    // random bytes are tried under several extensions, and headeronly.doc keeps a valid header
    // whose sectors do not exist.
    const std::pair<const char*, QByteArray> kCases[] = {
        {"truncated.docx", docx.left(docx.size() / 2)},
        {"random.docx", random},
        {"random.doc", random},
        {"random.xlsx", random},
        {"random.odt", random},
        {"random.pptx", random},
        {"random.rtf", random},
        {"empty.docx", QByteArray()},
        {"broken.doc", brokenOle},
        {"headeronly.doc", doc.left(512)},
    };
    for (const auto& c : kCases) {
        const Answer answer = Extract(WriteBytes(c.first, c.second));
        // A crash would leave the count at the 0 from the header, so this check is the one that
        // notices it.
        EXPECT_EQ(answer.run.exitCode, 0) << c.first;
        EXPECT_EQ(answer.count, 0) << c.first << ": " << answer.text;
    }
}

TEST(DocTextProgramTest, HostileZipsGetTheArchiveLayersAnswer) {
    for (const sxtest::HostileZip& zip : sxtest::HostileZips()) {
        QByteArray bytes;
        const QString path = sxtest::WriteHostileZip(zip, "doc.docx", bytes);
        ASSERT_FALSE(path.isEmpty()) << zip.name;
        std::string expected;
        // The return value is not compared: what matters is the text left in expected, also for a
        // package that cannot be read.
        extractDocumentText(path.toStdString(),
                            expected);  // this process reads through the archive layer
        // The program cleans up its text before answering, so the expected text needs the same
        // step; false because a .docx is no spreadsheet.
        expected = PostProcessText(expected, false);
        const Answer answer = Extract(path);
        EXPECT_EQ(answer.run.exitCode, 0) << zip.name;
        // The default segment has room for 1048572 bytes. A new case whose expected text is longer
        // would come back cut and fail here.
        EXPECT_EQ(answer.count, int32_t(expected.size())) << zip.name;
        EXPECT_EQ(answer.text, expected) << zip.name;
    }
}

TEST(DocTextProgramTest, BinaryDocumentsWithOneBrokenSectorEndNormally) {
    for (const char* name : {"sample.doc", "sample.xls", "sample.ppt"}) {
        const QByteArray original = sxtest::ReadFile(Fixture(name));
        // Sector 0, the header, is left intact, and each run damages one sector of a fresh copy.
        // At most sectors 1 to 23 are tried, which bounds the number of child processes.
        for (int sector = 1; sector * 512 < original.size() && sector < 24; ++sector) {
            QByteArray damaged = original;
            // The last sector of a file may be incomplete, hence the second limit.
            for (int i = sector * 512; i < (sector + 1) * 512 && i < damaged.size(); ++i) {
                // The value follows the offset, so the sector is not filled with one repeated
                // byte: offset 512 gives 0xA5 and offset 513 gives 0xA4.
                damaged[i] = char(0xA5 ^ i);
            }
            const Answer answer =
                Extract(WriteBytes(QStringLiteral("broken.") + name, damaged), 65536);
            EXPECT_EQ(answer.run.exitCode, 0) << name << " sector " << sector;
            // The damage may or may not hit the text, so only a normal end and a count that is not
            // negative are required.
            EXPECT_GE(answer.count, 0) << name << " sector " << sector;
        }
    }
}

TEST(DocTextProgramTest, DocumentThatIsAFolderAFifoOrMissingGivesNoText) {
    EXPECT_EQ(Extract(sxtest::MakeTempDir("folder.docx")).count, 0);
    const QString fifo = sxtest::MakeTempDir("fifo") + "/pipe.docx";
    // Nothing ever writes to this pipe. Opening a FIFO for reading normally blocks until a writer
    // appears, so a program that did so would hang until RunDocText kills it and returns -1.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const Answer fromFifo = Extract(fifo);
    EXPECT_EQ(fromFifo.run.exitCode, 0);  // ended by itself, not by the test's deadline
    EXPECT_EQ(fromFifo.count, 0);
    EXPECT_EQ(Extract(sxtest::TestRoot() + "/missing.docx").count, 0);
}

}  // namespace
