// The extractor program's steps one by one: which extensions are spreadsheets,
// the two text clean-ups, and how an answer is written into a segment (cut on a
// character boundary when it does not fit).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "DocText.h"
#include "SegmentAnswer.h"
#include "Utf8Cut.h"

namespace {

TEST(DocTextTest, SpreadsheetExtensionsAreTheXlsAndEtFamiliesCaseSensitive) {
    struct Case {
        const char* extension;
        bool spreadsheet;
    };
    // The dot belongs to the extension, so "xls" without it does not match. OpenDocument sheets
    // (.ods) do not count either, and therefore keep their trailing tabs.
    const Case kCases[] = {
        {".xls", true},   {".xlsx", true},  {".xlsm", true}, {".xlsb", true}, {".et", true},
        {".ett", true},   {".XLSX", false}, {".xl", false},  {".e", false},   {".ods", false},
        {".docx", false}, {"", false},      {"xls", false},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(isSpreadsheetExtension(c.extension), c.spreadsheet) << c.extension;
    }
}

TEST(DocTextTest, ExtensionIsTheLastComponentFromItsLastDot) {
    struct Case {
        const char* path;
        const char* extension;
    };
    // Dots in folder names do not count, so "/home/u/a.b/report" has no extension. The names "."
    // and ".." have none either, but a hidden file's whole name is one.
    const Case kCases[] = {
        {"/home/u/report.xlsx", ".xlsx"},
        {"/home/u/a.b/report", ""},
        {"/home/u/archive.tar.gz", ".gz"},
        {"/home/u/.", ""},
        {"/home/u/..", ""},
        {"noext", ""},
        {"/home/u/.hidden", ".hidden"},
        {"table.XLSX", ".XLSX"},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(DocumentExtension(c.path), c.extension) << c.path;
    }
}

TEST(DocTextTest, PostProcessingDropsTrailingTabsOfSpreadsheetsAndCollapsesLineFeeds) {
    struct Case {
        std::string text;
        bool spreadsheet;
        std::string expected;
    };
    // The order of the two steps matters: "a\t\n\t\n\t\nb" first loses its tabs and becomes
    // "a\n\n\nb", and only then is there a run of three line feeds to shorten to two. Collapsing
    // first would leave all three.
    const Case kCases[] = {
        {"a\tb\t\t\n", true, "a\tb\n"},
        {"a\tb\t\t\n", false, "a\tb\t\t\n"},
        {"a\n\n\nb", false, "a\n\nb"},
        {"a\n\nb", false, "a\n\nb"},
        {"a\n\n\n\n\n\nb", false, "a\n\nb"},
        {"a\t\n\t\n\t\nb", true, "a\n\nb"},
        {"a\t\n\t\n\t\nb", false, "a\t\n\t\n\t\nb"},
        {"a\r\n\r\n\r\n\r\nb", false, "a\r\n\r\n\r\n\r\nb"},  // CR LF pairs are left alone
        {"a\tb\t", true, "a\tb\t"},                           // no line feed after the tabs
        {"\t\t\n\n\n\n", true, "\n\n"},
        {"", true, ""},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(PostProcessText(c.text, c.spreadsheet), c.expected);
    }
}

TEST(DocTextTest, PostProcessingCopesWithVeryLongRuns) {
    // Five million characters in one run would exhaust the stack of a matcher that recurses once
    // per character.
    const std::string tabs(5'000'000, '\t');
    EXPECT_EQ(PostProcessText("a" + tabs + "\nb", true), "a\nb");
    EXPECT_EQ(PostProcessText("a" + std::string(5'000'000, '\n') + "b", false), "a\n\nb");
}

// Copies the count out rather than casting the pointer, which avoids alignment and aliasing
// trouble. The region must hold at least 4 bytes.
int32_t CountOf(const std::vector<char>& region) {
    int32_t count;
    std::memcpy(&count, region.data(), sizeof(count));
    return count;
}

TEST(DocTextTest, AnswerIsTheCountThenTheTextAndNothingElse) {
    // The filler makes stray writes visible: 4 bytes of count and 5 of text end at offset 8, so
    // offset 9 must still be 'x'.
    std::vector<char> region(64, 'x');
    EXPECT_EQ(WriteSegmentAnswer(region.data(), region.size(), "hello"), 5u);
    EXPECT_EQ(CountOf(region), 5);
    EXPECT_EQ(std::string(region.data() + 4, 5), "hello");
    EXPECT_EQ(region[9], 'x');  // no terminator, the rest untouched
}

TEST(DocTextTest, AnswerLongerThanTheRoomIsCutOnACharacterBoundary) {
    const std::string chinese = "中文搜索";  // 3 bytes each
    struct Case {
        size_t regionSize;
        size_t expected;
    };
    // The room is the region size less 4. Size 9 leaves 5 bytes, enough for one character of 3, so
    // 3 are written; size 10 leaves 6 and takes two. Size 4 holds the count alone.
    const Case kCases[] = {{4, 0}, {5, 0}, {6, 0}, {7, 3}, {9, 3}, {10, 6}, {16, 12}, {100, 12}};
    for (const Case& c : kCases) {
        std::vector<char> region(c.regionSize, 0);
        EXPECT_EQ(WriteSegmentAnswer(region.data(), region.size(), chinese), c.expected)
            << c.regionSize;
        EXPECT_EQ(size_t(CountOf(region)), c.expected);
    }
    std::vector<char> region(10, 0);
    EXPECT_EQ(WriteSegmentAnswer(region.data(), region.size(), "abcdefghij"),
              6u);  // exactly size - 4
}

TEST(DocTextTest, Utf8PrefixNeverEndsInsideASequence) {
    struct Case {
        std::string text;
        size_t limit;
        size_t expected;
    };
    // A limit beyond the text gives the text's own length. A cut moves back only to keep a real
    // sequence whole: "a\xC3\xA9" with limit 2 gives 1, whereas stray continuation bytes and bytes
    // that start no sequence are cut at the limit itself.
    const Case kCases[] = {
        {"abc", 5, 3},
        {"abc", 2, 2},
        {"a\xC3\xA9", 2, 1},  // é cut in half
        {"a\xC3\xA9", 3, 3},
        {"\xF0\x9F\x98\x80z", 3, 0},  // an emoji needs all four bytes
        {"\xF0\x9F\x98\x80z", 4, 4},
        {"\x80\x80\x80\x80\x80", 3, 3},  // stray continuation bytes cut anywhere
        {"a\xFF\xFE", 2, 2},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(Utf8PrefixLength(c.text.data(), c.text.size(), c.limit), c.expected) << c.limit;
    }
}

}  // namespace
