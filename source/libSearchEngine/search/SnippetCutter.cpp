// Snippet and fragment cutting (see SnippetCutter.h). Stateless apart from the
// process-wide terminator set; any thread.
#include "search/SnippetCutter.h"

#include <QTextStream>
#include <algorithm>
#include <vector>

#include "search/TextBreaks.h"

namespace {

const QString kEllipsisBefore = QStringLiteral("... ");
const QString kEllipsisAfter = QStringLiteral(" ...");

// Fragments cut words only when the sentence cut is well beyond the length, so a
// fragment keeps more of its sentence than a snippet does.
constexpr double kFragmentWordCutFactor = 1.8;

// Last characters that complete a sentence (U+3011 is listed twice, harmlessly).
const QString& SentenceTerminators() {
    static const QString terminators = QString::fromUtf8(u8".。！!】)）>?？》]}】;；");
    return terminators;
}

// A full stop after a digit or a capital letter is a decimal point or an initial.
bool IsNumberOrInitialBeforeStop(QChar before) {
    if (before.unicode() < 0x80) {
        return (before >= QLatin1Char('0') && before <= QLatin1Char('9')) ||
               (before >= QLatin1Char('A') && before <= QLatin1Char('Z'));
    }
    return before.isNumber() || before.category() == QChar::Letter_Uppercase;
}

bool CompletesSentence(const QString& piece) {
    const QChar last = piece.back();
    if (!SentenceTerminators().contains(last)) {
        return false;
    }
    return last != QLatin1Char('.') || piece.size() == 1 ||
           !IsNumberOrInitialBeforeStop(piece.at(piece.size() - 2));
}

struct Sentence {
    QString text;
    bool spaceBefore = false;  // the text had white space between it and the previous one
};

// The sentences of text in text order; pieces of one sentence are joined like
// sentences (one space where the text had white space).
std::vector<Sentence> SplitSentences(const QString& text) {
    std::vector<Sentence> sentences;
    Sentence current;
    bool pendingSpace = false;
    ForEachBreakPiece(text, BreakKind::Sentence, [&](int start, int end) {
        const QStringRef raw = text.midRef(start, end - start);
        pendingSpace = pendingSpace || raw.front().isSpace();
        const QString piece = raw.toString().simplified();
        if (!piece.isEmpty()) {
            const bool hadBefore = !sentences.empty() || !current.text.isEmpty();
            if (current.text.isEmpty()) {
                current.spaceBefore = hadBefore && pendingSpace;
            } else if (pendingSpace) {
                current.text += QLatin1Char(' ');
            }
            current.text += piece;
            if (CompletesSentence(piece)) {
                sentences.push_back(std::move(current));
                current = Sentence();
            }
            pendingSpace = false;
        }
        pendingSpace = pendingSpace || raw.back().isSpace();
        return true;
    });
    if (!current.text.isEmpty()) {
        sentences.push_back(std::move(current));
    }
    return sentences;
}

// The caller's line reader: "\n", "\r" and "\r\n" end a line.
QStringList ReadLines(const QString& text) {
    QStringList lines;
    QString copy = text;
    QTextStream stream(&copy, QIODevice::ReadOnly);
    QString line;
    while (stream.readLineInto(&line)) {
        lines.append(line);
    }
    return lines;
}

bool IsBlank(const QString& line) {
    return std::all_of(line.cbegin(), line.cend(), [](QChar c) { return c.isSpace(); });
}

bool IsSnippetSpace(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QChar(0x0006);
}

bool IsLineBreak(QChar c) {
    return c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

// Window start for up to span units before pos, never inside a surrogate pair.
int WindowStart(const QString& text, int pos, qint64 span) {
    int start = static_cast<int>(std::max<qint64>(0, pos - span));
    if (start > 0 && start < pos && text.at(start).isLowSurrogate() &&
        text.at(start - 1).isHighSurrogate()) {
        ++start;
    }
    return start;
}

// Window end for up to span units from pos, never inside a surrogate pair.
int WindowEnd(const QString& text, int pos, qint64 span) {
    int end = static_cast<int>(std::min<qint64>(text.size(), pos + span));
    if (end > pos && end < text.size() && text.at(end).isLowSurrogate() &&
        text.at(end - 1).isHighSurrogate()) {
        --end;
    }
    return end;
}

// Sentence cut, then a word cut when the result is longer than wordCutAbove.
QString CutContext(const QString& line, bool fromEnd, int length, double wordCutAbove,
                   bool fallBackToLine) {
    QString r = CutSentences(line.simplified(), fromEnd, length);
    if (r.isEmpty() && fallBackToLine) {
        r = line;
    }
    if (r.size() <= wordCutAbove) {
        return r;
    }
    const QString words = CutWords(r, fromEnd, length);
    if (words.size() >= r.size()) {
        return words;
    }
    return fromEnd ? kEllipsisBefore + words : words + kEllipsisAfter;
}

// The fragment context in raw, the window before (or after) the hit, with one
// space on the hit's side where the window meets the hit on white space.
QString FragmentContext(const QString& raw, bool before, int length) {
    if (raw.isEmpty()) {
        return QString();
    }
    QString r = CutContext(raw, before, length, kFragmentWordCutFactor * length, true);
    if (before && raw.back().isSpace()) {
        r += QLatin1Char(' ');
    } else if (!before && raw.front().isSpace()) {
        r.prepend(QLatin1Char(' '));
    }
    return r;
}

}  // namespace

QString CutSentences(const QString& text, bool fromEnd, int limit) {
    const std::vector<Sentence> sentences = SplitSentences(text);
    const int count = static_cast<int>(sentences.size());
    QString result;
    for (int k = 0; k < count && result.size() <= limit; ++k) {
        const int i = fromEnd ? count - 1 - k : k;
        if (k == 0) {
            result = sentences[i].text;
        } else if (fromEnd) {
            const bool space = sentences[i + 1].spaceBefore;
            result.prepend(space ? sentences[i].text + QLatin1Char(' ') : sentences[i].text);
        } else {
            result +=
                sentences[i].spaceBefore ? QLatin1Char(' ') + sentences[i].text : sentences[i].text;
        }
    }
    return result;
}

QString CutWords(const QString& text, bool fromEnd, int limit) {
    const std::vector<int> bounds = BreakBoundaries(text, BreakKind::Word);
    if (bounds.size() < 2) {
        return bounds.empty() ? text : QString();
    }
    const auto weightOf = [&text](int start, int end) {
        const int units = end - start;
        const bool ascii = std::all_of(text.cbegin() + start, text.cbegin() + end,
                                       [](QChar c) { return c.unicode() < 0x80; });
        return ascii && units > 1 ? 1 : units;
    };
    // every step takes one piece, then stops once the weight reaches the limit
    int weight = 0;
    if (fromEnd) {
        size_t i = bounds.size() - 1;
        do {
            weight += weightOf(bounds[i - 1], bounds[i]);
            --i;
        } while (i > 0 && weight < limit);
        return text.mid(bounds[i]);
    }
    size_t i = 0;
    do {
        weight += weightOf(bounds[i], bounds[i + 1]);
        ++i;
    } while (i + 1 < bounds.size() && weight < limit);
    return text.left(bounds[i]);
}

QString SnippetBefore(const QString& text, int hitPos, int length) {
    hitPos = std::clamp(hitPos, 0, text.size());
    length = std::max(0, length);
    if (hitPos <= length) {
        return text.left(hitPos);
    }
    const int start = WindowStart(text, hitPos, 3LL * length);
    const QString n = text.mid(start, hitPos - start).normalized(QString::NormalizationForm_C);
    if (n.isEmpty() || IsLineBreak(n.back())) {
        return QString();  // the hit starts its line
    }
    const QStringList lines = ReadLines(n);
    const auto line =
        std::find_if(lines.crbegin(), lines.crend(), [](const QString& l) { return !IsBlank(l); });
    QString r = CutContext(line != lines.crend() ? *line : n, true, length, length, false);
    if (IsSnippetSpace(n.back())) {
        r += QLatin1Char(' ');  // keep the hit apart from the context
    }
    return r;
}

QString SnippetAfter(const QString& text, int pos, int length) {
    pos = std::clamp(pos, 0, text.size());
    length = std::max(0, length);
    if (qint64(pos) + length >= text.size()) {
        return text.mid(pos);
    }
    const int end = WindowEnd(text, pos, 3LL * length);
    const QString n = text.mid(pos, end - pos).normalized(QString::NormalizationForm_C);
    if (n.isEmpty() || IsLineBreak(n.front())) {
        return QString();  // the hit ends its line
    }
    const QStringList lines = ReadLines(n);
    const auto line =
        std::find_if(lines.cbegin(), lines.cend(), [](const QString& l) { return !l.isEmpty(); });
    QString r = CutContext(line != lines.cend() ? *line : n, false, length, length, false);
    if (IsSnippetSpace(n.front())) {
        r.prepend(QLatin1Char(' '));
    }
    return r;
}

QString FragmentBefore(const QString& text, int hitPos, int length) {
    hitPos = std::clamp(hitPos, 0, text.size());
    length = std::max(0, length);
    const int start = WindowStart(text, hitPos, 3LL * length);
    return FragmentContext(text.mid(start, hitPos - start), true, length);
}

QString FragmentAfter(const QString& text, int pos, int length) {
    pos = std::clamp(pos, 0, text.size());
    length = std::max(0, length);
    const int end = WindowEnd(text, pos, 3LL * length);
    return FragmentContext(text.mid(pos, end - pos), false, length);
}
