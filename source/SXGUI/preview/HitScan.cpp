// Hit ranges on the string; see the header.
#include "preview/HitScan.h"

#include <QMap>

#include "search/HitOffsets.h"

namespace {

// Turns a search or a find into start, length and weight ranges over a plain string, then ranks
// and trims them. Regex and the plain branch of Find walk forward and test cap and alive before
// each step, so an early stop leaves a valid first part of the matches. Pattern decodes the
// offsets that GetHitOffsets fills in and can give weights other than 1. Best returns an index
// into such a list, and Cut shortens the list while keeping that index on the same range, so both
// must get the same list.
bool IsWordChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// The ends of the text count as word boundaries, and these tests also keep at() inside the string.
// The match "cat" at 0 passes in "cat-1" but not in "cat_1", where the underscore counts as a word
// character.
bool IsWholeWord(const QString& text, int start, int length) {
    return (start == 0 || !IsWordChar(text.at(start - 1))) &&
           (start + length >= text.size() || !IsWordChar(text.at(start + length)));
}

}  // namespace

QVector<HitRange> CHitScan::Regex(const QString& text, const QRegularExpression& re, int cap,
                                  const std::atomic<bool>& alive) {
    QVector<HitRange> ranges;
    if (!re.isValid() || re.pattern().isEmpty()) {
        return ranges;
    }
    // One global walk: the subject's encoding is checked once, not at every match.
    // After an empty match the walk goes on one character further.
    auto it = re.globalMatch(text);
    while (ranges.size() < cap && alive && it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        ranges.append({int(m.capturedStart()), int(m.capturedLength()), 1});
    }
    return ranges;
}

QVector<HitRange> CHitScan::Find(const QString& text, const QString& what, bool wholeWord,
                                 bool caseSensitive, bool regex, int cap,
                                 const std::atomic<bool>& alive) {
    const auto sensitivity = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    if (regex) {
        const QRegularExpression re(what, caseSensitive
                                              ? QRegularExpression::NoPatternOption
                                              : QRegularExpression::CaseInsensitiveOption);
        return Regex(text, re, cap, alive);
    }
    QVector<HitRange> ranges;
    if (what.isEmpty()) {
        return ranges;
    }
    // The walk moves on one character, not one match length, so overlapping matches are found:
    // "aa" in "aaa" gives starts 0 and 1. Matches refused by the whole-word test do not count
    // towards cap.
    for (int at = text.indexOf(what, 0, sensitivity); at >= 0 && ranges.size() < cap && alive;
         at = text.indexOf(what, at + 1, sensitivity)) {
        if (!wholeWord || IsWholeWord(text, at, what.size())) {
            ranges.append({at, int(what.size()), 1});
        }
    }
    return ranges;
}

QVector<HitRange> CHitScan::Pattern(const QString& text, const QString& pattern, int searchType) {
    QMap<int, int> offsets;
    GetHitOffsets(offsets, text, pattern, searchType);
    QVector<HitRange> ranges;
    ranges.reserve(offsets.size());
    for (auto it = offsets.cbegin(); it != offsets.cend(); ++it) {
        // The key is the start, so the map's ascending keys give text order. The value packs the
        // length in its upper bits and the weight in the lower 16: 0x00050002 is length 5, weight
        // 2.
        const HitRange range{it.key(), it.value() >> 16, it.value() & 0xFFFF};
        if (range.start + range.length > text.size()) {
            break;  // the index changed since: the ranges before stay
        }
        ranges.append(range);
    }
    return ranges;
}

int CHitScan::VisibleLength(const QString& text, const HitRange& range) {
    int visible = 0;
    for (int i = range.start; i < range.start + range.length; ++i) {
        const ushort c = text.at(i).unicode();
        visible += (c == 0x0A || c == 0x0D || c == 0x85 || c == 0x2028) ? 0 : 1;
    }
    return visible;
}

int CHitScan::Best(const QString& text, const QVector<HitRange>& ranges) {
    int best = 0;
    int bestWeight = 0;
    int bestLength = 0;
    for (int i = 0; i < ranges.size(); ++i) {
        const int weight = ranges.at(i).weight;
        if (weight < bestWeight) {
            continue;
        }
        const int length = VisibleLength(text, ranges.at(i));
        // Strict comparisons keep the earliest range on a tie: weights 1, 2, 2 with visible
        // lengths 9, 4, 4 give index 1. A higher weight wins even with a shorter length.
        if (weight > bestWeight || length > bestLength) {
            best = i;
            bestWeight = weight;
            bestLength = length;
        }
    }
    return best;
}

QVector<HitRange> CHitScan::Cut(const QVector<HitRange>& ranges, int cap, int& best) {
    if (ranges.size() <= cap) {
        return ranges;
    }
    QVector<HitRange> kept = ranges.mid(0, cap);
    // With cap 3 and best 7, ranges 0, 1 and 7 are kept and best becomes 2. Order holds because
    // range 7 lies after those it follows. cap must be at least 1 here, as last() needs an
    // element.
    if (best >= cap) {
        kept.last() = ranges.at(best);
        best = cap - 1;
    }
    return kept;
}
