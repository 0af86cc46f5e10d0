// Word, keyword and phrase counting (see WordFrequency.h). Any thread.
#include "search/WordFrequency.h"

#include <QHash>
#include <QSet>
#include <QVector>
#include <algorithm>
#include <deque>
#include <limits>
#include <map>
#include <vector>

#include <unicode/uchar.h>

#include "core/Singleton.h"
#include "search/TextBreaks.h"
#include "search/TextClassifiers.h"
#include "segment/JieBa.h"

namespace {

struct CodePointRange {
    uint first;
    uint last;
};

constexpr CodePointRange kIdeographRanges[] = {
    {0x4E00, 0x9FFF},   {0x3400, 0x4DBF},   {0xF900, 0xFAFF},
    {0x20000, 0x2A6DF}, {0x2A700, 0x2CEAF}, {0x2F800, 0x2FA1F},
};

bool IsIdeograph(uint codePoint) {
    return std::any_of(std::begin(kIdeographRanges), std::end(kIdeographRanges),
                       [codePoint](const CodePointRange& r) {
                           return codePoint >= r.first && codePoint <= r.last;
                       });
}

bool StillWanted(const std::atomic<bool>* running) {
    return running == nullptr || running->load(std::memory_order_relaxed);
}

// Counts texts in a table of at most kMaxCountedEntries entries (see the header).
class BoundedCounter {
public:
    void Add(const QString& key) {
        ++m_counts[key];
        if (m_counts.size() > kMaxCountedEntries) {
            DropRarest();
        }
    }

    bool IsEmpty() const { return m_counts.isEmpty(); }

    // The count most frequent entries, highest first; equal counts in text order.
    FrequencyList Top(int count) const {
        std::vector<QPair<QString, int>> entries;
        entries.reserve(m_counts.size());
        for (auto it = m_counts.cbegin(); it != m_counts.cend(); ++it) {
            entries.emplace_back(it.key(), it.value());
        }
        std::sort(entries.begin(), entries.end());
        std::stable_sort(entries.begin(), entries.end(),
                         [](const auto& a, const auto& b) { return a.second > b.second; });
        entries.resize(std::min<size_t>(entries.size(), std::max(0, count)));
        return FrequencyList(entries.begin(), entries.end());
    }

private:
    // Drops every entry whose count is at most the count that leaves half the table.
    void DropRarest() {
        std::vector<int> values;
        values.reserve(m_counts.size());
        for (const int value : m_counts) {
            values.push_back(value);
        }
        const size_t keep = kMaxCountedEntries / 2;
        const auto nth = values.end() - keep - 1;
        std::nth_element(values.begin(), nth, values.end());
        const int threshold = *nth;
        for (auto it = m_counts.begin(); it != m_counts.end();) {
            if (it.value() <= threshold) {
                it = m_counts.erase(it);
            } else {
                ++it;
            }
        }
    }

    QHash<QString, int> m_counts;
};

// Calls visit(word) for every ICU word piece of text, simplified and not empty, while
// the caller still wants the result; false when the caller stopped wanting it.
template <typename Visit>
bool ForEachWord(const QString& text, const std::atomic<bool>* running, Visit visit) {
    bool wanted = true;
    ForEachBreakPiece(text, BreakKind::Word, [&](int start, int end) {
        wanted = StillWanted(running);
        if (!wanted) {
            return false;
        }
        const QString word = text.mid(start, end - start).simplified();
        if (!word.isEmpty()) {
            visit(word);
        }
        return true;
    });
    return wanted;
}

bool IsCountedWord(const QString& word) {
    if (word.size() == 1 && u_ispunct(word.at(0).unicode())) {
        return false;
    }
    return !IsStopWord(word);
}

// The phrase lengths to count: ascending, each once, none below 1.
QList<int> PhraseLengths(QList<int> lengths) {
    lengths.erase(std::remove_if(lengths.begin(), lengths.end(), [](int n) { return n < 1; }),
                  lengths.end());
    std::sort(lengths.begin(), lengths.end());
    lengths.erase(std::unique(lengths.begin(), lengths.end()), lengths.end());
    return lengths;
}

struct PhraseToken {
    QString text;
    bool cjk;
};

// Counts the blocks of the runs of tokens between stop tokens, one table per length.
class PhraseCounter {
public:
    explicit PhraseCounter(const QList<int>& lengths) : m_lengths(lengths) {
        for (const int n : lengths) {
            m_counters[n];
        }
    }

    void AddStop() {
        m_run = 0;
        m_window.clear();
    }

    // A run is cut from its start into blocks of n tokens; a block counts once complete.
    void Add(PhraseToken token) {
        m_window.push_back(std::move(token));
        if (static_cast<int>(m_window.size()) > m_lengths.back()) {
            m_window.pop_front();
        }
        ++m_run;
        for (const int n : m_lengths) {
            if (n > m_run) {
                break;
            }
            if (m_run % n == 0) {
                m_counters[n].Add(Phrase(n));
            }
        }
    }

    const BoundedCounter& Counter(int n) const { return m_counters.at(n); }

private:
    // The last n tokens, one space after every token without CJK characters.
    QString Phrase(int n) const {
        QString phrase;
        for (auto it = m_window.cend() - n; it != m_window.cend(); ++it) {
            phrase += it->text;
            if (!it->cjk && it + 1 != m_window.cend()) {
                phrase += QLatin1Char(' ');
            }
        }
        return phrase.trimmed();
    }

    QList<int> m_lengths;
    std::map<int, BoundedCounter> m_counters;
    std::deque<PhraseToken> m_window;  // the last max(lengths) tokens of the run
    int m_run = 0;                     // tokens since the last stop token
};

// The stop words that occur as whole words of text (a token is a stop token when it
// equals one of them). A subset of the stop-word list, so bounded whatever the text.
bool FindStopPieces(const QString& text, const std::atomic<bool>* running,
                    QSet<QString>& stopPieces) {
    return ForEachWord(text, running, [&stopPieces](const QString& word) {
        if (IsStopWord(word)) {
            stopPieces.insert(word);
        }
    });
}

// A word with CJK characters gives one token per code point (a surrogate pair stays
// one token), any other word one token.
void AddWordTokens(const QString& word, const QSet<QString>& stopPieces, PhraseCounter& counter) {
    const auto addToken = [&](const QString& token, bool cjk) {
        if (stopPieces.contains(token)) {
            counter.AddStop();
        } else {
            counter.Add({token, cjk});
        }
    };
    if (!ContainsCjk(word)) {
        addToken(word, false);
        return;
    }
    for (int i = 0; i < word.size();) {
        const int units =
            word.at(i).isHighSurrogate() && i + 1 < word.size() && word.at(i + 1).isLowSurrogate()
                ? 2
                : 1;
        const QString token = word.mid(i, units);
        addToken(token, ContainsCjk(token));
        i += units;
    }
}

}  // namespace

bool ContainsIdeograph(const QString& text) {
    const QVector<uint> codePoints = text.toUcs4();
    return std::any_of(codePoints.cbegin(), codePoints.cend(), IsIdeograph);
}

int GetKeywords(FrequencyList& out, const QString& text, int count) {
    return CSingleton<CJieBa>::Instance()->Keywords(out, text, count);
}

int GetWordFrequency(FrequencyList& out, const QString& text, int count,
                     const std::atomic<bool>* running) {
    BoundedCounter counter;
    const bool wanted = ForEachWord(text, running, [&counter](const QString& word) {
        if (IsCountedWord(word)) {
            counter.Add(word);
        }
    });
    if (!wanted) {
        return 0;
    }
    out.append(counter.Top(std::numeric_limits<int>::max()));
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    out = out.mid(0, std::max(0, count));
    return out.size();
}

int GetPhraseFrequency(QMap<int, FrequencyList>& out, const QString& text,
                       const QList<int>& lengths, int count, const std::atomic<bool>* running) {
    const QList<int> wanted = PhraseLengths(lengths);
    if (wanted.isEmpty()) {
        return out.size();
    }
    QSet<QString> stopPieces;
    if (!FindStopPieces(text, running, stopPieces)) {
        return out.size();
    }
    PhraseCounter counter(wanted);
    const bool walked = ForEachWord(
        text, running, [&](const QString& word) { AddWordTokens(word, stopPieces, counter); });
    if (!walked) {
        return out.size();
    }
    for (const int n : wanted) {
        if (!StillWanted(running)) {
            break;
        }
        if (!counter.Counter(n).IsEmpty()) {
            out.insert(n, counter.Counter(n).Top(count));
        }
    }
    return out.size();
}
