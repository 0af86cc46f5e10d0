// Fragments of a document around its hits; see FragmentBuilder.h.
#include "search/FragmentBuilder.h"

#include <algorithm>
#include <atomic>
#include <utility>
#include <vector>

#include "search/SnippetCutter.h"

namespace {

const QString kEllipsis = QStringLiteral("...");

// The fragment without one leading and one trailing ellipsis, trimmed.
QString Core(const QString& fragment) {
    QString core = fragment;
    if (core.startsWith(kEllipsis)) {
        core.remove(0, kEllipsis.size());
    }
    if (core.endsWith(kEllipsis)) {
        core.chop(kEllipsis.size());
    }
    return core.trimmed();
}

QString FragmentAt(const QString& text, int position, int length) {
    const QString fragment = FragmentBefore(text, position, kFragmentContext) +
                             text.mid(position, length) +
                             FragmentAfter(text, position + length, kFragmentContext);
    return fragment.simplified();
}

// Appends fragment, dropping the last one when the new one extends it.
void Append(QStringList& fragments, const QString& fragment) {
    if (!fragments.isEmpty() && fragment.size() >= fragments.back().size() &&
        Core(fragment).startsWith(Core(fragments.back()))) {
        fragments.removeLast();
    }
    fragments << fragment;
}

}  // namespace

QStringList BuildFragments(const QString& text, const QMap<int, int>& hits, int maxCount) {
    QStringList fragments;
    if (maxCount < 1) {
        return fragments;
    }
    // The first 2 × maxCount hits: (start, length).
    std::vector<std::pair<int, int>> ranges;
    const qsizetype wanted = std::min<qsizetype>(hits.size(), 2 * qsizetype(maxCount));
    ranges.reserve(size_t(wanted));
    for (auto it = hits.cbegin(); it != hits.cend() && qsizetype(ranges.size()) < wanted; ++it) {
        ranges.emplace_back(it.key(), it.value() >> 16);  // the length is the signed upper half
    }
    // The list's size, read without a lock: building stops once it is full.
    std::atomic<int> count{0};
    const int n = int(ranges.size());
#pragma omp parallel for ordered schedule(static, 1)
    for (int i = 0; i < n; ++i) {
        QString fragment;
        const bool built = count.load() < maxCount;
        if (built) {
            fragment = FragmentAt(text, ranges[size_t(i)].first, ranges[size_t(i)].second);
        }
#pragma omp ordered
        {
            if (built && fragments.size() < maxCount) {
                Append(fragments, fragment);
                count = fragments.size();
            }
        }
    }
    return fragments;
}
