// Loading and querying the prefix dictionary (see WordDict.h).
#include "segment/WordDict.h"

#include <QString>
#include <algorithm>
#include <cmath>

#include "segment/SegmentFiles.h"

namespace {

// Stores the dictionary as a trie whose nodes are indexes into m_freq, where frequency 0 marks a
// prefix that is no word itself. Children of the root with small keys sit in a direct table; the
// other edges share one hash table with linear probing, keyed by parent and rune. Load fills it
// from the main file, then the user file, and fixes the log total last; lookups need that to have
// succeeded.
constexpr int kInitialBits = 10;

}  // namespace

CWordDict::CWordDict() {
    Clear();
}

void CWordDict::Clear() {
    m_rootChildren.assign(kRootTableSize, kNoNode);
    m_edges.assign(size_t{1} << kInitialBits, Edge{0, 0, kNoNode});
    // Mask and shift follow the table size, a power of two: 1024 slots give 1023 and 54. Grow must
    // keep all three in step.
    m_mask = m_edges.size() - 1;
    m_shift = 64 - kInitialBits;
    m_edgeCount = 0;
    m_freq.assign(1, 0.0);  // the root
    m_total = 0;
}

bool CWordDict::Load(const QString& mainPath, const QString& userPath, std::string& error) {
    Clear();
    if (!LoadFile(mainPath, false, error)) {
        return false;
    }
    // Tested before the user file is read, so user words cannot make up for an empty main
    // dictionary.
    if (m_total <= 0) {
        error = mainPath.toStdString() + ": no word with a positive frequency";
        return false;
    }
    if (!LoadFile(userPath, true, error)) {
        return false;
    }
    // Taken after both files, because user words change m_total too.
    m_logTotal = std::log(m_total);
    return true;
}

bool CWordDict::LoadFile(const QString& path, bool user, std::string& error) {
    std::vector<double> frequencies;
    const bool read = ReadTextLines(path, error, [&](int number, std::string_view line) {
        const LineFields fields = SplitFields(line, ' ');
        double frequency = m_medianFreq;
        const bool hasFrequency = fields.count > 1 && ParseNumber(fields.items[1], frequency);
        if (fields.count == 0 || (!user && !hasFrequency) || frequency < 0) {
            error = path.toStdString() + ":" + std::to_string(number) +
                    ": expected \"word frequency [tag]\"";
            return false;
        }
        // Tests hasFrequency again because a failed parse may have left a partial number in
        // frequency. A user line with no number in its second field gets the main file's median.
        AddWord(fields.items[0], hasFrequency ? frequency : m_medianFreq);
        frequencies.push_back(frequency);
        return true;
    });
    if (!read) {
        return false;
    }
    if (!user && !frequencies.empty()) {
        // For an even count this is the upper middle: 1, 2, 3, 9 gives 3. The floor of 1 below
        // keeps user words without a frequency from becoming mere prefixes.
        auto middle = frequencies.begin() + frequencies.size() / 2;
        std::nth_element(frequencies.begin(), middle, frequencies.end());
        m_medianFreq = std::max(1.0, *middle);
    }
    return true;
}

void CWordDict::AddWord(std::string_view word, double frequency) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(word.data());
    const auto length = static_cast<int32_t>(word.size());
    uint32_t node = kRoot;
    for (int32_t i = 0; i < length;) {
        node = AddChild(node, NextRuneKey(bytes, i, length));
    }
    // The reference is taken only after the loop, since AddChild can reallocate m_freq. A repeated
    // word replaces its frequency: going from 5 to 8 adds 3 to the total.
    double& stored = m_freq[node];
    m_total += frequency - stored;
    stored = frequency;
}

uint32_t CWordDict::AddChild(uint32_t node, uint32_t runeKey) {
    const uint32_t existing = Child(node, runeKey);
    if (existing != kNoNode) {
        return existing;
    }
    const auto child = static_cast<uint32_t>(m_freq.size());
    m_freq.push_back(0.0);
    if (node == kRoot && runeKey < kRootTableSize) {
        m_rootChildren[runeKey] = child;
        return child;
    }
    // Keeps the table at most half full, so probing always meets a free slot: 1024 slots take 512
    // edges and the next one doubles the table. This has to happen before Slot, whose result
    // depends on the size.
    if ((m_edgeCount + 1) * 2 > m_edges.size()) {
        Grow();
    }
    size_t slot = Slot(node, runeKey);
    while (m_edges[slot].child != kNoNode) {
        slot = (slot + 1) & m_mask;
    }
    m_edges[slot] = {node, runeKey, child};
    ++m_edgeCount;
    return child;
}

void CWordDict::Grow() {
    std::vector<Edge> old(m_edges.size() * 2, Edge{0, 0, kNoNode});
    old.swap(m_edges);
    m_mask = m_edges.size() - 1;
    --m_shift;
    for (const Edge& edge : old) {
        if (edge.child == kNoNode) {
            continue;
        }
        // Every edge is placed anew because its slot depends on the table size; node numbers stay
        // the same, so m_freq and m_rootChildren need no change.
        size_t slot = Slot(edge.parent, edge.rune);
        while (m_edges[slot].child != kNoNode) {
            slot = (slot + 1) & m_mask;
        }
        m_edges[slot] = edge;
    }
}

uint32_t CWordDict::Find(std::string_view word) const {
    const auto* bytes = reinterpret_cast<const uint8_t*>(word.data());
    const auto length = static_cast<int32_t>(word.size());
    uint32_t node = kRoot;  // the empty word: the root, which is kNoNode too
    for (int32_t i = 0; i < length;) {
        node = Child(node, NextRuneKey(bytes, i, length));
        // Going on would restart at the root, and an unknown character followed by a known word
        // would be found as that word.
        if (node == kNoNode) {
            break;
        }
    }
    return node;
}

bool CWordDict::Contains(std::string_view word) const {
    // An unknown word ends at the root, whose frequency is 0, so it fails the test just as a mere
    // prefix does.
    return m_freq[Find(word)] > 0;
}

double CWordDict::LogProbability(uint32_t node) const {
    // Counting as 1 keeps the logarithm finite for kNoNode and prefixes; with a total of 1000 that
    // is log(1/1000), about -6.9.
    const double frequency = m_freq[node] > 0 ? m_freq[node] : 1.0;
    return std::log(frequency) - m_logTotal;
}
