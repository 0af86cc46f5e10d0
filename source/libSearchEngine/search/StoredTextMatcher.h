// Matches one regular expression against documents' stored content (UTF-8, as the
// index returns it) with exactly the answer of
//     QRegularExpression(pattern) (no options, optimised)
//         .match(QString::fromUtf8(text).trimmed()).hasMatch()
// but, where that answer cannot differ, without making a QString: the pattern is
// also compiled with PCRE2's 8-bit library (the 16-bit one is what
// QRegularExpression runs on; same options, UTF mode, JIT) and matched on the bytes
// between the text's leading and trailing white space (QChar::isSpace).
// The QString path answers instead for:
//   - a pattern the 8-bit library does not take alike (\C, which counts code units;
//     a pattern that is not valid UTF-16);
//   - a text that is not plain UTF-8 (malformed or overlong sequences, surrogates,
//     noncharacters, a leading byte-order mark, which fromUtf8 drops);
//   - a match that ends in a PCRE2 error (match or JIT stack limits).
// An invalid expression matches nothing.
//
// Threads: made on one thread, then shared read-only by any number of threads,
// each with a Scratch of its own.
#pragma once

#include <QRegularExpression>
#include <QString>
#include <cstddef>

struct pcre2_real_code_8;
struct pcre2_real_match_data_8;
struct pcre2_real_match_context_8;
struct pcre2_real_jit_stack_8;

class CStoredTextMatcher {
public:
    // Per-thread match state of the byte path.
    class Scratch {
    public:
        explicit Scratch(const CStoredTextMatcher& matcher);
        ~Scratch();
        Scratch(const Scratch&) = delete;
        Scratch& operator=(const Scratch&) = delete;

    private:
        friend class CStoredTextMatcher;
        pcre2_real_match_data_8* m_data = nullptr;
        pcre2_real_match_context_8* m_context = nullptr;
        pcre2_real_jit_stack_8* m_stack = nullptr;
    };

    explicit CStoredTextMatcher(const QString& pattern);
    ~CStoredTextMatcher();
    CStoredTextMatcher(const CStoredTextMatcher&) = delete;
    CStoredTextMatcher& operator=(const CStoredTextMatcher&) = delete;

    bool IsValid() const { return m_valid; }
    // Whether text (UTF-8, up to its first NUL) holds a match; see above.
    bool Matches(const char* text, Scratch& scratch) const;

private:
    // 1 match, 0 no match, -1 the byte path cannot answer.
    int MatchBytes(const char* text, std::size_t length, Scratch& scratch) const;

    QRegularExpression m_regex;
    bool m_valid = false;
    pcre2_real_code_8* m_code = nullptr;  // null: every text takes the QString path
};
