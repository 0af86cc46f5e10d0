// Line starts and display breaks of a viewer's text; see the header.
#include "preview/TextLines.h"

#include <algorithm>

namespace {

int CountUpTo(const QVector<int>& sorted, int pos) {
    return int(std::upper_bound(sorted.cbegin(), sorted.cend(), pos) - sorted.cbegin());
}

}  // namespace

void CTextLines::Build(const QString& text) {
    lineStarts = {0};
    breaks.clear();
    int lineStart = 0;
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        if (IsBlockBreak(text.at(i))) {
            lineStarts << i + 1;
            lineStart = i + 1;
            continue;
        }
        int at = i;
        if (at - lineStart >= kDisplayLineLimit && text.at(at).isLowSurrogate()) {
            continue;  // break before the next character instead
        }
        if (at - lineStart >= kDisplayLineLimit) {
            breaks << at;
            lineStart = at;
        }
    }
}

int CTextLines::LineOf(int pos) const {
    return CountUpTo(lineStarts, pos) - 1;
}

int CTextLines::BlockOf(int pos) const {
    return LineOf(pos) + CountUpTo(breaks, pos);
}

int CTextLines::ToDocument(int pos) const {
    return pos + CountUpTo(breaks, pos);
}

int CTextLines::EndToDocument(int end) const {
    return end + CountUpTo(breaks, end - 1);
}

int CTextLines::ToText(int pos) const {
    // Each break before pos shifted it by one; walk the breaks until they pass it.
    int shift = 0;
    for (const int b : breaks) {
        if (b + shift >= pos) {
            break;
        }
        ++shift;
    }
    return pos - shift;
}

int CTextLines::LineStart(int pos) const {
    return lineStarts.at(qMax(0, LineOf(pos)));
}

int CTextLines::LineEnd(const QString& text, int pos) const {
    const int line = LineOf(pos);
    return line + 1 < lineStarts.size() ? lineStarts.at(line + 1) - 1 : text.size();
}
