// Hit records; see the header.
#include "preview/HitRecord.h"

#include "preview/TextLines.h"
#include "search/SnippetCutter.h"

namespace {

// Characters of snippet context on each side of a hit.
constexpr int kSnippetContext = 40;
// A line longer than this is its hit's whole context; shorter ones bring up to
// kContextLines lines before and after.
constexpr int kLongLine = 120;
constexpr int kContextLines = 5;
// Characters of context kept on each side of a hit.
constexpr int kContextCut = 240;

const QString kEllipsis = QStringLiteral("...");

// Escaped plain text with its line breaks shown as "<br/>".
QString EscapeLines(const QString& plain) {
    QString html = plain.toHtmlEscaped();
    for (const QChar c : {QChar('\n'), QChar('\r'), QChar(QChar::ParagraphSeparator)}) {
        html.replace(c, QStringLiteral("<br/>"));
    }
    return html;
}

// The classes of the two kinds of hit in the markup.
const QString kPatternClass = QStringLiteral("hit");
const QString kFindClass = QStringLiteral("find");

QString Mark(const QString& hit, HitMark mark) {
    return QStringLiteral("<b class=\"%1\">%2</b>")
        .arg(mark == HitMark::Find ? kFindClass : kPatternClass, EscapeLines(hit));
}

}  // namespace

QString CHitRecord::Snippet(const QString& text, int start, int end, HitMark mark) {
    const QString html = SnippetBefore(text, start, kSnippetContext).toHtmlEscaped() +
                         Mark(text.mid(start, end - start), mark) +
                         SnippetAfter(text, end, kSnippetContext).toHtmlEscaped();
    return html.simplified();
}

QString CHitRecord::Context(const QString& text, const CTextLines& lines, int start, int end,
                            HitMark mark) {
    const int line = lines.LineOf(start);
    const int lineStart = lines.StartOfLine(line);
    const int lineEnd = lines.LineEnd(text, start);
    int from = lineStart;
    int to = qMax(end, lineEnd);
    if (lineEnd - lineStart <= kLongLine) {
        from = lines.StartOfLine(qMax(0, line - kContextLines));
        const int last = qMin(lines.LineCount() - 1, line + kContextLines);
        to = qMax(end, lines.LineEnd(text, lines.StartOfLine(last)));
    }
    // Only what is kept is copied: a line can be megabytes long.
    const bool cutFront = start - from > kContextCut;
    const bool cutBack = to - end > kContextCut;
    from = cutFront ? start - kContextCut : from;
    to = cutBack ? end + kContextCut : to;
    const QString before = text.mid(from, start - from);
    const QString after = text.mid(end, to - end);
    const QString html = (cutFront ? kEllipsis : QString()) + EscapeLines(before) +
                         Mark(text.mid(start, end - start), mark) + EscapeLines(after) +
                         (cutBack ? kEllipsis : QString());
    return html.trimmed();
}

CFileElementInfo::Hit CHitRecord::Make(const QString& text, const CTextLines& lines,
                                       const HitRange& range, HitMark mark) {
    CFileElementInfo::Hit hit;
    hit.weight = range.weight;
    hit.line = lines.BlockOf(range.start);
    hit.start = range.start;
    hit.end = range.start + range.length;
    hit.snippet = Snippet(text, hit.start, hit.end, mark);
    hit.context = Context(text, lines, hit.start, hit.end, mark);
    // Joined strings keep the room they grew into; 10,000 records are kept.
    hit.snippet.squeeze();
    hit.context.squeeze();
    return hit;
}

QString CHitRecord::StyleSheet(const QColor& pattern, const QColor& find) {
    return QStringLiteral(".%1 { color: %2; } .%3 { color: %4; }")
        .arg(kPatternClass, pattern.name(), kFindClass, find.name());
}
