// Every committed office fixture (tests/fixtures/office, made by
// scripts/make-office-fixtures.sh) read by the office-text layer: its own marker
// word, the shared phrase and the Chinese sentence, tables as tab-separated
// rows, list items with the " " prefix, headers and footers, sheets and slides
// in order.
#include <gtest/gtest.h>

#include <string>

#include "OfficeText.h"

namespace {

// The kind decides which tests a fixture takes part in. TextNoPage is for text documents checked
// for their table but not for list items, page headers or footers, and Drawing is for those
// without the shared English phrase.
enum Kind { Text, TextNoPage, Sheet, Slides, Drawing };

struct Fixture {
    const char* extension;
    Kind kind;
};

// A new row needs a file named sample.<extension> whose text contains "serlix" + extension +
// "word". The tests loop over this table and choose by kind, so a wrong kind silently moves a
// fixture to other checks.
const Fixture kFixtures[] = {
    {"docx", Text},  {"docm", Text},  {"dotx", Text},  {"doc", Text},        {"dot", Text},
    {"odt", Text},   {"fodt", Text},  {"rtf", Text},   {"epub", TextNoPage}, {"xlsx", Sheet},
    {"xlsm", Sheet}, {"xls", Sheet},  {"ods", Sheet},  {"fods", Sheet},      {"pptx", Slides},
    {"ppt", Slides}, {"pps", Slides}, {"odp", Slides}, {"odg", Drawing},
};

// Goes through the file entry point rather than a single reader, so the path from file name to the
// right reader is tested as well. ok is always written, and the text is returned even when reading
// failed.
std::string ReadFixture(const std::string& extension, bool& ok) {
    std::string text;
    OfficeTextOptions options;
    ok =
        OfficeTextFromFile(std::string(SX_OFFICE_FIXTURES) + "/sample." + extension, options, text);
    return text;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Compares the first occurrence of each string, so an early repeat of the second one makes the
// check fail. A missing string also gives false.
bool InOrder(const std::string& text, const std::string& first, const std::string& second) {
    const size_t a = text.find(first);
    const size_t b = text.find(second);
    return a != std::string::npos && b != std::string::npos && a < b;
}

TEST(OfficeFixturesTest, EveryFixtureYieldsItsMarkerPhraseAndChinese) {
    for (const Fixture& fixture : kFixtures) {
        bool ok = false;
        const std::string text = ReadFixture(fixture.extension, ok);
        EXPECT_TRUE(ok) << fixture.extension;
        // The extension sits between two fixed words, so "serlixdocword" does not match inside
        // "serlixdocxword", and text from a sibling fixture cannot pass for the right one.
        EXPECT_TRUE(Contains(text, std::string("serlix") + fixture.extension + "word"))
            << fixture.extension << ": " << text;
        EXPECT_TRUE(Contains(text, "中文搜索测试文档")) << fixture.extension;
        if (fixture.kind != Drawing) {
            EXPECT_TRUE(Contains(text, "quarterly lighthouse report")) << fixture.extension;
        }
    }
}

TEST(OfficeFixturesTest, TextDocumentsGiveTableRowsListItemsHeadersAndFooters) {
    for (const Fixture& fixture : kFixtures) {
        if (fixture.kind != Text && fixture.kind != TextNoPage) {
            continue;
        }
        bool ok = false;
        const std::string text = ReadFixture(fixture.extension, ok);
        // The leading "\n" demands that the table starts on a line of its own, and the "\n" right
        // after "beta" and "delta" that no tab follows the last cell of a row.
        EXPECT_TRUE(Contains(text, "\nalpha\tbeta\ngamma\tdelta\n"))
            << fixture.extension << ": " << text;
        EXPECT_TRUE(InOrder(text, "Serlix heading", "alpha")) << fixture.extension;
        if (fixture.kind == Text) {
            // The space after each "\n" is the list prefix. The two items must be adjacent lines,
            // with no blank line between them.
            EXPECT_TRUE(Contains(text, "\n Item listone\n Item listtwo\n"))
                << fixture.extension << ": " << text;
            // Only presence is checked for the page header and footer, so their place in the text
            // may differ between formats.
            EXPECT_TRUE(Contains(text, "pageheader")) << fixture.extension;
            EXPECT_TRUE(Contains(text, "pagefooter")) << fixture.extension;
        }
    }
}

TEST(OfficeFixturesTest, SpreadsheetsGiveRowsOfCellsSheetBySheet) {
    for (const Fixture& fixture : kFixtures) {
        if (fixture.kind != Sheet) {
            continue;
        }
        bool ok = false;
        const std::string text = ReadFixture(fixture.extension, ok);
        // The whole block must be contiguous: one line per row, one tab between cells, no blank
        // row. The match begins inside the first cell, at "heading". The numeric cell has to read
        // 4242, without decimals.
        EXPECT_TRUE(
            Contains(text, "heading serlix" + std::string(fixture.extension) +
                               "word\tquarterly lighthouse report\nalpha\tbeta\ngamma\tdelta\n"
                               "中文搜索测试文档\t4242\n"))
            << fixture.extension << ": " << text;
        // 4242 is in the last row of the first sheet, so finding "sheettwo" after it shows that
        // the sheets keep their order.
        EXPECT_TRUE(InOrder(text, "4242", "sheettwo")) << fixture.extension;
    }
}

TEST(OfficeFixturesTest, PresentationsGiveSlidesInOrder) {
    for (const Fixture& fixture : kFixtures) {
        if (fixture.kind != Slides && fixture.kind != Drawing) {
            continue;
        }
        bool ok = false;
        const std::string text = ReadFixture(fixture.extension, ok);
        // A drawing has no slide titles to look for, so its marker word and the closing words of
        // its second page stand in for the order of the pages.
        if (fixture.kind == Drawing) {
            EXPECT_TRUE(InOrder(text, "serlixodgword", "drawingtwo closes the drawing")) << text;
            continue;
        }
        // The three checks form a chain: each pair shares a string with the next, and InOrder
        // compares first occurrences, so together they prove the order of all four strings.
        EXPECT_TRUE(InOrder(text, "First slide", "lighthouse")) << fixture.extension;
        EXPECT_TRUE(InOrder(text, "lighthouse", "Second slide")) << fixture.extension;
        EXPECT_TRUE(InOrder(text, "Second slide", "slidetwo closes the deck")) << fixture.extension;
    }
}

TEST(OfficeFixturesTest, OpenXmlAndOpenDocumentSlideBulletsTakeTheListPrefix) {
    for (const char* extension : {"pptx", "odp"}) {
        bool ok = false;
        const std::string text = ReadFixture(extension, ok);
        // The space before "This" is the list prefix on the first body paragraph, directly after
        // the title line. Dropping the prefix or adding a blank line after the title would both
        // fail here.
        EXPECT_TRUE(Contains(text, "First slide\n This quarterly")) << extension << ": " << text;
        EXPECT_TRUE(Contains(text, "\n slidetwo closes the deck")) << extension;
    }
}

}  // namespace
