// Collects the text a reader of the office-text layer finds, in document order,
// and lays it out by the formatting style (OfficeTextOptions.h): a paragraph ends
// with a line feed; a table row is one line, its cells separated by one tab and
// ended by a line feed; inside a cell, paragraph and line breaks and the tabs of
// nested tables become single spaces so the row stays one line. Stops growing at
// options.maxTextBytes (cut on a character boundary). One reader, one thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "OfficeTextOptions.h"

class CTextBuilder {
public:
    explicit CTextBuilder(const OfficeTextOptions& options);

    // Text inside the current paragraph or cell.
    void Append(std::string_view text);
    // The list prefix, at the start of a list item's paragraph.
    void AppendListPrefix();
    // A tab inside running text (a space inside a cell).
    void Tab();
    // A line break inside a paragraph (a space inside a cell).
    void LineBreak();
    // The end of a paragraph: a line feed, or a space inside a cell.
    void EndParagraph();
    // Ends the current line only when it holds text, so nested blocks of markup
    // do not pile up blank lines.
    void EndLineIfOpen();
    // Keeps the next text apart from the word before it (a footnote or comment
    // inside a paragraph): one space, unless a space or break is already there.
    void WordBreak();

    void BeginRow();
    void BeginCell();
    void EndCell();
    void EndRow();
    // Empty cells until the open row holds count cells (at most a sheet's 16384
    // columns), so the next cell lands in its column.
    void PadCellsTo(long count);

    bool IsFull() const { return m_bFull; }
    bool IsEmpty() const { return m_text.empty(); }
    const std::string& Text() const { return m_text; }
    std::string Take() { return std::move(m_text); }

private:
    bool InCell() const { return m_nCellDepth > 0; }
    // Inside a cell, breaks collapse into one space put before the next text.
    void BreakInCell();
    // A tab or line feed: a word break still pending is spent by it.
    void PutBreak(std::string_view text);
    void Put(std::string_view text);

    const OfficeTextOptions& m_options;
    std::string m_text;
    std::vector<int> m_rowCells;  // cells begun so far in each open row
    int m_nCellDepth = 0;
    bool m_bPendingSpace = false;
    bool m_bFull = false;
};
