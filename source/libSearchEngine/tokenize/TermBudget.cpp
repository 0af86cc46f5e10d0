// Distinct-term cap of a tokenizer cursor; see the header.
#include "tokenize/TermBudget.h"

#include <atomic>

namespace {

constexpr size_t kInitialSlots = 4096;

std::atomic<size_t> g_maxTermsForTest{0};
thread_local bool t_capReached = false;

// FNV-1a over the bytes, then a final mix so that the low bits, which pick the
// slot, depend on every byte.
uint64_t HashTerm(const char* term, int bytes) {
    uint64_t hash = 0xCBF29CE484222325ULL;
    for (int i = 0; i < bytes; ++i) {
        hash = (hash ^ static_cast<unsigned char>(term[i])) * 0x100000001B3ULL;
    }
    hash ^= hash >> 33;
    hash *= 0xFF51AFD7ED558CCDULL;
    hash ^= hash >> 33;
    return hash == 0 ? 1 : hash;  // 0 marks a free slot
}

}  // namespace

CTermBudget::CTermBudget(int inputBytes)
    : m_bTracking(inputBytes > kTrackedInputBytes), m_nMaxTerms(MaxDistinctTerms()) {}

size_t CTermBudget::MaxDistinctTerms() {
    const size_t lowered = g_maxTermsForTest.load(std::memory_order_relaxed);
    return lowered != 0 ? lowered : kMaxDistinctTerms;
}

void CTermBudget::SetMaxDistinctTermsForTest(size_t maxTerms) {
    g_maxTermsForTest.store(maxTerms, std::memory_order_relaxed);
}

bool CTermBudget::TakeCapReached() {
    const bool reached = t_capReached;
    t_capReached = false;
    return reached;
}

bool CTermBudget::AdmitTracked(const char* term, int bytes) {
    if (m_slots.empty()) {
        m_slots.assign(kInitialSlots, 0);
    }
    if (Insert(HashTerm(term, bytes))) {
        return true;
    }
    t_capReached = true;
    return false;
}

// True when hash is known or was added; false when the cap keeps it out.
bool CTermBudget::Insert(uint64_t hash) {
    const size_t mask = m_slots.size() - 1;
    size_t slot = static_cast<size_t>(hash) & mask;
    while (m_slots[slot] != 0) {
        if (m_slots[slot] == hash) {
            return true;
        }
        slot = (slot + 1) & mask;
    }
    if (m_nTerms >= m_nMaxTerms) {
        return false;
    }
    m_slots[slot] = hash;
    ++m_nTerms;
    if (m_nTerms * 4 > m_slots.size() * 3) {  // keep probes short: at most 3/4 full
        Grow();
    }
    return true;
}

void CTermBudget::Grow() {
    std::vector<uint64_t> old(m_slots.size() * 2, 0);
    old.swap(m_slots);
    const size_t mask = m_slots.size() - 1;
    for (const uint64_t hash : old) {
        if (hash == 0) {
            continue;
        }
        size_t slot = static_cast<size_t>(hash) & mask;
        while (m_slots[slot] != 0) {
            slot = (slot + 1) & mask;
        }
        m_slots[slot] = hash;
    }
}
