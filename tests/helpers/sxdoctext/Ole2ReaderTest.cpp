// The OLE2 readers (binary Word, Excel and PowerPoint) on the committed samples
// and on compound files built here with libgsf's writer: Word pieces of 8-bit and
// UTF-16 text with fields and stories, Excel shared strings split over CONTINUE
// records and every cell kind, PowerPoint text atoms without an edit chain, and
// damaged files (broken streams, truncation, random mutations) that must end in
// the failure outcome or plain text, never a crash.
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-utils.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "Ole2Reader.h"
#include "ReaderTestSupport.h"

namespace {

using readertest::ReadFixture;

// A compound file holding the given streams, written by libgsf.
std::string MakeOle2(const std::map<std::string, std::string>& streams) {
    gsf_init();
    GsfOutput* sink = gsf_output_memory_new();
    GsfOutfile* ole = gsf_outfile_msole_new(sink);
    for (const auto& [name, data] : streams) {
        GsfOutput* child = gsf_outfile_new_child(ole, name.c_str(), FALSE);
        gsf_output_write(child, data.size(), reinterpret_cast<const guint8*>(data.data()));
        gsf_output_close(child);
        g_object_unref(child);
    }
    gsf_output_close(GSF_OUTPUT(ole));
    g_object_unref(ole);
    const std::string bytes(
        reinterpret_cast<const char*>(gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(sink))),
        static_cast<size_t>(gsf_output_size(sink)));
    g_object_unref(sink);
    return bytes;
}

void Put16(std::string& s, size_t at, uint16_t v) {
    if (s.size() < at + 2) {
        s.resize(at + 2);
    }
    s[at] = char(v & 0xFF);
    s[at + 1] = char(v >> 8);
}

void Put32(std::string& s, size_t at, uint32_t v) {
    Put16(s, at, uint16_t(v & 0xFFFF));
    Put16(s, at + 2, uint16_t(v >> 16));
}

std::string Utf16(const std::u16string& text) {
    std::string bytes;
    for (char16_t c : text) {
        bytes += char(c & 0xFF);
        bytes += char(c >> 8);
    }
    return bytes;
}

std::string Text(const std::string& ole2, bool* ok = nullptr) {
    return readertest::ReadText(Ole2ToText, ole2, ok);
}

struct WordPiece {
    std::string bytes;
    bool compressed;  // 8-bit windows-1252, else UTF-16LE
};

// A Word 97 document whose piece table lists `pieces` `repeats` times over (each
// repetition mapping the same bytes again); the last headerLength characters are
// the header story, the rest the main text; the table stream is "1Table".
std::string MakeWord(const std::vector<WordPiece>& pieces, uint32_t headerLength,
                     size_t repeats = 1) {
    std::string wd(1024, '\0');
    Put16(wd, 0, 0xA5EC);   // wIdent
    Put16(wd, 2, 0x00C1);   // nFib: Word 97
    Put16(wd, 10, 0x0200);  // the table stream is "1Table"
    Put16(wd, 32, 14);      // csw
    Put16(wd, 62, 22);      // cslw
    const size_t lw = 64;
    Put32(wd, lw + 5 * 4, headerLength);  // ccpHdd
    Put16(wd, lw + 22 * 4, 93);           // cbRgFcLcb
    const size_t pairs = lw + 22 * 4 + 2;
    std::vector<uint32_t> offsets;
    for (const WordPiece& piece : pieces) {
        offsets.push_back(uint32_t(wd.size()));
        wd += piece.bytes;
    }
    std::string plc, pcds;
    uint32_t cp = 0;
    for (size_t round = 0; round < repeats; ++round) {
        for (size_t i = 0; i < pieces.size(); ++i) {
            Put32(plc, plc.size(), cp);
            const WordPiece& piece = pieces[i];
            cp += uint32_t(piece.compressed ? piece.bytes.size() : piece.bytes.size() / 2);
            std::string pcd(8, '\0');
            Put32(pcd, 2, piece.compressed ? (offsets[i] * 2) | 0x40000000u : offsets[i]);
            pcds += pcd;
        }
    }
    Put32(plc, plc.size(), cp);
    plc += pcds;
    Put32(wd, lw + 3 * 4, cp - headerLength);  // ccpText
    std::string table("\x02", 1);
    Put32(table, 1, uint32_t(plc.size()));
    table += plc;
    Put32(wd, pairs + 33 * 8, 0);                           // fcClx
    Put32(wd, pairs + 33 * 8 + 4, uint32_t(table.size()));  // lcbClx
    return MakeOle2({{"WordDocument", wd}, {"1Table", table}});
}

// Main text of an 8-bit piece, a UTF-16 piece and an 8-bit piece with a hyperlink
// field, then the header story "head".
std::string MakeWordDocument() {
    return MakeWord(
        {{"Hello caf\xE9 \x93q\x94 ", true},
         {Utf16(u"中文\r"), false},
         {"\x13 HYPERLINK \"http://example.org/\" \x14link text\x15 end\rhead\r", true}},
        5);
}

std::string Record(uint16_t type, const std::string& data) {
    std::string record;
    Put16(record, 0, type);
    Put16(record, 2, uint16_t(data.size()));
    return record + data;
}

std::string Cell(uint16_t row, uint16_t column, const std::string& rest) {
    std::string data;
    Put16(data, 0, row);
    Put16(data, 2, column);
    Put16(data, 4, 15);  // xf
    return data + rest;
}

std::string U32(uint32_t v) {
    std::string s;
    Put32(s, 0, v);
    return s;
}

std::string Bof(uint16_t kind) {
    std::string data(16, '\0');
    Put16(data, 0, 0x0600);
    Put16(data, 2, kind);
    return Record(0x0809, data);
}

// A BIFF8 workbook: shared strings (8-bit, UTF-16, one split over a CONTINUE that
// switches to UTF-16, one rich) and a sheet with every cell kind.
std::string MakeWorkbook(bool encrypted) {
    std::string sst = U32(5) + U32(4);
    sst += std::string("\x05\x00\x00", 3) + "alpha";
    sst += std::string("\x02\x00\x01", 3) + Utf16(u"中文");
    sst += std::string("\x04\x00\x00", 3) + "abc";  // the fourth character is in the CONTINUE
    const std::string continued = std::string("\x01", 1) + Utf16(u"中") +
                                  std::string("\x04\x00\x08\x01\x00", 5) + "rich" + U32(0);
    std::string rk7, rk125, mulrk, number(8, '\0'), formula(14, '\0');
    Put32(rk7, 0, (7u << 2) | 2u);
    Put32(rk125, 0, (125u << 2) | 3u);  // integer 125, divided by 100
    Put16(mulrk, 0, 2);
    Put16(mulrk, 2, 0);
    mulrk += std::string("\x0f\x00", 2) + U32((1u << 2) | 2u) + std::string("\x0f\x00", 2) +
             U32((2u << 2) | 2u);
    Put16(mulrk, mulrk.size(), 1);
    const double value = 4242;
    std::memcpy(&number[0], &value, 8);
    Put16(formula, 6, 0);        // result kind 0: a string in the next STRING record
    Put16(formula, 12, 0xFFFF);  // no number
    std::string stream = Bof(0x0005);
    if (encrypted) {
        stream += Record(0x002F, std::string(6, '\0'));
    }
    stream += Record(0x00FC, sst) + Record(0x003C, continued) + Record(0x000A, "");
    stream += Bof(0x0010);
    stream += Record(0x00FD, Cell(0, 0, U32(0))) + Record(0x00FD, Cell(0, 2, U32(1)));
    stream += Record(0x0203, Cell(1, 0, number)) + Record(0x027E, Cell(1, 1, rk7)) +
              Record(0x027E, Cell(1, 2, rk125));
    stream += Record(0x00BD, mulrk);
    stream += Record(0x0006, Cell(3, 0, formula.substr(6))) +
              Record(0x0207, std::string("\x0c\x00\x00", 3) + "formula text");
    stream += Record(0x0205, Cell(3, 1, std::string("\x01\x00", 2)));
    stream += Record(0x0204, Cell(4, 0, std::string("\x06\x00\x00", 3) + "inline"));
    stream += Record(0x00FD, Cell(5, 0, U32(2))) + Record(0x00FD, Cell(5, 1, U32(3)));
    stream += Record(0x00FD, Cell(6, 0, U32(99)));  // an index past the table: no text
    stream += Record(0x000A, "");
    return MakeOle2({{"Workbook", stream}});
}

std::string Atom(uint16_t type, const std::string& data, uint16_t verInstance = 0) {
    std::string atom;
    Put16(atom, 0, verInstance);
    Put16(atom, 2, type);
    Put32(atom, 4, uint32_t(data.size()));
    return atom + data;
}

TEST(Ole2ReaderTest, WordPiecesOf8BitAndUtf16TextWithFieldsAndStories) {
    bool ok = false;
    EXPECT_EQ(Text(MakeWordDocument(), &ok), "Hello café “q” 中文\nlink text end\nhead\n");
    EXPECT_TRUE(ok);
}

TEST(Ole2ReaderTest, OlderWordAndExcelVersionsGiveTheir8BitText) {
    // Word 6/95: the text lies between fcMin and fcMac, in windows-1252.
    std::string word6(0x300, '\0');
    Put16(word6, 0, 0xA5EC);
    Put16(word6, 2, 0x0065);  // nFib of Word 6
    word6 += "Word six caf\xE9\r";
    Put32(word6, 0x18, 0x300);
    Put32(word6, 0x1C, uint32_t(word6.size()));
    EXPECT_EQ(Text(MakeOle2({{"WordDocument", word6}})), "Word six café\n");

    // BIFF5 in a "Book" stream: 8-bit labels in the CODEPAGE's code page.
    std::string bof(16, '\0');
    Put16(bof, 0, 0x0500);
    Put16(bof, 2, 0x0010);
    std::string codePage;
    Put16(codePage, 0, 1251);
    const std::string book =
        Record(0x0809, bof) + Record(0x0042, codePage) +
        Record(0x0204, Cell(0, 0, std::string("\x04\x00", 2) + "\xCC\xE8\xF0 ")) +
        Record(0x000A, "");
    EXPECT_EQ(Text(MakeOle2({{"Book", book}})), "Мир \n\n");
}

TEST(Ole2ReaderTest, WordPiecesMappingMoreTextThanTheStreamHoldsAreRefused) {
    // Overlapping pieces of a damaged table: thousands of times the same bytes.
    bool ok = true;
    const std::string text = Text(MakeWord({{std::string(4000, 'a'), true}}, 0, 5000), &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(text, "");
}

TEST(Ole2ReaderTest, ExcelSharedStringsAndEveryCellKind) {
    bool ok = false;
    EXPECT_EQ(Text(MakeWorkbook(false), &ok),
              "alpha\t\t中文\n4242\t7\t1.25\n1\t2\nformula text\tTRUE\ninline\nabc中\trich\n\n");
    EXPECT_TRUE(ok);
    EXPECT_EQ(Text(MakeWorkbook(true), &ok), "");
    EXPECT_FALSE(ok) << "an encrypted workbook is not read";
}

TEST(Ole2ReaderTest, PowerPointAtomsAreReadWithoutAnEditChain) {
    // Title text, body text (header type 1: bulleted paragraphs), 8-bit text with a
    // line break, and a master whose text is not the document's.
    const std::string document =
        Atom(0x03E8,
             Atom(0x0F9F, U32(0)) + Atom(0x0FA0, Utf16(u"Hello\r世界")) + Atom(0x0F9F, U32(1)) +
                 Atom(0x0FA0, Utf16(u"point one\r\rpoint two")) + Atom(0x0F9F, U32(4)) +
                 Atom(0x0FA8, "bytes\x0bline") +
                 Atom(0x03F8, Atom(0x0FA0, Utf16(u"master text")), 0x000F),
             0x000F);
    bool ok = false;
    EXPECT_EQ(Text(MakeOle2({{"PowerPoint Document", document}}), &ok),
              "Hello\n世界\n point one\n\n point two\nbytes\nline\n");
    EXPECT_TRUE(ok);
}

TEST(Ole2ReaderTest, SamplesGiveTablesSheetsAndSlidesInOrder) {
    struct Case {
        const char* file;
        std::vector<std::string> inOrder;
    } const kCases[] = {
        {"sample.doc",
         {"Serlix heading serlixdocword\n", "quarterly lighthouse report", "中文搜索测试文档\n",
          "alpha\tbeta\ngamma\tdelta\n", " Item listone\n Item listtwo\n", "pageheader",
          "pagefooter"}},
        {"sample.xls",
         {"Serlix heading serlixxlsword\tquarterly lighthouse report\nalpha\tbeta\ngamma\tdelta\n"
          "中文搜索测试文档\t4242\n\nsheettwo\n"}},
        {"sample.ppt",
         {"First slide\n This quarterly lighthouse report is a fixture for the serlixpptword",
          " 中文搜索测试文档\n", "Second slide\n", "slidetwo closes the deck\n"}},
    };
    for (const Case& c : kCases) {
        bool ok = false;
        const std::string text = Text(ReadFixture(c.file), &ok);
        EXPECT_TRUE(ok) << c.file;
        size_t at = 0;
        for (const std::string& part : c.inOrder) {
            const size_t found = text.find(part, at);
            EXPECT_NE(found, std::string::npos) << c.file << ": " << part << " in " << text;
            if (found != std::string::npos) {
                at = found + part.size();
            }
        }
    }
    EXPECT_EQ(Text(ReadFixture("sample.doc")).find(" Serlix heading"), std::string::npos)
        << "an outline-numbered heading is no list item";
}

// Sets a field of the directory entry of `name` in a compound file.
void DamageEntry(std::string& ole2, const std::u16string& name, size_t field, uint32_t value) {
    const size_t entry = ole2.find(Utf16(name));
    ASSERT_NE(entry, std::string::npos);
    Put32(ole2, entry + field, value);
}

TEST(Ole2ReaderTest, BrokenStreamsAndNonOle2BytesGiveTheFailureOutcome) {
    constexpr size_t kStartSector = 116;
    constexpr size_t kSize = 120;
    struct Case {
        const char* name;
        std::string bytes;
    };
    std::vector<Case> cases;
    for (const std::u16string stream : {u"WordDocument", u"1Table"}) {
        std::string ole2 = MakeWordDocument();
        DamageEntry(ole2, stream, kStartSector, 0x00FFFFF0);
        cases.push_back({"start sector out of range", ole2});
        ole2 = MakeWordDocument();
        DamageEntry(ole2, stream, kSize, 0x7FFFFFF0);
        cases.push_back({"size beyond the file", ole2});
    }
    std::string workbook = MakeWorkbook(false);
    DamageEntry(workbook, u"Workbook", kStartSector, 0x00FFFFF0);
    cases.push_back({"broken workbook stream", workbook});
    const std::string doc = ReadFixture("sample.doc");
    cases.push_back({"truncated document", doc.substr(0, doc.size() / 2)});
    cases.push_back({"header only", doc.substr(0, 512)});
    cases.push_back({"magic then noise", doc.substr(0, 8) + std::string(4096, '\x5A')});
    cases.push_back({"no OLE2 at all", "PK\x03\x04 not a compound file"});
    cases.push_back({"empty", ""});
    cases.push_back({"a compound file without known streams", MakeOle2({{"Other", "data"}})});
    for (const Case& c : cases) {
        bool ok = true;
        const std::string text = Text(c.bytes, &ok);
        EXPECT_FALSE(ok) << c.name;
        EXPECT_EQ(text, "") << c.name;
    }
}

TEST(Ole2ReaderTest, RandomDamageNeverCrashes) {
    const std::string inputs[] = {MakeWordDocument(), MakeWorkbook(false),
                                  ReadFixture("sample.doc"), ReadFixture("sample.xls"),
                                  ReadFixture("sample.ppt")};
    std::mt19937 random(20261217);
    for (const std::string& input : inputs) {
        ASSERT_FALSE(input.empty());
        for (int round = 0; round < 150; ++round) {
            std::string damaged = input;
            const int flips = 1 + int(random() % 16);
            for (int i = 0; i < flips; ++i) {
                damaged[random() % damaged.size()] = char(random());
            }
            std::string text;
            Ole2ToText(damaged, OfficeTextOptions(), text);
        }
    }
}

}  // namespace
