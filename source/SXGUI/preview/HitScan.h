// Finds hit ranges in a viewer's text string, never in its document, so it runs on
// a worker while the user-interface thread paints: the search pattern's ranges
// (full-text hit offsets, or a regular expression) and the find bar's matches.
// Each scan stops at its cap or when alive drops. Pure functions, any thread.
#pragma once

#include <QRegularExpression>
#include <QString>
#include <QVector>
#include <atomic>

struct HitRange {
    int start = 0;
    int length = 0;
    int weight = 1;  // terms joined into the range
};

// At most this many hits of a search are marked and listed; a find marks at most
// kFindCap. Marking more costs seconds and lists nobody reads.
inline constexpr int kSearchCap = 10000;
inline constexpr int kFindCap = 1000;

class CHitScan {
public:
    // Matches of re from the start, in order; an empty match has length 0 and the
    // scan goes on one character further. At most cap; none for an invalid re.
    static QVector<HitRange> Regex(const QString& text, const QRegularExpression& re, int cap,
                                   const std::atomic<bool>& alive);
    // The find bar's matches of what: plain (optionally whole words only) or a
    // regular expression; case-insensitive unless caseSensitive. At most cap.
    static QVector<HitRange> Find(const QString& text, const QString& what, bool wholeWord,
                                  bool caseSensitive, bool regex, int cap,
                                  const std::atomic<bool>& alive);
    // All ranges of pattern (search type 0, 1 or 2), in text order, each ending
    // within text.
    static QVector<HitRange> Pattern(const QString& text, const QString& pattern, int searchType);
    // Characters of a range without line breaks.
    static int VisibleLength(const QString& text, const HitRange& range);
    // Index of the best range: most terms joined, then most visible characters, then
    // the earliest; 0 for none.
    static int Best(const QString& text, const QVector<HitRange>& ranges);
    // At most cap ranges in text order that hold the one at best (which then is the
    // last one kept when it lies beyond the cap); best becomes its index in the result.
    static QVector<HitRange> Cut(const QVector<HitRange>& ranges, int cap, int& best);
};
