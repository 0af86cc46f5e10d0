// The HTML reader on small made-up pages and the committed sample.html: layout of
// blocks, tables and lists, entities and white space, charsets, hidden content,
// and broken markup.
#include <gtest/gtest.h>

#include <string>

#include "HtmlReader.h"
#include "ReaderTestSupport.h"

namespace {

using readertest::ExpectTexts;
using readertest::ReadFixture;
using readertest::TextCase;

// Returns the text of a page that the reader must accept; a refusal is recorded as a failure and
// the test goes on. Empty input is refused, so it cannot be tested through this helper. An empty
// charset stands for none given by the container.
std::string Html(const std::string& bytes, const std::string& charset = std::string(),
                 const OfficeTextOptions& options = OfficeTextOptions()) {
    std::string text;
    EXPECT_TRUE(HtmlToTextWithCharset(bytes, charset, options, text));
    return text;
}

TEST(HtmlReaderTest, BlocksTablesAndListsAreLaidOutByTheStyle) {
    // Closed paragraphs, rows and list items end with a line feed, but <br> only separates, so
    // "a<br>b<br/>c" has none at the end. Inside a cell, blocks and nested tables are joined by
    // spaces, since a tab or line feed there would break the outer row.
    const TextCase kCases[] = {
        {"paragraphs and headings", "<h1>Title</h1><p>one</p><p>two</p>", "Title\none\ntwo\n"},
        {"line break", "a<br>b<br/>c", "a\nb\nc"},
        {"inline markup joins", "<p>foo<b>bar</b> <i>baz</i></p>", "foobar baz\n"},
        {"link is its text", "<p>see <a href=\"http://x.org/\">the site</a>.</p>",
         "see the site.\n"},
        {"table rows", "<table><tr><td>a</td><td>b</td></tr><tr><th>c</th><td>d</td></tr></table>",
         "a\tb\nc\td\n"},
        {"unclosed cells and rows", "<table><tr><td>a<td>b<tr><td>c<td>d</table>after",
         "a\tb\nc\td\nafter"},
        {"empty cell keeps its tab", "<table><tr><td>a</td><td></td><td>c</td></tr></table>",
         "a\t\tc\n"},
        {"block inside a cell stays on the row",
         "<table><tr><td><p>x</p><p>y</p></td><td>z</td></tr></table>", "x y\tz\n"},
        {"nested table stays on the outer row",
         "<table><tr><td>o<table><tr><td>i1</td><td>i2</td></tr></table></td><td>p</td></tr></"
         "table>",
         "o i1 i2\tp\n"},
        {"list items", "<ul><li>one</li><li>two</ul><ol><li>three</ol>", " one\n two\n three\n"},
        {"pre keeps its lines", "<pre>a  b\n  c</pre>d", "a  b\n  c\nd"},
    };
    ExpectTexts(kCases, [](const char* html) { return Html(html); });
}

TEST(HtmlReaderTest, EntitiesAndWhiteSpace) {
    // Numeric references 128 to 159 are control characters in Unicode but are read as
    // windows-1252, as browsers do: 150 is 0x96, the en dash. A number above the last code point,
    // 0x10FFFF, becomes U+FFFD.
    const TextCase kCases[] = {
        {"named", "&lt;a&gt; &amp; &quot;q&quot; &eacute;&euro;&hellip;", "<a> & \"q\" é€…"},
        {"numeric", "&#20013;&#x6587;&#X41;", "中文A"},
        {"windows-1252 range of numeric references", "&#150;&#147;x&#148;", "–“x”"},
        {"no-break space separates words", "a&nbsp;b", "a b"},
        {"unknown and bare ampersands stay", "&bogus; AT&T & co", "&bogus; AT&T & co"},
        {"out of range reference", "&#99999999999;x", "\xEF\xBF\xBDx"},
        {"white space collapses", "  a \n\t b   c  ", "a b c"},
        {"lone less-than sign", "a < b <3", "a < b <3"},
    };
    ExpectTexts(kCases, [](const char* html) { return Html(html); });
}

TEST(HtmlReaderTest, ScriptStyleCommentsAndHeadAreNotText) {
    // The page holds traps for a simple tag scanner: a "<" and a quoted paragraph inside the
    // script, a tag inside a comment, an upper-case SCRIPT, and a ">" inside an attribute value.
    // The title is the one part of the head that counts as text.
    const std::string page =
        "<html><head><title>The title</title><meta name=x content=y><style>p{}</style>"
        "<script>if (a < b) document.write('<p>no</p>');</script></head>"
        "<body><!-- hidden <p>no</p> --><p>shown</p><SCRIPT type=x>no</SCRIPT>"
        "<p title='a>b'>quoted</p><!DOCTYPE x><?php no ?></body></html>";
    EXPECT_EQ(Html(page), "The title\nshown\nquoted\n");
    // Unclosed comment or script: the rest is not text, and nothing breaks.
    EXPECT_EQ(Html("a<!-- never closed <p>b</p>"), "a");
    EXPECT_EQ(Html("a<script>never closed"), "a");
    // The open quote swallows everything up to the end of the input, b included. The tag still
    // counts as a paragraph, which is why a line feed follows a.
    EXPECT_EQ(Html("a<p title=\"never closed>b"), "a\n");
}

TEST(HtmlReaderTest, CharsetComesFromBomContainerMetaOrGuess) {
    const std::string gbk = "\xD6\xD0\xCE\xC4";  // 中文 in GBK
    EXPECT_EQ(Html("<meta charset=\"gbk\"><p>" + gbk + "</p>"), "中文\n");
    EXPECT_EQ(
        Html("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">" + gbk),
        "中文");
    EXPECT_EQ(Html("<p>" + gbk + "</p>", "GBK"), "中文\n") << "the container's charset";
    // 0xE9 followed by "<" is no valid UTF-8 sequence, so the reader has to fall back on a
    // single-byte charset.
    EXPECT_EQ(Html("<p>caf\xE9</p>"), "café\n") << "not UTF-8: a guess";
    EXPECT_EQ(Html("\xEF\xBB\xBF<p>\xE4\xB8\xAD</p>"), "中\n") << "UTF-8 mark";
    // The length is given because the bytes contain zeros, at which a plain C string would end.
    // The last two of the ten, 0x2D and 0x4E, are U+4E2D in little-endian order.
    EXPECT_EQ(Html(std::string("\xFF\xFE<\0p\0>\0-N\0", 10)), "中") << "UTF-16LE mark";
    // An unknown charset name is passed over, and the bytes, being valid UTF-8, are read as such.
    EXPECT_EQ(Html("<meta charset=\"no-such-charset\"><p>\xE4\xB8\xAD</p>"), "中\n");
}

TEST(HtmlReaderTest, EmptyInputIsRefusedAndLimitsHold) {
    std::string text;
    EXPECT_FALSE(HtmlToText("", OfficeTextOptions(), text));

    OfficeTextOptions options;
    // 10000 nested tables go far beyond this depth. Reaching the limit must neither fail the call
    // nor lose all of the text.
    options.maxDepth = 8;
    std::string deep;
    for (int i = 0; i < 10000; ++i) {
        deep += "<table><tr><td>x";
    }
    EXPECT_FALSE(Html(deep, "", options).empty());

    // Seven bytes hold two characters of 3 bytes; the third would end at byte 9, so the text stops
    // at 6 instead of cutting it apart.
    options.maxTextBytes = 7;
    EXPECT_EQ(Html("<p>中文搜索</p>", "", options), "中文");
}

TEST(HtmlReaderTest, FixtureGivesItsTextAndHidesScriptsStylesAndComments) {
    const std::string bytes = ReadFixture("sample.html");
    ASSERT_FALSE(bytes.empty());
    std::string text;
    ASSERT_TRUE(HtmlToText(bytes, OfficeTextOptions(), text));
    // These pieces check the layout as well as the words: tabs between cells, a line feed after
    // each row, and the space that leads a list item.
    for (const char* part : {"Serlix heading serlixhtmlword\n", "quarterly lighthouse report",
                             "for the serlixhtmlword extractor", "中文搜索测试文档",
                             "alpha\tbeta\ngamma\tdelta\n", " Item listone\n Item listtwo\n"}) {
        EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
    }
    // The last entry makes sure that link targets do not get into the text; the others come from
    // styles, scripts and comments.
    for (const char* hidden :
         {"hiddenstyleword", "hiddenscriptword", "hiddencommentword", "https:"}) {
        EXPECT_EQ(text.find(hidden), std::string::npos) << hidden;
    }
}

}  // namespace
