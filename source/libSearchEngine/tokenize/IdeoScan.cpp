// Character classes and the rule check of the ideograph scan (see IdeoScan.h).
#include "tokenize/IdeoScan.h"

#include <unicode/brkiter.h>
#include <unicode/rbbi.h>
#include <unicode/uniset.h>

#include <QString>
#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "log/Logger.h"

namespace sxtokenize {

namespace {

// FNV-1a of the UTF-8 source of ICU 72's root word rules (RuleBasedBreakIterator::
// getRules, 2317 bytes), the rules the classes below were worked out for.
constexpr uint64_t kRootWordRulesHash = 0x89bbc8b2b543729aULL;

// Built from the rules' own set expressions, so the classes follow ICU's character data.
const char16_t kIdeographs[] =
    u"[[[:Han:]&[\\p{Ideographic}]&[\\p{Word_Break=Other}]]-[\\p{Extended_Pictographic}]]";
// Contains every plain ideograph as well, since those are Han: U+4E00 carries both flags, value 3.
const char16_t kKanaKanji[] = u"[[:Han:][:Hiragana:]\\p{Word_Break=Katakana}]";
const char16_t kExtend[] =
    u"[[\\p{Word_Break=Extend}-[:Han:]]\\p{Word_Break=Format}\\p{Word_Break=ZWJ}]";
const char16_t kPlain[] =
    u"[[\\p{Word_Break=Other}\\p{Word_Break=MidLetter}\\p{Word_Break=MidNum}"
    u"\\p{Word_Break=MidNumLet}\\p{Word_Break=Single_Quote}\\p{Word_Break=Double_Quote}"
    u"\\p{Word_Break=WSegSpace}\\p{Word_Break=CR}\\p{Word_Break=LF}\\p{Word_Break=Newline}]"
    u"-[[:Han:][:Hiragana:]\\p{Ideographic}\\p{Extended_Pictographic}"
    u"[:LineBreak=Complex_Context:]\\uac00-\\ud7a3@]]";
// Also part of kPlain, so a space carries 8 + 16 = 24, and a carriage return likewise 8 + 32 = 40.
// Test the narrower flag before treating a character as a segment of its own.
const char16_t kSpace[] = u"[\\p{Word_Break=WSegSpace}]";
const char16_t kCR[] = u"[\\p{Word_Break=CR}]";

// Expands the six ICU sets into one flag byte per code point below kIdeoScanTableSize and keeps
// the sets for lookups above it. Nothing changes after construction, so threads can read it
// without a lock.
class CScanClasses {
public:
    CScanClasses() : m_table(kIdeoScanTableSize, 0) {
        const std::pair<const char16_t*, uint8_t> sets[] = {
            {kIdeographs, kScanIdeograph}, {kKanaKanji, kScanKanaKanji}, {kExtend, kScanExtend},
            {kPlain, kScanPlain},          {kSpace, kScanSpace},         {kCR, kScanCR},
        };
        m_sets.reserve(std::size(sets));  // no set moves once frozen
        for (const auto& [pattern, flag] : sets) {
            UErrorCode status = U_ZERO_ERROR;
            m_sets.emplace_back(icu::UnicodeString(pattern), status);
            // One failed pattern clears the flag for good; later successes cannot restore it.
            m_ok = m_ok && U_SUCCESS(status);
            m_sets.back().freeze();
            m_flags.push_back(flag);
            const icu::UnicodeSet& set = m_sets.back();
            for (int32_t r = 0; r < set.getRangeCount(); ++r) {
                // Clips a range that crosses the table's end: 0x3FFF0..0x40010 would stop at
                // 0x3FFFF. A range wholly above it gets an end below its start, and the inner loop
                // does nothing.
                const UChar32 end = std::min(set.getRangeEnd(r), kIdeoScanTableSize - 1);
                for (UChar32 c = set.getRangeStart(r); c <= end; ++c) {
                    // Or, not assignment, because the classes overlap.
                    m_table[static_cast<size_t>(c)] |= flag;
                }
            }
        }
    }

    // False when ICU could not parse a class: then nothing is scanned.
    bool IsOk() const { return m_ok; }

    const uint8_t* Table() const { return m_table.data(); }

    // Asks each set in turn, which is slower than the table but gives the same flags for any code
    // point.
    uint8_t FlagsAbove(UChar32 c) const {
        uint8_t flags = 0;
        for (size_t i = 0; i < m_sets.size(); ++i) {
            flags |= m_sets[i].contains(c) ? m_flags[i] : 0;
        }
        return flags;
    }

private:
    bool m_ok = true;
    std::vector<uint8_t> m_table;
    std::vector<icu::UnicodeSet> m_sets;
    std::vector<uint8_t> m_flags;
};

// Built on first use, exactly once even when threads race, as the language guarantees for local
// statics. The table takes 262,144 bytes.
const CScanClasses& ScanClasses() {
    static const CScanClasses classes;
    return classes;
}

// Compares the rule text ICU really loaded, not the locale's name, so a locale with tailored rules
// or an ICU with changed ones fails the test. A failed creation or an iterator that is not
// rule-based also gives false.
bool HasRootWordRules(const char* locale) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> iterator(
        icu::BreakIterator::createWordInstance(icu::Locale(locale), status));
    const auto* rules = dynamic_cast<const icu::RuleBasedBreakIterator*>(iterator.get());
    if (U_FAILURE(status) || rules == nullptr) {
        return false;
    }
    std::string source;
    rules->getRules().toUTF8String(source);
    uint64_t hash = 14695981039346656037ULL;
    for (const char c : source) {
        // Xor first, then multiply modulo 2^64. The cast matters where char is signed: byte 0xE4
        // would otherwise be sign-extended and alter the upper bits of the hash.
        hash = (hash ^ static_cast<uint8_t>(c)) * 1099511628211ULL;
    }
    return hash == kRootWordRulesHash;
}

}  // namespace

const uint8_t* IdeoScanTable() {
    return ScanClasses().Table();
}

uint8_t IdeoScanFlagsAbove(UChar32 c) {
    return ScanClasses().FlagsAbove(c);
}

// locale must not be null, as it becomes a std::string key. The lock is held during the check too,
// so threads asking for the same new locale do the work once.
bool CanScanIdeographs(const char* locale) {
    static std::mutex mutex;
    static std::map<std::string, bool> known;
    const std::lock_guard<std::mutex> lock(mutex);
    const auto it = known.find(locale);
    if (it != known.end()) {
        return it->second;
    }
    // With a class that did not parse, the flags are unusable, so the locale's rules are not even
    // loaded.
    const bool fits = ScanClasses().IsOk() && HasRootWordRules(locale);
    if (!fits) {
        SX_LOG(QStringLiteral("The word rules of locale \"%1\" are not the ones the ideograph "
                              "scan knows: the tokenizers leave every ideograph to ICU there")
                   .arg(QString::fromUtf8(locale)));
    }
    // Stores a negative answer as well, so the message above appears once per locale in a process.
    return known[locale] = fits;
}

}  // namespace sxtokenize
