// The RTF reader on small made-up documents: escapes and code pages, skipped
// destinations, fields, tables, list prefixes, and damaged or hostile input.
#include <gtest/gtest.h>

#include <string>

#include "ReaderTestSupport.h"
#include "RtfReader.h"

namespace {

using readertest::ExpectTexts;
using readertest::ReadFixture;
using readertest::TextCase;

// Runs RtfToText over bytes in memory. The text comes back whatever the outcome, which matters for
// cut-off documents, where the part read so far is the expected result.
std::string Rtf(const std::string& bytes, bool* ok = nullptr,
                const OfficeTextOptions& options = OfficeTextOptions()) {
    return readertest::ReadText(RtfToText, bytes, ok, options);
}

TEST(RtfReaderTest, EscapesAndCodePagesGiveUtf8) {
    const TextCase kCases[] = {
        {"plain words and par", R"({\rtf1 Hello {\b bold} world\par next})",
         "Hello bold world\nnext"},
        {"unicode with one fallback byte", R"({\rtf1\uc1 \u20013?\u25991?})", "中文"},
        {"negative unicode", R"({\rtf1 \u-3913?})", "\xEF\x82\xB7"},
        {"uc2 skips two hex fallbacks", R"({\rtf1\uc2 \u20013\'d6\'d0x})", "中x"},
        {"surrogate pair", R"({\rtf1 \u-10179?\u-8704?})", "\xF0\x9F\x98\x80"},
        {"ansi hex in windows-1252", R"({\rtf1\ansi\ansicpg1252 caf\'e9 \'93q\'94})", "café “q”"},
        {"GBK font by charset 134",
         R"({\rtf1\ansi\ansicpg1252{\fonttbl{\f1\fnil\fcharset134 SimSun;}}\f1 \'d6\'d0\'ce\'c4})",
         "中文"},
        {"document code page 936", R"({\rtf1\ansi\ansicpg936 \'d6\'d0\'ce\'c4})", "中文"},
        {"escaped braces and backslash", R"({\rtf1 a\{b\}c\\d})", "a{b}c\\d"},
        {"symbols", R"({\rtf1 a\emdash b\~c\_d\-e\lquote f\rquote})",
         "a\xE2\x80\x94"
         "b\xC2\xA0"
         "c-de\xE2\x80\x98"
         "f\xE2\x80\x99"},
        {"line and tab", R"({\rtf1 a\line b\tab c})", "a\nb\tc"},
    };
    // The lambda is needed because ExpectTexts calls its reader with one argument, and the default
    // arguments of Rtf are lost when it is passed as a function pointer.
    ExpectTexts(kCases, [](const char* rtf) { return Rtf(rtf); });
}

TEST(RtfReaderTest, DestinationsWithoutDocumentTextAreSkipped) {
    const TextCase kCases[] = {
        {"tables of fonts, colours, styles and info",
         R"({\rtf1{\fonttbl{\f0 Arial;}}{\colortbl;\red0;}{\stylesheet{\s1 Heading;}}{\info{\title Secret title}}body})",
         "body"},
        {"unknown ignorable destination", R"({\rtf1{\*\unknowndest hidden}shown})", "shown"},
        {"known ignorable text destination is read", R"({\rtf1{\*\annotation remark}x})",
         "remark x"},
        {"picture data", R"({\rtf1 a{\pict\pngblip 89504e47}b})", "ab"},
        {"field code dropped, result kept",
         R"({\rtf1 see {\field{\*\fldinst HYPERLINK "http://example.org/"}{\fldrslt link text}} here})",
         "see link text here"},
        {"binary data skipped", "{\\rtf1 a\\bin3 {}\\c}", "ac"},
        {"headers and footers are text", R"({\rtf1{\header top}{\footer bottom}body})",
         "top bottom body"},
    };
    ExpectTexts(kCases, [](const char* rtf) { return Rtf(rtf); });
}

TEST(RtfReaderTest, NotesAndCommentsStayApartFromTheWordsAroundThem) {
    // A note or shape must not fuse with its neighbours, yet a space is added only where it
    // separates two words. None is doubled when the source has one, and none appears after a line
    // end, before a cell's tab or at the end of the text. A field result is the opposite case:
    // "pre", "fix" and "ed" join into one word. A footnote inside a skipped group leaves no space
    // behind. Comment ids, authors and range marks are dropped with or without the star.
    const TextCase kCases[] = {
        {"footnote after a word", R"({\rtf1 alphaword{\footnote beta}})", "alphaword beta"},
        {"footnote between words", R"({\rtf1 alpha{\footnote\chftn beta}gamma})",
         "alpha beta gamma"},
        {"spaces around stay single", R"({\rtf1 alpha {\footnote beta} gamma})",
         "alpha beta gamma"},
        {"footnote paragraph", R"({\rtf1 see{\footnote\pard note\par}next\par})",
         "see note\nnext\n"},
        {"footnote in a cell", R"({\rtf1\pard\intbl a{\footnote n}\cell b\cell\row})", "a n\tb\n"},
        {"comment with id, author and reference",
         R"({\rtf1 word{\*\atnid JD}{\*\atnauthor Jane}\chatn{\*\annotation{\*\atnref 1}remark}next})",
         "word remark next"},
        {"comment ids and range marks without the star",
         R"({\rtf1{\atrfstart 7}marked{\atrfend 7} {\atnid JD}{\atnauthor Jane}{\atntime 1}text})",
         "marked text"},
        {"unknown starred destination", R"({\rtf1 a{\*\atrfstart 1}b{\*\newdest 99}c})", "abc"},
        {"shape text", R"({\rtf1 before{\shp{\*\shpinst{\shptxt boxed}}}after})",
         "before boxed after"},
        {"field result stays in its word", R"({\rtf1 pre{\field{\*\fldinst X}{\fldrslt fix}}ed})",
         "prefixed"},
        {"note inside a skipped group adds nothing", R"({\rtf1 a{\*\newdest{\footnote x}}b})",
         "ab"},
    };
    ExpectTexts(kCases, [](const char* rtf) { return Rtf(rtf); });
}

TEST(RtfReaderTest, TablesGiveTabSeparatedRows) {
    // Cells are joined by tabs and \row ends the line, so the last \cell leaves no tab behind. An
    // empty cell still counts: a, nothing and c give "a\t\tc". A \par inside a cell becomes a
    // space, since a line end there would split the row. If \row is missing, \pard without \intbl
    // starts text outside the table and closes the row.
    const TextCase kCases[] = {
        {"two by two",
         R"({\rtf1\trowd\cellx1\cellx2\pard\intbl a\cell b\cell\row\trowd\pard\intbl c\cell d\cell\row\pard after\par})",
         "a\tb\nc\td\nafter\n"},
        {"empty cell keeps its tab", R"({\rtf1\pard\intbl a\cell\cell c\cell\row})", "a\t\tc\n"},
        {"paragraph inside a cell is a space", R"({\rtf1\pard\intbl one\par two\cell x\cell\row})",
         "one two\tx\n"},
        {"row left open ends at the next plain paragraph",
         R"({\rtf1\pard\intbl a\cell b\cell\pard next\par})", "a\tb\nnext\n"},
    };
    ExpectTexts(kCases, [](const char* rtf) { return Rtf(rtf); });
}

TEST(RtfReaderTest, ListItemsThatShowABulletOrNumberGetThePrefix) {
    // The text of the \listtext or \pntext group is never copied; it only decides the prefix. A
    // bullet or "1." gives one space, while a group with nothing but \tab shows no mark, so the
    // paragraph is treated as a heading and starts without the space.
    const TextCase kCases[] = {
        {"bullet", R"({\rtf1{\listtext\'95\tab}\ls1 first\par{\listtext\'95\tab}\ls1 second\par})",
         " first\n second\n"},
        {"number", R"({\rtf1{\listtext 1.\tab}one\par})", " one\n"},
        {"old-style numbering text", R"({\rtf1{\pntext\f1\'b7\tab}dot\par})", " dot\n"},
        {"outline heading shows nothing", R"({\rtf1{\listtext\tab}Heading\par plain\par})",
         "Heading\nplain\n"},
    };
    ExpectTexts(kCases, [](const char* rtf) { return Rtf(rtf); });
}

TEST(RtfReaderTest, NotRtfIsRefusedAndDamageNeverCrashes) {
    bool ok = true;
    // Input that does not begin as RTF is refused with empty text, unlike the damaged documents
    // below, which start with {\rtf1 and are accepted.
    EXPECT_EQ(Rtf("plain text", &ok), "");
    EXPECT_FALSE(ok);
    EXPECT_EQ(Rtf("", &ok), "");
    EXPECT_FALSE(ok);

    // Cut short: what was read stays.
    EXPECT_EQ(Rtf(R"({\rtf1 partial {\b text)", &ok), "partial text");
    // Two groups are still open when the input ends, and that alone must not count as a failure.
    EXPECT_TRUE(ok);
    const char* const kDamaged[] = {R"({\rtf1 \'z)",
                                    R"({\rtf1 \'4)",
                                    R"({\rtf1 \u)",
                                    R"({\rtf1 \bin999999999 x})",
                                    R"({\rtf1 \u-99999999999999 x})",
                                    "{\\rtf1 \\",
                                    R"({\rtf1}}}}} after)"};
    for (const char* damaged : kDamaged) {
        Rtf(damaged, &ok);
        // Just the outcome is fixed for these inputs; the text they give is left open.
        EXPECT_TRUE(ok) << damaged;
    }
}

TEST(RtfReaderTest, DeepNestingAndLongTextStayWithinTheirBounds) {
    OfficeTextOptions options;
    // The document nests 200,000 groups against a limit of 64.
    options.maxDepth = 64;
    std::string deep = "{\\rtf1 start";
    deep += std::string(200000, '{') + "deep" + std::string(200000, '}') + " end}";
    bool ok = false;
    const std::string text = Rtf(deep, &ok, options);
    EXPECT_TRUE(ok);
    EXPECT_NE(text.find("start"), std::string::npos);
    // "end" comes after all the closing braces. It is found only if groups beyond the limit are
    // still matched with their braces, so that the reader knows when it is back at the outer
    // level. Whether "deep" itself appears is not checked.
    EXPECT_NE(text.find("end"), std::string::npos);

    // Each Chinese character takes 3 bytes in UTF-8, so a plain cut at 10 bytes would leave the
    // first byte of a fourth one and make the result invalid UTF-8. The limit therefore has to be
    // applied per whole character.
    options.maxTextBytes = 10;
    std::string chinese = "{\\rtf1 ";
    for (int i = 0; i < 100; ++i) {
        chinese += "\\u20013?";
    }
    const std::string cut = Rtf(chinese + "}", &ok, options);
    EXPECT_EQ(cut, "中中中");  // 9 bytes: a fourth character would not fit
}

TEST(RtfReaderTest, FixtureGivesItsTextInOrder) {
    const std::string bytes = ReadFixture("sample.rtf");
    ASSERT_FALSE(bytes.empty());
    std::string text;
    ASSERT_TRUE(RtfToText(bytes, OfficeTextOptions(), text));
    const char* const kInOrder[] = {"Serlix heading serlixrtfword\n",
                                    "quarterly lighthouse report",
                                    "中文搜索测试文档",
                                    "alpha\tbeta\n",
                                    "gamma\tdelta\n",
                                    " Item listone\n",
                                    " Item listtwo\n"};
    // The search for each part starts where the previous one was found, so the loop checks the
    // order as well as the presence. A missing part leaves the position unchanged, and the later
    // parts are still looked for.
    size_t at = 0;
    for (const char* part : kInOrder) {
        const size_t found = text.find(part, at);
        EXPECT_NE(found, std::string::npos) << part << " in " << text;
        if (found != std::string::npos) {
            at = found;
        }
    }
    // The page header and footer are checked outside the ordered list, so their place in the text
    // is left open.
    EXPECT_NE(text.find("pageheader"), std::string::npos);
    EXPECT_NE(text.find("pagefooter"), std::string::npos);
    // A space before the heading would be the list prefix, given by mistake to a paragraph whose
    // \listtext shows no mark.
    EXPECT_EQ(text.find(" Serlix heading"), std::string::npos) << "a heading is no list item";
}

}  // namespace
