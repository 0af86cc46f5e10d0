// Latin word boundaries of ICU's root word rules; see the header. These are the
// Unicode word-break rules with ICU's root tailoring, restricted to Latin text:
// no Latin character extends or formats another, so every decision depends on
// the two characters around a position and, for '.', '\'', ',' and ';', on the
// one character beyond.
#include "tokenize/LatinWordBreak.h"

#include "tokenize/TokenizerCommon.h"

#include <cstdint>
#include <vector>

namespace sxtokenize {
namespace {

enum WordClass : uint8_t {
    kOther,         // a segment of its own, joins nothing
    kLetter,        // A-Z, a-z, '@', the Latin letters from U+00C0
    kNumeric,       // 0-9
    kExtendNumLet,  // '_'
    kMidNum,        // ',' ';' between digits
    kMidNumLet,     // '.' '\'' between letters or between digits
    kSpace,         // ' '
    kLineBreak,     // CR, LF, VT, FF
};

constexpr WordClass ClassOfUnit(unsigned unit) {
    if ((unit >= 'a' && unit <= 'z') || (unit >= 'A' && unit <= 'Z') || unit == '@') {
        return kLetter;
    }
    if (unit >= '0' && unit <= '9') {
        return kNumeric;
    }
    switch (unit) {
        case ',':
        case ';':
            return kMidNum;
        case '.':
        case '\'':
            return kMidNumLet;
        case '_':
            return kExtendNumLet;
        case ' ':
            return kSpace;
        case '\r':
        case '\n':
        case '\v':
        case '\f':
            return kLineBreak;
        default:
            return kOther;
    }
}

constexpr unsigned kLatinEnd = 0x250;

// Classes of every unit below U+0250; only Latin units are ever looked up.
struct ClassTable {
    WordClass classes[kLatinEnd];
    constexpr ClassTable() : classes() {
        for (unsigned unit = 0; unit < kLatinEnd; ++unit) {
            classes[unit] = unit < 0x80 ? ClassOfUnit(unit) : kLetter;
        }
    }
};

constexpr ClassTable kClasses;

inline WordClass ClassOf(UChar unit) {
    return kClasses.classes[unit];
}

// Letters, digits and '_' join each other in any order.
inline bool IsWordPart(WordClass wordClass) {
    return static_cast<uint8_t>(wordClass - kLetter) <= kExtendNumLet - kLetter;
}

// True when mid, standing between the classes before and after, keeps them in one
// word: a letter '.' letter, or a digit '.' / ',' digit.
inline bool JoinsAcross(WordClass before, WordClass mid, WordClass after) {
    if (before == kLetter) {
        return mid == kMidNumLet && after == kLetter;
    }
    return before == kNumeric && after == kNumeric && (mid == kMidNumLet || mid == kMidNum);
}

int WordEnd(const UChar* units, int start, int limit) {
    WordClass previous = ClassOf(units[start]);
    int i = start + 1;
    while (i < limit) {
        const WordClass current = ClassOf(units[i]);
        if (IsWordPart(current)) {
            previous = current;
            ++i;
            continue;
        }
        if (i + 1 >= limit || !JoinsAcross(previous, current, ClassOf(units[i + 1]))) {
            return i;
        }
        previous = ClassOf(units[i + 1]);
        i += 2;
    }
    return i;
}

// The compiled word rules of a locale; empty when ICU cannot give them.
std::vector<uint8_t> WordRules(const char* locale) {
    UErrorCode status = U_ZERO_ERROR;
    BreakIteratorPtr iterator(ubrk_open(UBRK_WORD, locale, nullptr, 0, &status));
    if (U_FAILURE(status)) {
        return {};
    }
    const int32_t length = ubrk_getBinaryRules(iterator.get(), nullptr, 0, &status);
    if (U_FAILURE(status) || length <= 0) {
        return {};
    }
    std::vector<uint8_t> rules(static_cast<size_t>(length));
    ubrk_getBinaryRules(iterator.get(), rules.data(), length, &status);
    return U_SUCCESS(status) ? rules : std::vector<uint8_t>();
}

}  // namespace

bool IsHardBreak(UChar before, UChar after) {
    if (before >= 0x80 || after >= 0x80) {
        return false;
    }
    const WordClass left = ClassOf(before);
    const WordClass right = ClassOf(after);
    if (left == kSpace && right == kSpace) {
        return false;
    }
    if (before == u'\r' && after == u'\n') {
        return false;
    }
    return left == kOther || left == kSpace || left == kLineBreak || right == kOther ||
           right == kSpace || right == kLineBreak;
}

int NextLatinBoundary(const UChar* units, int start, int limit) {
    const WordClass first = ClassOf(units[start]);
    if (IsWordPart(first)) {
        return WordEnd(units, start, limit);
    }
    int end = start + 1;
    if (first == kSpace) {
        while (end < limit && units[end] == u' ') {
            ++end;
        }
    } else if (units[start] == u'\r' && end < limit && units[end] == u'\n') {
        ++end;
    }
    return end;
}

bool HasRootWordRules(const char* locale) {
    if (locale == nullptr || *locale == '\0') {
        return true;
    }
    const std::vector<uint8_t> rules = WordRules(locale);
    return !rules.empty() && rules == WordRules("");
}

}  // namespace sxtokenize
