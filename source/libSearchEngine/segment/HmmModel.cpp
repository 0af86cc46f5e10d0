// Loading the HMM tables and Viterbi decoding (see HmmModel.h).
#include "segment/HmmModel.h"

#include <limits>

#include "segment/SegmentFiles.h"

namespace {

// Stands for log(0): low enough that no real path ever loses to it, small enough that
// sums of a few thousand terms stay finite.
constexpr double kImpossible = -3.14e100;

int StateIndex(const std::string& name) {
    static const std::string kNames = "BMES";
    return name.size() == 1 ? static_cast<int>(kNames.find(name[0])) : -1;
}

}  // namespace

bool CHmmModel::Load(const QString& path, std::string& error) {
    m_start.fill(kImpossible);
    for (auto& row : m_trans) {
        row.fill(kImpossible);
    }
    std::vector<TextLine> lines;
    if (!ReadTextLines(path, lines, error)) {
        return false;
    }
    int starts = 0;
    for (const TextLine& line : lines) {
        const std::vector<std::string> fields = SplitFields(line.text, '\t');
        if (!ParseRecord(fields)) {
            error = path.toStdString() + ":" + std::to_string(line.number) + ": bad record";
            return false;
        }
        starts += fields[0] == "start" ? 1 : 0;
    }
    if (starts < kStateCount) {
        error = path.toStdString() + ": the four \"start\" records are required";
        return false;
    }
    return true;
}

bool CHmmModel::ParseRecord(const std::vector<std::string>& fields) {
    double value = 0;
    if (fields.size() < 3 || !ParseNumber(fields.back(), value)) {
        return false;
    }
    const int state = StateIndex(fields[1]);
    if (state < 0) {
        return false;
    }
    if (fields[0] == "start" && fields.size() == 3) {
        m_start[state] = value;
        return true;
    }
    if (fields[0] == "trans" && fields.size() == 4 && StateIndex(fields[2]) >= 0) {
        m_trans[state][StateIndex(fields[2])] = value;
        return true;
    }
    if (fields[0] == "emit" && fields.size() == 4) {
        const std::vector<Utf8Rune> runes = DecodeUtf8(fields[2]);
        if (runes.size() != 1) {
            return false;
        }
        m_emit[state][runes[0].cp] = value;
        return true;
    }
    return false;
}

double CHmmModel::Emit(int state, uint32_t cp) const {
    const auto it = m_emit[state].find(cp);
    return it == m_emit[state].end() ? kImpossible : it->second;
}

std::vector<size_t> CHmmModel::Cut(const std::vector<Utf8Rune>& runes, size_t begin,
                                   size_t end) const {
    const size_t count = end - begin;
    if (count == 0) {
        return {};
    }
    // score[t][s]: best log probability of runes begin..begin+t ending in state s.
    std::vector<std::array<double, kStateCount>> score(count);
    std::vector<std::array<int, kStateCount>> from(count);
    for (int s = 0; s < kStateCount; ++s) {
        score[0][s] = m_start[s] + Emit(s, runes[begin].cp);
        from[0][s] = s;
    }
    for (size_t t = 1; t < count; ++t) {
        for (int s = 0; s < kStateCount; ++s) {
            double best = -std::numeric_limits<double>::infinity();
            int bestPrev = kS;
            for (int p = 0; p < kStateCount; ++p) {
                const double value = score[t - 1][p] + m_trans[p][s];
                if (value > best) {
                    best = value;
                    bestPrev = p;
                }
            }
            score[t][s] = best + Emit(s, runes[begin + t].cp);
            from[t][s] = bestPrev;
        }
    }
    // A word must be complete at the end of the run: the last state is E or S.
    int state = score[count - 1][kE] >= score[count - 1][kS] ? kE : kS;
    std::vector<int> states(count);
    for (size_t t = count; t-- > 0;) {
        states[t] = state;
        state = from[t][state];
    }
    std::vector<size_t> ends;
    for (size_t t = 0; t < count; ++t) {
        if (states[t] == kE || states[t] == kS) {
            ends.push_back(begin + t + 1);
        }
    }
    return ends;
}
