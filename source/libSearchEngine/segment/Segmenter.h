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
// Words overlap; their offsets never decrease.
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

#include <memory>
#include <string>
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
    std::vector<std::string> CutMix(const std::string& text) const;
    bool IsStopWord(const std::string& word) const;
    std::vector<std::string> ExtractKeywords(const std::string& text, int topN) const;

private:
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
