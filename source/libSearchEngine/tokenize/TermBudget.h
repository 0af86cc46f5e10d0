// Bounds the distinct terms one tokenizer cursor hands out for a large input.
// SQLite's full-text table keeps every distinct term of the row being written in a
// hash (~250 bytes a term) until the whole row is written, so a document of
// hundreds of thousands of distinct "words" (a generated list, a dump of ids) would
// take hundreds of MiB. Above kTrackedInputBytes a cursor remembers the 64-bit
// hashes of the terms it handed out; once kMaxDistinctTerms are known, a term not
// among them is skipped (its position still counts), while known ones keep coming,
// so every occurrence of the first words is found and phrases over them still
// match. A hash collision only lets an unseen term through, never drops a seen one.
// One budget per cursor, used on the cursor's thread; the flag that a cap was
// reached is kept per thread, for the index writer that runs the statement.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CTermBudget {
public:
    // An input of at most 1 MiB of UTF-8 holds at most a few hundred thousand
    // tokens, and far fewer distinct ones (short terms are few: there are only
    // 46,656 of three letters or digits), so the term hash stays small enough
    // below it: queries and nearly every document pay nothing.
    static constexpr int kTrackedInputBytes = 1 << 20;
    // Far above any natural-language document's vocabulary; bounds the term hash
    // of one row to ~75 MiB.
    static constexpr size_t kMaxDistinctTerms = 300000;

    // Tracks terms only when inputBytes exceeds kTrackedInputBytes.
    explicit CTermBudget(int inputBytes);

    // True when the term may be handed out: its input is small, it was handed out
    // before, or the cap leaves room for it (it is then remembered).
    bool Admit(const char* term, int bytes) { return !m_bTracking || AdmitTracked(term, bytes); }

    // The cap in force: kMaxDistinctTerms unless a test lowered it.
    static size_t MaxDistinctTerms();
    // Lowers the cap for cursors opened from now on (0 restores it), so tests can
    // reach it with small inputs of every tokenizer.
    static void SetMaxDistinctTermsForTest(size_t maxTerms);

    // True when a cursor on this thread skipped a term for the cap since the last
    // call; clears the flag.
    static bool TakeCapReached();

private:
    bool AdmitTracked(const char* term, int bytes);
    bool Insert(uint64_t hash);
    void Grow();

    bool m_bTracking = false;
    size_t m_nMaxTerms = 0;
    size_t m_nTerms = 0;
    std::vector<uint64_t> m_slots;  // open addressing; 0 marks a free slot
};
