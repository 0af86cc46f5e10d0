// Loading and cutting of the Chinese word segmenter (see Segmenter.h). Const methods
// touch no shared mutable state, so they run on any number of threads at once.
#include "segment/Segmenter.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <limits>
#include <map>
#include <utility>

namespace {

// Builds the segmenter and cuts text in two separate ways. Mixed mode decodes the text into runes,
// groups them by kind and sends ideographic runs through a most-probable-path search, after which
// leftover single characters may go to the HMM; keyword extraction filters and weighs those words.
// Full mode works on a per-thread buffer of rune keys instead and yields byte ranges. The
// mixed-mode helpers pass half-open ranges of rune indexes, which RuneSlice turns back into bytes.
enum class RuneKind { Ideograph, Letter, Space, Other };

RuneKind KindOf(uint32_t cp) {
    // Must come first: ideographs are letters to ICU as well, so u_isalnum would claim them and a
    // whole run would become one word.
    if (IsIdeographic(cp)) {
        return RuneKind::Ideograph;
    }
    const auto c = static_cast<UChar32>(cp);
    if (u_isalnum(c)) {
        return RuneKind::Letter;
    }
    return u_isUWhiteSpace(c) || u_iscntrl(c) ? RuneKind::Space : RuneKind::Other;
}

// End of the run of runes of the same kind starting at begin.
size_t RunEnd(const std::vector<Utf8Rune>& runes, size_t begin) {
    // begin must be a valid index; the result is at least begin + 1, so callers looping over runs
    // move on.
    const RuneKind kind = KindOf(runes[begin].cp);
    size_t end = begin + 1;
    while (end < runes.size() && KindOf(runes[end].cp) == kind) {
        ++end;
    }
    return end;
}

}  // namespace

std::unique_ptr<CSegmenter> CSegmenter::Create(const SegmentFiles& files, std::string& error) {
    std::unique_ptr<CSegmenter> segmenter(new CSegmenter());
    // Loading stops at the first file that fails, so error names that file, and the half-filled
    // object is destroyed on return.
    if (!segmenter->m_dict.Load(files.mainDict, files.userDict, error) ||
        !segmenter->m_hmm.Load(files.hmmModel, error) ||
        !segmenter->m_idf.Load(files.idfTable, error) ||
        !segmenter->LoadStopWords(files.stopWords, error)) {
        return nullptr;
    }
    return segmenter;
}

bool CSegmenter::LoadStopWords(const QString& path, std::string& error) {
    return ReadTextLines(path, error, [this](int, std::string_view line) {
        // The set stores its own copy, since line points into a buffer that is gone once
        // ReadTextLines returns. Duplicates have no effect.
        m_stopWords.emplace(TrimAscii(line));
        return true;
    });
}

std::vector<SegmentWord> CSegmenter::CutAll(const std::string& text) const {
    std::vector<SegmentWord> words;
    // Every word is kept, overlapping ones included. If 中国, 中国人 and 国人 are the only dictionary
    // words, 中国人 gives (0,6), (0,9) and (3,6).
    ScanFullMode(text, [&words](int offset, int length, bool) {
        words.push_back({offset, length});
    });
    return words;
}

size_t CSegmenter::DecodeSteps(std::string_view text, const RuneStep*& steps) {
    constexpr size_t kKeptSteps = 1 << 20;  // 8 MB
    // The pointer handed out stays good only until the next cut on this thread, so a word callback
    // must not start another cut while a scan is running.
    thread_local std::vector<RuneStep> buffer;
    // Memory is released only when a small text follows a huge one; huge texts in a row reuse it.
    // The swap is needed because clear() would keep the capacity.
    if (buffer.size() > kKeptSteps && text.size() < kKeptSteps) {
        std::vector<RuneStep>().swap(buffer);
    }
    if (buffer.size() < text.size()) {
        buffer.resize(text.size());  // a rune has at least one byte
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    size_t count = 0;
    for (int32_t i = 0; i < length; ++count) {
        // NextRuneKey moves i past the rune, so the key has to be read before the end is stored.
        // Entries beyond count are left over from earlier texts.
        buffer[count].key = NextRuneKey(bytes, i, length);
        buffer[count].end = i;
    }
    steps = buffer.data();
    return count;
}

std::vector<std::string> CSegmenter::CutMix(const std::string& text) const {
    const std::vector<Utf8Rune> runes = DecodeUtf8(text);
    std::vector<std::string> words;
    size_t begin = 0;
    while (begin < runes.size()) {
        const RuneKind kind = KindOf(runes[begin].cp);
        // Characters of kind Other are never grouped: "Qt6!!" gives "Qt6", "!" and "!".
        const size_t end = kind == RuneKind::Other ? begin + 1 : RunEnd(runes, begin);
        if (kind == RuneKind::Ideograph) {
            CutIdeographs(text, runes, begin, end, words);
        } else if (kind != RuneKind::Space) {
            words.push_back(RuneSlice(text, runes, begin, end));
        }
        begin = end;
    }
    return words;
}

void CSegmenter::CutIdeographs(const std::string& text, const std::vector<Utf8Rune>& runes,
                               size_t begin, size_t end, std::vector<std::string>& words) const {
    // Only entries reached by jumping from begin matter. For a route of 1, 2, 4, 4, 5 over five
    // runes, runes 0 and 1 are flushed as singles, [2,4) is a word, rune 4 is flushed at the end,
    // and entry 3 is never used.
    const std::vector<size_t> route = BestRoute(text, runes, begin, end);
    size_t singles = begin;  // start of the pending run of single characters
    size_t p = begin;
    while (p < end) {
        const size_t next = route[p - begin];
        if (next - p > 1) {
            // The pending singles lie before this word, so they go out first to keep text order.
            FlushSingles(text, runes, singles, p, words);
            words.push_back(RuneSlice(text, runes, p, next));
            singles = next;
        }
        p = next;
    }
    FlushSingles(text, runes, singles, end, words);
}

// route[i - begin]: end of the word starting at rune i on the most probable path.
std::vector<size_t> CSegmenter::BestRoute(const std::string& text,
                                          const std::vector<Utf8Rune>& runes, size_t begin,
                                          size_t end) const {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    const size_t count = end - begin;
    std::vector<double> score(count + 1, 0.0);  // best log probability of runes i..end
    std::vector<size_t> route(count, 0);
    // Runs from right to left because each step needs the scores of all later positions;
    // score[count] stays 0, the value of an empty rest. With A and B at frequency 100, AB at 20
    // and a total of 1000, A|B has 0.1 x 0.1 = 0.01 and AB has 0.02, so AB wins.
    for (size_t i = end; i-- > begin;) {
        double best = -std::numeric_limits<double>::infinity();
        // of equal paths the longer word wins
        const auto consider = [&](uint32_t node, size_t e) {
            const double value = m_dict.LogProbability(node) + score[e - begin];
            if (value >= best) {
                best = value;
                route[i - begin] = e;
            }
        };
        // words end inside the run: a dictionary word that goes on with other characters
        // ("阿Q") is not one of the run's words
        uint32_t node = CWordDict::kRoot;
        bool any = false;
        for (size_t e = i + 1; e <= end; ++e) {
            // A throwaway copy, as NextRuneKey advances the offset it is given.
            int32_t at = runes[e - 1].offset;
            node = m_dict.Child(node, NextRuneKey(bytes, at, length));
            if (node == CWordDict::kNoNode) {
                break;
            }
            if (m_dict.Frequency(node) > 0) {
                consider(node, e);
                any = true;
            }
        }
        // Guarantees that each route entry lies beyond its own position; without it CutIdeographs
        // would not advance. A node with frequency 0 is a mere prefix and does not set any.
        if (!any) {
            consider(CWordDict::kNoNode, i + 1);  // a lone character of no word: frequency 1
        }
        score[i - begin] = best;
    }
    return route;
}

void CSegmenter::FlushSingles(const std::string& text, const std::vector<Utf8Rune>& runes,
                              size_t begin, size_t end, std::vector<std::string>& words) const {
    if (end <= begin) {
        return;
    }
    // If the whole run is a dictionary word, BestRoute has already weighed it and found the single
    // characters more probable, so that choice stands and the HMM is not asked.
    if (end - begin == 1 || m_dict.Contains(RuneSlice(text, runes, begin, end))) {
        for (size_t i = begin; i < end; ++i) {
            words.push_back(RuneSlice(text, runes, i, i + 1));
        }
        return;
    }
    size_t start = begin;
    // Cut gives word ends as rune indexes, each one also the start of the next word; runes after
    // the last end would be lost.
    for (size_t wordEnd : m_hmm.Cut(runes, begin, end)) {
        words.push_back(RuneSlice(text, runes, start, wordEnd));
        start = wordEnd;
    }
}

bool CSegmenter::IsStopWord(const std::string& word) const {
    return m_stopWords.count(word) > 0;
}

std::vector<std::string> CSegmenter::ExtractKeywords(const std::string& text, int topN) const {
    if (topN <= 0) {
        return {};
    }
    std::map<std::string, int> counts;
    int total = 0;
    for (const std::string& word : CutMix(text)) {
        if (CountRunes(word) < 2 || IsStopWord(word)) {
            continue;
        }
        ++counts[word];
        // Counts kept words only, so stop words and single characters do not lower the weights.
        ++total;
    }
    std::vector<std::pair<double, std::string>> ranked;
    for (const auto& [word, count] : counts) {
        // A word seen 2 times among 8 kept words with IDF 6 weighs 0.25 x 6 = 1.5. The cast avoids
        // integer division, and with no kept words the loop never divides by the zero total.
        ranked.emplace_back(static_cast<double>(count) / total * m_idf.Idf(word), word);
    }
    // map order is byte order, so a stable sort leaves ties in byte order
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::string> keywords;
    for (size_t i = 0; i < ranked.size() && keywords.size() < static_cast<size_t>(topN); ++i) {
        keywords.push_back(ranked[i].second);
    }
    return keywords;
}
