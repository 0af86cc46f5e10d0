// Texts for the "sxj" tokenizer's comparison tests: real Chinese paragraphs (a
// fixture file) and random mixes made by a seeded generator. The mixes use only the
// raw output of std::mt19937, which the C++ standard fixes, so a seed gives the same
// text on every platform and compiler; saved expected terms depend on that.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace sxtest {

// The paragraphs of tests/fixtures/segment/chinese-paragraphs.txt, one per line.
std::vector<std::string> ReadChineseParagraphs();

// pieces pieces of what documents hold around Chinese: Chinese words and single
// characters, Latin words, numbers, ASCII and full-width punctuation, full-width
// letters and digits, spaces, tabs and line breaks.
std::string MakeMixedText(std::mt19937& random, int pieces);

// Like MakeMixedText, with the rarer neighbours of ideographs mixed in: kana,
// Hangul, Thai, combining marks, joiners, format characters, emoji and flags,
// radicals and iteration marks, compatibility ideographs, Tangut, '_' and its
// full-width form, zero bytes and ill-formed UTF-8.
std::string MakeEdgeText(std::mt19937& random, int pieces);

struct IdeoSample {
    std::string name;
    std::string text;
};

// The texts whose terms and words were saved in tests/fixtures/segment/ideo-terms.txt:
// the paragraphs, then seeded mixes of both kinds. Never change it: the saved file
// records what the tokenizer produced before it scanned ideographic runs itself.
std::vector<IdeoSample> SavedSamples();

// FNV-1a of bytes, printed in the saved expectations to tell a changed sample.
uint64_t Fnv1a(const std::string& bytes);

}  // namespace sxtest
