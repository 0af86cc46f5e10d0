// Where the lines of a viewer's text start and where the display breaks lines
// that are too long to lay out, so positions and block numbers computed on the
// string match the document. The text's "\n", "\r" and U+2029 each end a block
// (U+2028 does not); a line longer than kDisplayLineLimit gets a "\n" inserted
// before every kDisplayLineLimit-th character (never inside a surrogate pair).
// Built once on a worker after loading, then read-only: any thread may read it.
#pragma once

#include <QString>
#include <QVector>

// Longer lines take seconds to lay out (4 Mi characters: 4.2 s), so they are broken.
inline constexpr int kDisplayLineLimit = 65536;

class CTextLines {
public:
    void Build(const QString& text);

    // Block number of the character at text position pos.
    int BlockOf(int pos) const;
    // Document position of text position pos (a range's start or any character).
    int ToDocument(int pos) const;
    // Document position right after a range that ends (exclusive) at text position end.
    int EndToDocument(int end) const;
    // Text position of document position pos (a display break maps to the character after it).
    int ToText(int pos) const;
    int BlockCount() const { return lineStarts.size() + breaks.size(); }
    // First character of the line holding pos, and the end of that line (before its break).
    int LineStart(int pos) const;
    int LineEnd(const QString& text, int pos) const;
    int LineOf(int pos) const;
    int LineCount() const { return lineStarts.size(); }
    int StartOfLine(int line) const { return lineStarts.at(line); }

    // Text positions before which the display inserts a "\n", ascending.
    QVector<int> breaks;

private:
    QVector<int> lineStarts;
};

// True for the characters that end a block of the document.
inline bool IsBlockBreak(QChar c) {
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::ParagraphSeparator;
}
