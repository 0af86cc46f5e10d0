// The word segmenter singleton (see JieBa.h). Constructed on whichever thread first
// asks for it; const methods are called from any thread.
#include "segment/JieBa.h"

#include <QMap>
#include <algorithm>

#include "log/Logger.h"
#include "segment/Segmenter.h"

// Wraps one segmenter that is created at construction and only used from then on. If its files
// cannot be loaded, the reason is logged and the object stays usable: Cut and Keywords test the
// pointer and return 0. Cut reports word positions in the UTF-8 text, while Keywords ranks words
// by count and falls back to the segmenter's own extraction when no word repeats.
CJieBa::CJieBa() {
    Load(FindSegmentDir());
}

CJieBa::CJieBa(const QString& segmentDir) {
    Load(segmentDir);
}

CJieBa::~CJieBa() = default;

void CJieBa::Load(const QString& segmentDir) {
    std::string error;
    m_segmenter = CSegmenter::Create(SegmentFilesIn(segmentDir), error);
    m_loaded = m_segmenter != nullptr;
    if (!m_loaded) {
        SX_LOG(QStringLiteral("Chinese word segmenter NOT loaded, ideographic text cannot be "
                              "segmented: %1")
                   .arg(QString::fromStdString(error)));
        return;
    }
    SX_LOG(QStringLiteral("Chinese word segmenter loaded from %1").arg(segmentDir));
}

QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED
int CJieBa::Cut(QLinkedList<QPair<int, int>>& words, const std::string& utf8Text) const {
    if (!m_segmenter) {
        words.clear();
        return 0;
    }
    // The list's nodes are reused: the tokenizer cuts run after run into one list, so
    // most cuts allocate nothing.
    auto next = words.begin();
    const int count = m_segmenter->CutShortest(utf8Text, [&](int offset, int length) {
        // Overwrites old nodes first and appends once they run out; next then stays at end().
        if (next != words.end()) {
            *next++ = qMakePair(offset, length);
        } else {
            words.append(qMakePair(offset, length));
        }
    });
    // Removes what a longer earlier cut left: five old nodes refilled with three words lose the
    // last two.
    words.erase(next, words.end());
    return count;
}
QT_WARNING_POP

int CJieBa::Keywords(QList<QPair<QString, int>>& out, const QString& text, int topN) const {
    if (!m_segmenter) {
        return 0;
    }
    const std::string utf8 = text.toStdString();
    QMap<QString, int> counts;
    for (const std::string& piece : m_segmenter->CutMix(utf8)) {
        const QString word = QString::fromStdString(piece).trimmed();
        // The length is in UTF-16 units, so a word of one common ideograph is left out, as are
        // blanks, which trimming empties.
        if (word.size() > 1 && !m_segmenter->IsStopWord(word.toStdString())) {
            ++counts[word];
        }
    }
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        out.append(qMakePair(it.key(), it.value()));
    }
    const bool anyRepeats =
        std::any_of(counts.cbegin(), counts.cend(), [](int count) { return count > 1; });
    // Counts that are all 1 cannot rank anything, so the list is rebuilt from ExtractKeywords,
    // each keyword with count 1. Text that yields no counted words also comes this way.
    if (!anyRepeats) {
        out.clear();
        for (const std::string& keyword : m_segmenter->ExtractKeywords(utf8, topN)) {
            out.append(qMakePair(QString::fromStdString(keyword), 1));
        }
        return out.size();
    }
    // The map delivered its words in key order, and the stable sort keeps that order among equal
    // counts.
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    // mid takes a negative length as "everything to the end", so a negative topN is raised to 0
    // and gives an empty list.
    out = out.mid(0, std::max(topN, 0));
    return out.size();
}
