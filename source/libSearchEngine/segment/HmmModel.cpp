// Loading the HMM tables and Viterbi decoding (see HmmModel.h).
#include "segment/HmmModel.h"

#include <limits>

#include "segment/SegmentFiles.h"

namespace {

// Stands for log(0): low enough that no real path ever loses to it, small enough that
// sums of a few thousand terms stay finite.
constexpr double kImpossible = -3.14e100;

int StateIndex(std::string_view name) {
    // The position in "BMES" equals the State value, so "E" gives 2, which is kE. A letter not
    // found gives npos, which the cast turns into -1.
    static const std::string_view kNames = "BMES";
    return name.size() == 1 ? static_cast<int>(kNames.find(name[0])) : -1;
}

}  // namespace

bool CHmmModel::Load(const QString& path, std::string& error) {
    // Zero would be log(1), a certainty, so whatever the file leaves out has to start at
    // kImpossible instead.
    m_start.fill(kImpossible);
    for (auto& row : m_trans) {
        row.fill(kImpossible);
    }
    int starts = 0;
    const bool read = ReadTextLines(path, error, [&](int number, std::string_view line) {
        const LineFields fields = SplitFields(line, '\t');
        if (!ParseRecord(fields)) {
            error = path.toStdString() + ":" + std::to_string(number) + ": bad record";
            return false;
        }
        starts += fields.items[0] == "start" ? 1 : 0;
        return true;
    });
    if (!read) {
        return false;
    }
    if (starts < kStateCount) {
        error = path.toStdString() + ": the four \"start\" records are required";
        return false;
    }
    return true;
}

bool CHmmModel::ParseRecord(const LineFields& fields) {
    double value = 0;
    // The value is the last field for either length: "start" records have three fields, "trans"
    // and "emit" records four.
    if (fields.count < 3 || fields.count > 4 || !ParseNumber(fields.last, value)) {
        return false;
    }
    const int state = StateIndex(fields.items[1]);
    if (state < 0) {
        return false;
    }
    const std::string_view kind = fields.items[0];
    if (kind == "start" && fields.count == 3) {
        m_start[state] = value;
        return true;
    }
    if (kind == "trans" && fields.count == 4 && StateIndex(fields.items[2]) >= 0) {
        m_trans[state][StateIndex(fields.items[2])] = value;
        return true;
    }
    if (kind == "emit" && fields.count == 4) {
        // The table is keyed by code point, as Cut looks it up, so a field that decodes to none or
        // several is a bad record.
        const std::vector<Utf8Rune> runes = DecodeUtf8(std::string(fields.items[2]));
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

// Viterbi in two passes: forward, keeping for each rune and state the best score and the state it
// came from, then backward from the better final state. As that state is E or S, the last end
// returned equals the parameter end and the words cover the whole range.
std::vector<size_t> CHmmModel::Cut(const std::vector<Utf8Rune>& runes, size_t begin,
                                   size_t end) const {
    const size_t count = end - begin;
    // The code below reads score[0] and score[count - 1], so an empty range must leave here.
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
            // Lower than any finite sum, so the first previous state is taken even when its path
            // is impossible; on a tie the lower state stays.
            double best = -std::numeric_limits<double>::infinity();
            int bestPrev = kS;
            for (int p = 0; p < kStateCount; ++p) {
                const double value = score[t - 1][p] + m_trans[p][s];
                if (value > best) {
                    best = value;
                    bestPrev = p;
                }
            }
            // The emission does not depend on the previous state, so it is added once, after the
            // maximum is found.
            score[t][s] = best + Emit(s, runes[begin + t].cp);
            from[t][s] = bestPrev;
        }
    }
    // A word must be complete at the end of the run: the last state is E or S.
    int state = score[count - 1][kE] >= score[count - 1][kS] ? kE : kS;
    std::vector<int> states(count);
    // from[t][state] is the state at t - 1, so the path is read from the end. At t = 0 it returns
    // the state itself, and that value is not used again.
    for (size_t t = count; t-- > 0;) {
        states[t] = state;
        state = from[t][state];
    }
    std::vector<size_t> ends;
    for (size_t t = 0; t < count; ++t) {
        if (states[t] == kE || states[t] == kS) {
            // Ends are exclusive and count from the start of runes, not from begin: with begin 4
            // and states B E S they are 6 and 7.
            ends.push_back(begin + t + 1);
        }
    }
    return ends;
}
