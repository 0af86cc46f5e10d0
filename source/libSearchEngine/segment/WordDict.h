// The segmenter's prefix dictionary: every word of the main and user dictionaries with
// its frequency, as a trie over runes (Utf8Runes.h keys), so a scan walks a text one
// rune at a time and stops at the first rune that no word continues with. Nodes are
// numbered from the root (0); a node is a word when its frequency is above 0, else
// only the prefix of longer words. The edges live in one open-addressing table keyed
// by (node, rune): a step is one hash probe, with no string made; the first step
// from the root is an array lookup. Read-only after Load; any thread.
//
// Main dictionary lines: "word frequency [tag]", fields separated by spaces; the
// frequency is a non-negative number. User dictionary lines: "word [frequency] [tag]";
// a word without a frequency gets the main dictionary's median frequency, so it can
// win against splitting. A user word replaces the main dictionary's entry.
#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "segment/Utf8Runes.h"

class CWordDict {
public:
    static constexpr uint32_t kRoot = 0;
    static constexpr uint32_t kNoNode = 0;  // the root is nobody's child

    CWordDict();

    // False with a reason ("<file>:<line>: <why>") when a file cannot be read or a
    // line is malformed.
    bool Load(const QString& mainPath, const QString& userPath, std::string& error);

    // The node reached from node by the rune with the given key; kNoNode when no word
    // continues that way.
    uint32_t Child(uint32_t node, uint32_t runeKey) const {
        if (node == kRoot && runeKey < kRootTableSize) {
            return m_rootChildren[runeKey];
        }
        const Edge* edges = m_edges.data();
        for (size_t slot = Slot(node, runeKey);; slot = (slot + 1) & m_mask) {
            const Edge& edge = edges[slot];
            if (edge.child == kNoNode) {
                return kNoNode;
            }
            if (edge.parent == node && edge.rune == runeKey) {
                return edge.child;
            }
        }
    }

    // The word's frequency; 0 for a node that only begins longer words.
    double Frequency(uint32_t node) const { return m_freq[node]; }

    // The node of a whole UTF-8 string; kNoNode when it begins no word.
    uint32_t Find(std::string_view word) const;

    bool Contains(std::string_view word) const;

    // log(frequency / total) of a word's node; an unknown word or a mere prefix counts
    // as frequency 1.
    double LogProbability(uint32_t node) const;

private:
    struct Edge {
        uint32_t parent;
        uint32_t rune;
        uint32_t child;  // kNoNode: a free slot
    };

    size_t Slot(uint32_t node, uint32_t runeKey) const {
        uint64_t key = (static_cast<uint64_t>(node) << 32) | runeKey;
        key ^= key >> 29;  // mixes the node into the low bits before the multiply
        return static_cast<size_t>((key * 0x9E3779B97F4A7C15ULL) >> m_shift);
    }

    void Clear();
    bool LoadFile(const QString& path, bool user, std::string& error);
    void AddWord(std::string_view word, double frequency);
    uint32_t AddChild(uint32_t node, uint32_t runeKey);
    void Grow();

    // The root's children among the BMP, where every walk begins: an array, not the
    // table (256 KB).
    static constexpr uint32_t kRootTableSize = 0x10000;
    std::vector<uint32_t> m_rootChildren;
    std::vector<Edge> m_edges;  // capacity a power of two, at most half full
    size_t m_mask = 0;
    int m_shift = 64;
    size_t m_edgeCount = 0;
    std::vector<double> m_freq;  // per node
    double m_total = 0;
    double m_logTotal = 0;
    double m_medianFreq = 1;
};
