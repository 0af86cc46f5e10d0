// The segmenter's prefix dictionary: every word of the main and user dictionaries with
// its frequency, plus every proper prefix of a word (frequency 0), so a scan can stop
// at the first text that no word begins with. Read-only after Load; any thread.
//
// Main dictionary lines: "word frequency [tag]", fields separated by spaces; the
// frequency is a non-negative number. User dictionary lines: "word [frequency] [tag]";
// a word without a frequency gets the main dictionary's median frequency, so it can
// win against splitting. A user word replaces the main dictionary's entry.
#pragma once

#include <QString>
#include <string>
#include <unordered_map>
#include <vector>

#include "segment/Utf8Runes.h"

class CWordDict {
public:
    // False with a reason ("<file>:<line>: <why>") when a file cannot be read or a
    // line is malformed.
    bool Load(const QString& mainPath, const QString& userPath, std::string& error);

    // Ends (exclusive rune indexes) of every dictionary word starting at rune begin,
    // ascending; minRunes filters out shorter words.
    std::vector<size_t> WordEnds(const std::string& text, const std::vector<Utf8Rune>& runes,
                                 size_t begin, size_t minRunes) const;

    bool Contains(const std::string& word) const;

    // log(frequency / total); an unknown word counts as frequency 1.
    double LogProbability(const std::string& word) const;

private:
    bool LoadFile(const QString& path, bool user, std::string& error);
    void AddWord(const std::string& word, double frequency);

    std::unordered_map<std::string, double> m_freq;  // words and their prefixes (0)
    double m_total = 0;
    double m_logTotal = 0;
    double m_medianFreq = 1;
};
