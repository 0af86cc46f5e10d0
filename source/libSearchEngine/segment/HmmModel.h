// The hidden Markov model that splits runs of characters the dictionary does not know
// into words. Each character is in one of four states: B (begins a word), M (inside a
// word), E (ends a word), S (a word of its own); Viterbi picks the likeliest state path.
// Read-only after Load; any thread.
//
// File format (UTF-8, one record per line, fields separated by one tab, log
// probabilities as decimal numbers):
//   start <state> <logprob>           probability of the first character's state
//   trans <from> <to> <logprob>       probability of moving between states
//   emit  <state> <character> <logprob> probability of a character in a state
// Missing records mean "impossible". All four start records are required.
#pragma once

#include <QString>
#include <array>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "segment/SegmentFiles.h"
#include "segment/Utf8Runes.h"

class CHmmModel {
public:
    bool Load(const QString& path, std::string& error);

    // Word boundaries for runes [begin, end): the end rune index of every word, ascending.
    std::vector<size_t> Cut(const std::vector<Utf8Rune>& runes, size_t begin, size_t end) const;

private:
    enum State { kB, kM, kE, kS, kStateCount };
    bool ParseRecord(const LineFields& fields);
    double Emit(int state, uint32_t cp) const;

    std::array<double, kStateCount> m_start{};
    std::array<std::array<double, kStateCount>, kStateCount> m_trans{};
    std::array<std::unordered_map<uint32_t, double>, kStateCount> m_emit;
};
