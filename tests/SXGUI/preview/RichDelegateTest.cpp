// The rich-text cell painter's cutting: the longest start of a cell's text that
// fits beside "...", its formats kept, a character pair never split, a text that
// fits left alone.
#include <gtest/gtest.h>

#include <QApplication>
#include <QStyleOptionViewItem>
#include <QTextCursor>
#include <QTextDocument>

#include "preview/RichDelegate.h"

namespace {

// Pairs a laid-out document with the style option that carries the cell's rectangle and font, the
// two things Elide works on. Elide changes the document in place, so the tests build a cell, call
// it and read the outcome from the document's plain text.
struct Cell {
    QStyleOptionViewItem option;
    QTextDocument document;

    // Laid out as the painter lays a cell out.
    Cell(const QString& html, int width) {
        option.font = QApplication::font();
        option.rect = QRect(0, 0, width, 20);
        QTextOption line = document.defaultTextOption();
        line.setWrapMode(QTextOption::ManualWrap);
        document.setDefaultTextOption(line);
        document.setHtml(html);
        document.setDefaultFont(option.font);
        document.setDocumentMargin(0);
        document.setTextWidth(width);
        document.adjustSize();
    }
};

// Uses the font, margin and wrap mode of Cell but sets no text width, so the result is the text's
// natural width and can be compared with a cell's.
qreal PlainWidth(const QString& text) {
    QTextDocument document;
    document.setDefaultFont(QApplication::font());
    document.setDocumentMargin(0);
    QTextOption line = document.defaultTextOption();
    line.setWrapMode(QTextOption::ManualWrap);
    document.setDefaultTextOption(line);
    document.setPlainText(text);
    document.adjustSize();
    return document.size().width();
}

TEST(RichDelegate, ACellIsCutToTheLongestStartThatFitsBesideTheEllipsis) {
    const QString text = QString("alpha beta gamma delta ").repeated(8);
    const struct { int width; } kCases[] = {{60}, {150}, {333}};
    for (const auto& c : kCases) {
        Cell cell(text.toHtmlEscaped(), c.width);
        CRichDelegate::Elide(cell.document, cell.option);
        const QString cut = cell.document.toPlainText();
        ASSERT_TRUE(cut.endsWith("...")) << c.width;
        const QString kept = cut.chopped(3);
        EXPECT_TRUE(text.startsWith(kept)) << c.width;
        EXPECT_LE(PlainWidth(cut), c.width) << c.width;
        // One more character before the dots must overflow; together with the check above this
        // pins the cut to the longest start.
        EXPECT_GT(PlainWidth(text.left(kept.size() + 1) + "..."), c.width) << c.width;
    }
}

TEST(RichDelegate, TheCutKeepsFormatsPairsAndLeavesWhatFits) {
    Cell fits("<b>short</b>", 400);
    CRichDelegate::Elide(fits.document, fits.option);
    EXPECT_EQ(fits.document.toPlainText(), "short");

    Cell marked("<b>hit</b> then a tail far too long for so narrow a column", 80);
    CRichDelegate::Elide(marked.document, marked.option);
    EXPECT_TRUE(marked.document.toPlainText().startsWith("hit"));
    QTextCursor cursor(&marked.document);
    // A cursor reports the format of the character before it, so position 1 reads the "h" of
    // "hit".
    cursor.setPosition(1);
    EXPECT_EQ(cursor.charFormat().fontWeight(), QFont::Bold);

    const QString pairs = QString::fromUtf8("😀").repeated(40);
    // Each emoji is two UTF-16 units, so an odd length would mean a split pair. Forty neighbouring
    // widths let the cut fall at many different points.
    for (int width = 20; width < 60; ++width) {
        Cell cell(pairs, width);
        CRichDelegate::Elide(cell.document, cell.option);
        const QString cut = cell.document.toPlainText().chopped(3);
        EXPECT_EQ(cut.size() % 2, 0) << width;
    }

    Cell narrow("a text wider than its cell", 2);
    // At two pixels not even the dots fit; they are still what remains, rather than an empty cell.
    CRichDelegate::Elide(narrow.document, narrow.option);
    EXPECT_EQ(narrow.document.toPlainText(), "...");
}

}  // namespace
