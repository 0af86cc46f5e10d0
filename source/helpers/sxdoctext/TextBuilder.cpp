// Text layout of the office-text layer (see TextBuilder.h).
#include "TextBuilder.h"

#include <algorithm>

#include "Utf8Cut.h"

namespace {

bool IsBreakByte(char byte) {
    return byte == ' ' || byte == '\t' || byte == '\n';
}

}  // namespace

// Only a reference to options is kept, so the caller's object must outlive the builder.
CTextBuilder::CTextBuilder(const OfficeTextOptions& options) : m_options(options) {}

void CTextBuilder::Append(std::string_view text) {
    // An empty piece leaves a pending space waiting for text that really follows.
    if (text.empty()) {
        return;
    }
    if (m_bPendingSpace) {
        m_bPendingSpace = false;
        if (!IsBreakByte(text.front())) {
            Put(" ");
        }
    }
    Put(text);
}

void CTextBuilder::AppendListPrefix() {
    Append(m_options.listPrefix);
}

void CTextBuilder::Tab() {
    if (InCell()) {
        BreakInCell();
        return;
    }
    PutBreak("\t");
}

void CTextBuilder::LineBreak() {
    if (InCell()) {
        BreakInCell();
        return;
    }
    PutBreak("\n");
}

void CTextBuilder::EndParagraph() {
    LineBreak();
}

void CTextBuilder::EndLineIfOpen() {
    if (!m_text.empty() && m_text.back() != '\n') {
        LineBreak();
    }
}

void CTextBuilder::WordBreak() {
    if (!m_text.empty() && !IsBreakByte(m_text.back())) {
        m_bPendingSpace = true;
    }
}

void CTextBuilder::BeginRow() {
    m_rowCells.push_back(0);
}

void CTextBuilder::BeginCell() {
    // The count rises even for the first cell, which gets no separator; from the second on, one
    // goes in before the cell.
    if (!m_rowCells.empty() && m_rowCells.back()++ > 0) {
        // Cells of a table nested in a cell are kept apart by a space only.
        if (InCell()) {
            BreakInCell();
        } else {
            PutBreak("\t");
        }
    }
    ++m_nCellDepth;
}

void CTextBuilder::EndCell() {
    if (m_nCellDepth > 0) {
        --m_nCellDepth;
    }
    if (!InCell()) {
        m_bPendingSpace = false;  // a break at a cell's end adds nothing
    }
}

void CTextBuilder::EndRow() {
    if (!m_rowCells.empty()) {
        m_rowCells.pop_back();
    }
    // Inside an outer cell this yields at most a pending space, so an outermost row's cells must
    // be ended first, or its line feed is lost.
    LineBreak();
}

void CTextBuilder::PadCellsTo(long count) {
    constexpr long kMaxColumns = 16384;
    // BeginCell raises the count, so the loop ends. With one cell begun in an outermost row, a
    // count of 3 adds two empty cells and two tabs, and the next cell is the fourth.
    while (!m_rowCells.empty() && m_rowCells.back() < count && m_rowCells.back() < kMaxColumns) {
        BeginCell();
        EndCell();
    }
}

void CTextBuilder::BreakInCell() {
    if (!m_text.empty() && m_text.back() != '\t' && m_text.back() != ' ') {
        m_bPendingSpace = true;
    }
}

void CTextBuilder::PutBreak(std::string_view text) {
    m_bPendingSpace = false;
    Put(text);
}

void CTextBuilder::Put(std::string_view text) {
    if (m_bFull) {
        return;
    }
    const size_t room = m_options.maxTextBytes - std::min(m_text.size(), m_options.maxTextBytes);
    if (text.size() > room) {
        m_text.append(text.data(), Utf8PrefixLength(text.data(), text.size(), room));
        // Being full is final: without the flag, a later, shorter text could fill the bytes left
        // by the cut and follow a gap.
        m_bFull = true;
        return;
    }
    m_text.append(text);
}
