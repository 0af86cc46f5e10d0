// The Open XML, OpenDocument, e-book and iWork readers on small documents made in
// the test: what is read and what is left out (field codes, deleted text, shape
// descriptions), show and reading order, repeated cells, detection by content
// rather than by suffix, formats that are not read, and damaged or hostile
// packages (zip bombs, deep nesting).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ArchiveFixture.h"
#include "OfficeText.h"
#include "TestEnvironment.h"

namespace {

// The relationships namespace goes on the root element that Relations writes, while kRelType is
// only a prefix. Relations appends a short name such as "slide" directly to it, so the trailing
// slash has to stay.
const char kRelsNs[] = "http://schemas.openxmlformats.org/package/2006/relationships";
const char kRelType[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// Both fields matter on failure too: several tests check that a refused document leaves text
// empty, not just that ok is false.
struct Result {
    bool ok = false;
    std::string text;
};

// Packs the members into a real zip on disk and extracts from that path, so the file entry point
// is what gets tested. Extraction is finished before the function returns, so no result depends on
// the file outliving the call.
Result ReadZip(const std::vector<sxtest::ArchiveMember>& members, const std::string& suffix,
               const OfficeTextOptions& options = OfficeTextOptions()) {
    const QString path = sxtest::MakeTempDir("zips") + "/doc." + QString::fromStdString(suffix);
    EXPECT_TRUE(sxtest::WriteArchive(path, sxtest::ArchiveKind::Zip, members));
    Result result;
    result.ok = OfficeTextFromFile(path.toStdString(), options, result.text);
    return result;
}

// Takes the in-memory entry point with default options, for input that is not a zip package and so
// needs no archive written first.
Result ReadBytes(const std::string& bytes, const std::string& suffix) {
    Result result;
    result.ok = OfficeTextFromBytes(bytes, suffix, OfficeTextOptions(), result.text);
    return result;
}

// Ids are numbered by position, starting at rId1, and callers rely on that: the slide test names
// rId1 and rId2 in its presentation part. Names and targets are pasted in unescaped, so they must
// not hold characters that are special in XML.
QByteArray Relations(const std::vector<std::pair<std::string, std::string>>& typeAndTarget) {
    std::string xml = std::string("<Relationships xmlns=\"") + kRelsNs + "\">";
    int id = 1;
    for (const auto& relation : typeAndTarget) {
        xml += "<Relationship Id=\"rId" + std::to_string(id++) + "\" Type=\"" + kRelType +
               relation.first + "\" Target=\"" + relation.second + "\"/>";
    }
    return QByteArray::fromStdString(xml + "</Relationships>");
}

// The body is pasted between the w:body tags as it is, so a caller can pass broken XML on purpose.
// Each package also carries a footnote, so a full read ends with "footnotetext"; a test comparing
// the whole text must expect it, and the others search for a substring. Targets are relative to
// the part that owns the relations: "footnotes.xml" means word/footnotes.xml.
std::vector<sxtest::ArchiveMember> WordPackage(const std::string& body) {
    const std::string document =
        "<w:document "
        "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
        body + "</w:body></w:document>";
    return {{"[Content_Types].xml", "<Types/>"},
            {"_rels/.rels", Relations({{"officeDocument", "word/document.xml"}})},
            {"word/document.xml", QByteArray::fromStdString(document)},
            {"word/_rels/document.xml.rels", Relations({{"footnotes", "footnotes.xml"}})},
            {"word/footnotes.xml",
             "<w:footnotes xmlns:w=\"w\"><w:footnote><w:p><w:r><w:t>footnotetext</w:t></w:r></w:p>"
             "</w:footnote></w:footnotes>"}};
}

TEST(ZipReadersTest, WordRunsJoinWhileFieldCodesAndDeletionsAreLeftOut) {
    // The expected text breaks down as follows. The hyperlink's run joins its neighbours, w:tab
    // becomes a tab and w:br a newline. The numbered paragraph at level 0 gets one leading space.
    // Inside a table, the two paragraphs of the first cell are joined by a space ("c1 more"), the
    // empty second cell still keeps its place, hence two tabs before "c3", and the row ends with a
    // newline.
    const Result result = ReadZip(
        WordPackage(
            "<w:p><w:r><w:t xml:space=\"preserve\">Visit </w:t></w:r>"
            "<w:hyperlink><w:r><w:t>our site</w:t></w:r></w:hyperlink>"
            "<w:r><w:instrText>HYPERLINK \"http://x\"</w:instrText></w:r>"
            "<w:del><w:r><w:delText>gone</w:delText></w:r></w:del>"
            "<w:r><w:tab/><w:t>end</w:t><w:br/><w:t>next</w:t></w:r></w:p>"
            "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"3\"/></w:numPr></w:pPr>"
            "<w:r><w:t>bullet</w:t></w:r></w:p>"
            "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>c1</w:t></w:r></w:p><w:p><w:r><w:t>more</w:t></"
            "w:r></w:p></w:tc>"
            "<w:tc/><w:tc><w:p><w:r><w:t>c3</w:t></w:r></w:p></w:tc></w:tr></w:tbl>"),
        "docx");
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.text, "Visit our site\tend\nnext\n bullet\nc1 more\t\tc3\nfootnotetext\n");
}

TEST(ZipReadersTest, ContentDecidesTheReaderNotTheSuffix) {
    // A Word package under a .doc name must still reach the Open XML reader. Only the start of the
    // text is compared, because the footnote follows it.
    const Result asDoc = ReadZip(WordPackage("<w:p><w:r><w:t>inside</w:t></w:r></w:p>"), "doc");
    EXPECT_TRUE(asDoc.ok);
    EXPECT_EQ(asDoc.text.find("inside"), 0u);
    // The reverse case: bytes that match no known format are refused, even though the suffix names
    // one.
    const Result plain = ReadBytes("Just some plain words in a file named .doc\n", "doc");
    EXPECT_FALSE(plain.ok);
    EXPECT_EQ(plain.text, "");
}

TEST(ZipReadersTest, SlidesFollowTheShowOrderWithNotes) {
    // Notes pages are built with the same lambda, as their text sits in the same shape structure
    // as a slide's.
    auto slide = [](const std::string& text) {
        return QByteArray::fromStdString(
            "<p:sld xmlns:p=\"p\" xmlns:a=\"a\"><p:cSld><p:spTree><p:sp><p:txBody><a:p><a:r><a:t>" +
            text + "</a:t></a:r></a:p></p:txBody></p:sp></p:spTree></p:cSld></p:sld>");
    };
    // Relations gives slide1.xml the id rId1 and slide2.xml rId2, while the slide list names rId2
    // first. The order must therefore come from the list and not from file names or archive order.
    // The notes target climbs out of ppt/slides with "..", so it has to be resolved against the
    // slide's folder. Notes come right after their slide, and an empty line ends each slide.
    const Result result =
        ReadZip({{"[Content_Types].xml", "<Types/>"},
                 {"_rels/.rels", Relations({{"officeDocument", "ppt/presentation.xml"}})},
                 {"ppt/presentation.xml",
                  "<p:presentation xmlns:p=\"p\" xmlns:r=\"r\"><p:sldIdLst><p:sldId id=\"256\" "
                  "r:id=\"rId2\"/>"
                  "<p:sldId id=\"257\" r:id=\"rId1\"/></p:sldIdLst></p:presentation>"},
                 {"ppt/_rels/presentation.xml.rels",
                  Relations({{"slide", "slides/slide1.xml"}, {"slide", "slides/slide2.xml"}})},
                 {"ppt/slides/slide1.xml", slide("shownsecond")},
                 {"ppt/slides/slide2.xml", slide("shownfirst")},
                 {"ppt/slides/_rels/slide2.xml.rels",
                  Relations({{"notesSlide", "../notesSlides/notesSlide1.xml"}})},
                 {"ppt/notesSlides/notesSlide1.xml", slide("speakernote")}},
                "pptx");
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.text, "shownfirst\nspeakernote\n\nshownsecond\n\n");
}

// The mimetype says spreadsheet for each caller, including the odt test whose body is office:text,
// so that test cannot lean on a matching mimetype. The namespace URIs are one-letter placeholders;
// the prefixes are the usual ones.
std::vector<sxtest::ArchiveMember> OdfPackage(const std::string& body) {
    const std::string content =
        "<office:document-content xmlns:office=\"o\" xmlns:text=\"t\" xmlns:table=\"b\" "
        "xmlns:draw=\"d\" "
        "xmlns:svg=\"s\"><office:body>" +
        body + "</office:body></office:document-content>";
    return {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
            {"content.xml", QByteArray::fromStdString(content)}};
}

TEST(ZipReadersTest, SpreadsheetRepeatsAreBoundedAndTrailingEmptiesDropped) {
    // In the first row, "a", two empty cells and two "x" cells give "a\t\t\tx\tx", and the 16000
    // trailing empty cells vanish. The five empty rows shrink to two empty lines. In the last
    // filled row the two typed spaces collapse to one and text:s adds three, so four stand between
    // "b" and "c". The million empty rows at the end leave nothing; written out in full they would
    // swamp the output.
    const Result result = ReadZip(
        OdfPackage("<office:spreadsheet><table:table>"
                   "<table:table-row><table:table-cell><text:p>a</text:p></table:table-cell>"
                   "<table:table-cell table:number-columns-repeated=\"2\"/>"
                   "<table:table-cell "
                   "table:number-columns-repeated=\"2\"><text:p>x</text:p></table:table-cell>"
                   "<table:table-cell table:number-columns-repeated=\"16000\"/></table:table-row>"
                   "<table:table-row table:number-rows-repeated=\"5\"><table:table-cell "
                   "table:number-columns-repeated=\"1024\"/></table:table-row>"
                   "<table:table-row><table:table-cell><text:p>b  <text:s "
                   "text:c=\"3\"/>c</text:p></table:table-cell></table:table-row>"
                   "<table:table-row table:number-rows-repeated=\"1048000\"><table:table-cell "
                   "table:number-columns-repeated=\"16384\"/></table:table-row>"
                   "</table:table></office:spreadsheet>"),
        "ods");
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.text, "a\t\t\tx\tx\n\n\nb    c\n");
}

TEST(ZipReadersTest, OpenDocumentSkipsShapeTitlesAndTrackedDeletionsAndPutsNotesLast) {
    // The note sits in the middle of a paragraph, so the text around it must close up to "Body
    // text" while the note body is held back until the end. Its citation mark "1" is dropped. The
    // text box is read although it is nested in a paragraph, but the frame's svg:title is not.
    const Result result =
        ReadZip(OdfPackage("<office:text><text:tracked-changes><text:changed-region><text:deletion>"
                           "<text:p>deleted</text:p>"
                           "</text:deletion></text:changed-region></text:tracked-changes>"
                           "<text:p>Body<text:note><text:note-citation>1</"
                           "text:note-citation><text:note-body><text:p>thenote</text:p>"
                           "</text:note-body></text:note> text</text:p>"
                           "<text:p><draw:frame><svg:title>alttitle</"
                           "svg:title><draw:text-box><text:p>boxed</text:p></draw:text-box>"
                           "</draw:frame></text:p></office:text>"),
                "odt");
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.text, "Body text\nboxed\n\nthenote\n");
}

TEST(ZipReadersTest, EpubChaptersFollowTheSpineWithListPrefixes) {
    auto chapter = [](const std::string& body) {
        return QByteArray::fromStdString(
            "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>skip</title>"
            "<style>p{}</style></head><body>" +
            body + "</body></html>");
    };
    // The spine lists c2 before c1, the reverse of the manifest, so "Intro" comes first. The href
    // "text/two%20b.xhtml" must be percent-decoded and resolved against OEBPS/ to find the member
    // "two b.xhtml". List items get a leading space, head content is left out, and an empty line
    // ends each chapter.
    const Result result = ReadZip(
        {{"mimetype", "application/epub+zip"},
         {"META-INF/container.xml",
          "<container><rootfiles><rootfile full-path=\"OEBPS/book.opf\"/></rootfiles></container>"},
         {"OEBPS/book.opf",
          "<package><manifest><item id=\"c1\" href=\"text/one.xhtml\"/><item id=\"c2\" "
          "href=\"text/two%20b.xhtml\"/>"
          "</manifest><spine><itemref idref=\"c2\"/><itemref idref=\"c1\"/></spine></package>"},
         {"OEBPS/text/one.xhtml", chapter("<p>chapterone <a href=\"x\">linked</a></p>")},
         {"OEBPS/text/two b.xhtml",
          chapter("<h1>Intro</h1><ul><li>first</li><li>second</li></ul>")}},
        "kepub");
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.text, "Intro\n first\n second\n\nchapterone linked\n\n");
}

TEST(ZipReadersTest, FictionBookGivesTitleAndBodyWithoutImages) {
    // This format is a single XML file, hence ReadBytes. The book title from the description comes
    // first, empty-line adds no line of its own, and the base64 text of the binary element must
    // not leak into the result.
    const Result result = ReadBytes(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><FictionBook "
        "xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\">"
        "<description><title-info><book-title>书名 Title</book-title></title-info></description>"
        "<body><section><title><p>Chapter</p></title><p>Once upon</p><empty-line/><p>a "
        "time</p></section></body>"
        "<binary id=\"img\" content-type=\"image/png\">iVBORw0KGgo=</binary></FictionBook>",
        "fb2");
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.text, "书名 Title\nChapter\nOnce upon\na time\n");
}

TEST(ZipReadersTest, PackagesThatAreNotReadFailClearly) {
    struct Case {
        const char* name;
        std::vector<sxtest::ArchiveMember> members;
        const char* suffix;
    };
    // The last case has readable text before the XML breaks. It must still yield nothing: a failed
    // read does not hand back the part already parsed.
    const Case kCases[] = {
        {"iwa", {{"Index/Document.iwa", "\x00\x01"}}, "pages"},
        {"unknown zip", {{"readme.txt", "hello"}}, "docx"},
        {"word without document",
         {{"[Content_Types].xml", "<Types/>"}, {"word/styles.xml", "<x/>"}},
         "docx"},
        {"broken xml", WordPackage("<w:p><w:r><w:t>unclosed"), "docx"},
    };
    for (const Case& c : kCases) {
        const Result result = ReadZip(c.members, c.suffix);
        EXPECT_FALSE(result.ok) << c.name;
        EXPECT_EQ(result.text, "") << c.name;
    }
}

// One BIFF12 record: type and size as 7-bit varints, then the data.
std::string Record(uint32_t type, const std::string& data) {
    std::string record;
    // Each varint is written low seven bits first, with the top bit set while more follow. Type
    // 0x9C is 156: the low bits are 0x1C and 1 remains, so the bytes are 9C 01. The do-while
    // matters for zero, which still needs one byte; both the row type 0x00 and the size of an
    // empty record depend on it.
    for (uint32_t value : {type, uint32_t(data.size())}) {
        do {
            const uint8_t low = value & 0x7F;
            value >>= 7;
            record.push_back(char(low | (value ? 0x80 : 0)));
        } while (value);
    }
    return record + data;
}

// Little-endian, built by shifting, so the result does not depend on the byte order of the host.
std::string U32(uint32_t value) {
    return std::string{char(value), char(value >> 8), char(value >> 16), char(value >> 24)};
}

// The leading count is in UTF-16 code units, not bytes: "rId1" gives a count of 4 followed by 8
// bytes.
std::string Wide(const std::u16string& text) {
    std::string bytes = U32(uint32_t(text.size()));
    for (char16_t c : text) {
        bytes += std::string{char(c & 0xFF), char(c >> 8)};
    }
    return bytes;
}

// Column and a zero word take the first eight bytes, so the value starts at offset 8 whatever the
// cell type.
std::string Cell(uint32_t type, uint32_t column, const std::string& value) {
    return Record(type, U32(column) + U32(0) + value);
}

TEST(ZipReadersTest, BinaryWorkbookGivesRowsOfCells) {
    const std::string workbook = Record(0x9C, U32(0) + U32(1) + Wide(u"rId1") + Wide(u"Sheet1"));
    // The leading zero byte is built with a count, since a literal "\0" converted to std::string
    // would come out empty.
    const std::string strings = Record(0x13, std::string(1, '\0') + Wide(u"共享 shared"));
    double half = 2.5;
    std::string real(8, '\0');
    // Copies the double in host byte order, which equals the file's little-endian layout only on a
    // little-endian machine.
    std::memcpy(&real[0], &half, 8);
    // Cells carry their column and the reader fills the gaps: the first row has no column 1, so
    // two tabs follow the shared string, and the second row starts at column 1, so it opens with a
    // tab. The integer is packed above two flag bits: 42 becomes 168, or 170 with the flag set.
    // The last cell comes after the 0x92 record, where the reader has stopped taking cells, so
    // "outside" must not appear.
    const std::string sheet =
        Record(0x91, "") + Record(0x00, U32(0) + U32(0)) + Cell(0x07, 0, U32(0)) +
        Cell(0x06, 2, Wide(u"inline")) + Cell(0x02, 3, U32((42u << 2) | 2)) + Cell(0x05, 4, real) +
        Record(0x00, U32(1) + U32(0)) + Cell(0x04, 1, std::string(1, '\1')) +
        Cell(0x0B, 2, std::string(1, '\x07')) + Record(0x92, "") + Cell(0x06, 0, Wide(u"outside"));
    const Result result = ReadZip(
        {{"[Content_Types].xml", "<Types/>"},
         {"xl/workbook.bin", QByteArray::fromStdString(workbook)},
         {"xl/_rels/workbook.bin.rels", Relations({{"worksheet", "worksheets/sheet1.bin"},
                                                   {"sharedStrings", "sharedStrings.bin"}})},
         {"xl/sharedStrings.bin", QByteArray::fromStdString(strings)},
         {"xl/worksheets/sheet1.bin", QByteArray::fromStdString(sheet)}},
        "xlsb");
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.text, "共享 shared\t\tinline\t42\t2.5\n\tTRUE\t#DIV/0!\n\n");
    // Nine bytes hold the three-byte record header and only 6 of the 36 data bytes it announces,
    // so the reader must notice that a record runs past the end of its part.
    const Result truncated =
        ReadZip({{"[Content_Types].xml", "<Types/>"},
                 {"xl/workbook.bin", QByteArray::fromStdString(workbook.substr(0, 9))}},
                "xlsb");
    EXPECT_EQ(truncated.text, "");
}

TEST(ZipReadersTest, IWorkXmlGenerationIsRead) {
    // The older iWork layout keeps its text as XML in index.xml, unlike the .iwa package refused
    // above. Each sf:p becomes one line.
    const Result result = ReadZip(
        {{"index.xml",
          "<sl:document xmlns:sl=\"sl\" xmlns:sf=\"sf\"><sf:text-storage><sf:p>pagesword</sf:p>"
          "<sf:p>second line</sf:p></sf:text-storage></sl:document>"}},
        "pages");
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.text, "pagesword\nsecond line\n");
}

TEST(ZipReadersTest, ZipBombMemberIsNotUnpacked) {
    OfficeTextOptions options;
    // The cap is 1 MiB and the document part exceeds 4 MiB, so the whole read fails; it does not
    // return a shortened text.
    options.maxMemberBytes = 1 << 20;
    const QByteArray huge(4 << 20, 'a');  // packs to a few KiB
    const Result result =
        ReadZip(WordPackage("<w:p><w:r><w:t>" + huge.toStdString() + "</w:t></w:r></w:p>"), "docx",
                options);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.text, "");
}

TEST(ZipReadersTest, DeepNestingAndLongTextAreBounded) {
    // The 100000 levels are properly closed, so the XML is well formed and only its depth is
    // unusual. The reader must drop what lies too deep, yet keep count of the levels so that the
    // sibling paragraph after them is read again. The document as a whole still succeeds.
    std::string nested;
    for (int i = 0; i < 100000; ++i) {
        nested += "<w:sdt>";
    }
    nested += "<w:p><w:r><w:t>deep</w:t></w:r></w:p>";
    for (int i = 0; i < 100000; ++i) {
        nested += "</w:sdt>";
    }
    const Result deep =
        ReadZip(WordPackage(nested + "<w:p><w:r><w:t>shallow</w:t></w:r></w:p>"), "docx");
    EXPECT_TRUE(deep.ok);
    EXPECT_EQ(deep.text.find("deep"), std::string::npos);
    EXPECT_NE(deep.text.find("shallow"), std::string::npos);

    OfficeTextOptions options;
    // Each of these characters takes three bytes in UTF-8, so three of them fill 9 bytes and a
    // fourth would need 12. The cap also leaves no room for the footnote.
    options.maxTextBytes = 10;
    const Result capped =
        ReadZip(WordPackage("<w:p><w:r><w:t>一二三四五六</w:t></w:r></w:p>"), "docx", options);
    EXPECT_EQ(capped.text, "一二三");  // cut before the fourth character, never inside one
}

}  // namespace
