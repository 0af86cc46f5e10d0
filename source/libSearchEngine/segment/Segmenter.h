// Chinese word segmenter: dictionary, HMM model, IDF table and stop words loaded once
// from the five data files (SegmentFiles.h), then used read-only, so any number of
// threads may cut at once. Stands in for cppjieba; only what the search engine calls
// is here (full-mode cut, mixed-mode cut, stop words, TF-IDF keywords): no
// part-of-speech tags, no search-engine mode, no dictionary changes after loading.
//
// Full mode (CutAll), for each code point position p from left to right:
//   - every dictionary word of two or more code points starting at p, shortest first;
//   - when no such word starts at p and no word emitted earlier covers p, the single
//     code point at p (whether or not it is a dictionary word).
// Words overlap; their offsets never decrease. CutShortest keeps of them only the first
// (shortest) at each offset, which is all the full-text tokenizer needs; both walk the
// dictionary trie from each position and make no string, and with a reused word list
// a cut allocates nothing.
//
// Mixed mode (CutMix): the text is split into runs of ideographs, runs of other
// letters and digits (one word each), white space (dropped) and single other
// characters (one word each). An ideographic run takes the most probable path of
// dictionary words (sum of log frequencies); consecutive single characters on that
// path that do not form a dictionary word together are cut by the HMM.
//
// Keywords (ExtractKeywords): the mixed-mode words minus stop words and one-code-point
// words, weighted by term frequency x IDF, highest first (ties by byte order), topN of
// them (none when topN <= 0).
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "segment/HmmModel.h"
#include "segment/IdfTable.h"
#include "segment/SegmentFiles.h"
#include "segment/WordDict.h"

struct SegmentWord {
    int offset;  // byte offset in the cut text
    int length;  // byte length
};

class CSegmenter {
public:
    // Null with a reason ("<file>: <why>") when a file cannot be read or parsed.
    static std::unique_ptr<CSegmenter> Create(const SegmentFiles& files, std::string& error);

    std::vector<SegmentWord> CutAll(const std::string& text) const;
    // The full-mode words, only the first at each offset, handed to onWord(offset,
    // length) in order; returns the number of full-mode words.
    template <typename OnWord>
    int CutShortest(std::string_view text, OnWord&& onWord) const {
        return ScanFullMode(text, [&onWord](int offset, int length, bool first) {
            if (first) {
                onWord(offset, length);
            }
        });
    }
    std::vector<std::string> CutMix(const std::string& text) const;
    bool IsStopWord(const std::string& word) const;
    std::vector<std::string> ExtractKeywords(const std::string& text, int topN) const;

private:
    // A rune of the text being cut: its key (Utf8Runes.h) and where it ends.
    struct RuneStep {
        uint32_t key;
        int32_t end;
    };

    // The runes of text, decoded once per cut into a per-thread buffer that keeps its
    // memory between cuts (up to a bound, so one huge text does not pin it); returns
    // their number.
    static size_t DecodeSteps(std::string_view text, const RuneStep*& steps);

    // Full mode over text: onWord(offset, length, first) for every word in order, first
    // telling the shortest word at its offset. Returns the number of words.
    template <typename OnWord>
    int ScanFullMode(std::string_view text, OnWord&& onWord) const {
        const RuneStep* steps = nullptr;
        const size_t count = DecodeSteps(text, steps);
        int words = 0;
        int32_t covered = 0;  // bytes before this offset lie inside an emitted word
        for (size_t p = 0; p < count; ++p) {
            const int32_t offset = p == 0 ? 0 : steps[p - 1].end;
            uint32_t node = m_dict.Child(CWordDict::kRoot, steps[p].key);
            bool found = false;
            for (size_t e = p + 1; node != CWordDict::kNoNode && e < count; ++e) {
                node = m_dict.Child(node, steps[e].key);
                if (node != CWordDict::kNoNode && m_dict.Frequency(node) > 0) {
                    onWord(offset, steps[e].end - offset, !found);
                    found = true;
                    covered = std::max(covered, steps[e].end);
                    ++words;
                }
            }
            if (!found && offset >= covered) {
                onWord(offset, steps[p].end - offset, true);
                covered = steps[p].end;
                ++words;
            }
        }
        return words;
    }

    CSegmenter() = default;
    bool LoadStopWords(const QString& path, std::string& error);
    void CutIdeographs(const std::string& text, const std::vector<Utf8Rune>& runes, size_t begin,
                       size_t end, std::vector<std::string>& words) const;
    std::vector<size_t> BestRoute(const std::string& text, const std::vector<Utf8Rune>& runes,
                                  size_t begin, size_t end) const;
    void FlushSingles(const std::string& text, const std::vector<Utf8Rune>& runes, size_t begin,
                      size_t end, std::vector<std::string>& words) const;

    CWordDict m_dict;
    CHmmModel m_hmm;
    CIdfTable m_idf;
    std::unordered_set<std::string> m_stopWords;
};
