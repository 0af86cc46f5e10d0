// Loading and querying the prefix dictionary (see WordDict.h).
#include "segment/WordDict.h"

#include <QString>
#include <algorithm>
#include <cmath>

#include "segment/SegmentFiles.h"

bool CWordDict::Load(const QString& mainPath, const QString& userPath, std::string& error) {
    m_freq.clear();
    m_total = 0;
    if (!LoadFile(mainPath, false, error)) {
        return false;
    }
    if (m_total <= 0) {
        error = mainPath.toStdString() + ": no word with a positive frequency";
        return false;
    }
    if (!LoadFile(userPath, true, error)) {
        return false;
    }
    m_logTotal = std::log(m_total);
    return true;
}

bool CWordDict::LoadFile(const QString& path, bool user, std::string& error) {
    std::vector<TextLine> lines;
    if (!ReadTextLines(path, lines, error)) {
        return false;
    }
    std::vector<double> frequencies;
    for (const TextLine& line : lines) {
        const std::vector<std::string> fields = SplitFields(line.text, ' ');
        double frequency = m_medianFreq;
        const bool hasFrequency = fields.size() > 1 && ParseNumber(fields[1], frequency);
        if (fields.empty() || (!user && !hasFrequency) || frequency < 0) {
            error = path.toStdString() + ":" + std::to_string(line.number) +
                    ": expected \"word frequency [tag]\"";
            return false;
        }
        AddWord(fields[0], hasFrequency ? frequency : m_medianFreq);
        frequencies.push_back(frequency);
    }
    if (!user && !frequencies.empty()) {
        auto middle = frequencies.begin() + frequencies.size() / 2;
        std::nth_element(frequencies.begin(), middle, frequencies.end());
        m_medianFreq = std::max(1.0, *middle);
    }
    return true;
}

void CWordDict::AddWord(const std::string& word, double frequency) {
    double& stored = m_freq[word];
    m_total += frequency - stored;
    stored = frequency;
    const std::vector<Utf8Rune> runes = DecodeUtf8(word);
    for (size_t i = 1; i < runes.size(); ++i) {
        m_freq.emplace(word.substr(0, runes[i].offset), 0.0);
    }
}

std::vector<size_t> CWordDict::WordEnds(const std::string& text, const std::vector<Utf8Rune>& runes,
                                        size_t begin, size_t minRunes) const {
    std::vector<size_t> ends;
    for (size_t end = begin + 1; end <= runes.size(); ++end) {
        const auto it = m_freq.find(RuneSlice(text, runes, begin, end));
        if (it == m_freq.end()) {
            break;
        }
        if (it->second > 0 && end - begin >= minRunes) {
            ends.push_back(end);
        }
    }
    return ends;
}

bool CWordDict::Contains(const std::string& word) const {
    const auto it = m_freq.find(word);
    return it != m_freq.end() && it->second > 0;
}

double CWordDict::LogProbability(const std::string& word) const {
    const auto it = m_freq.find(word);
    const double frequency = (it == m_freq.end() || it->second <= 0) ? 1.0 : it->second;
    return std::log(frequency) - m_logTotal;
}
