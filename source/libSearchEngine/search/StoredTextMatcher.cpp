// Regular-expression matching on stored UTF-8; see StoredTextMatcher.h.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "search/StoredTextMatcher.h"

#include <pcre2.h>

#include <QChar>
#include <cstdint>
#include <cstring>

namespace {

// QRegularExpression's JIT stack: 32 KiB growing to 512 KiB.
constexpr std::size_t kJitStackStart = 32 * 1024;
constexpr std::size_t kJitStackMax = 512 * 1024;
constexpr uint64_t kHighBits = 0x8080808080808080ULL;

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// U+FDD0..U+FDEF and the last two code points of every plane.
bool IsNonCharacter(uint32_t cp) {
    return (cp >= 0xFDD0 && cp <= 0xFDEF) || (cp & 0xFFFE) == 0xFFFE;
}

// Decodes the well-formed sequence at s (at most left bytes) into cp; its length,
// or 0 when it is malformed, overlong, a surrogate, above U+10FFFF or a noncharacter.
int DecodeStrict(const unsigned char* s, std::size_t left, uint32_t& cp) {
    const unsigned char lead = s[0];
    int length = 0;
    uint32_t minimum = 0;
    if (lead < 0x80) {
        cp = lead;
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, cp = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, cp = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, cp = lead & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    if (static_cast<std::size_t>(length) > left) {
        return 0;
    }
    for (int i = 1; i < length; ++i) {
        if (!IsContinuation(s[i])) {
            return 0;
        }
        cp = (cp << 6) | (s[i] & 0x3F);
    }
    const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
    if (cp < minimum || cp > 0x10FFFF || surrogate || IsNonCharacter(cp)) {
        return 0;
    }
    return length;
}

// Whether the bytes are plain UTF-8 in the sense of the header (no leading BOM).
bool IsPlainUtf8(const unsigned char* s, std::size_t length) {
    if (length >= 3 && s[0] == 0xEF && s[1] == 0xBB && s[2] == 0xBF) {
        return false;
    }
    std::size_t i = 0;
    while (i < length) {
        if (length - i >= 8) {
            uint64_t word;
            std::memcpy(&word, s + i, sizeof(word));
            if ((word & kHighBits) == 0) {
                i += 8;
                continue;
            }
        }
        uint32_t cp;
        const int step = DecodeStrict(s + i, length - i, cp);
        if (step == 0) {
            return false;
        }
        i += step;
    }
    return true;
}

// The first index of [begin, end) whose code point is not white space.
std::size_t SkipLeadingSpace(const unsigned char* s, std::size_t begin, std::size_t end) {
    while (begin < end) {
        uint32_t cp;
        const int step = DecodeStrict(s + begin, end - begin, cp);
        if (!QChar::isSpace(cp)) {
            break;
        }
        begin += step;
    }
    return begin;
}

// The end of [begin, end) without its trailing white space.
std::size_t SkipTrailingSpace(const unsigned char* s, std::size_t begin, std::size_t end) {
    while (end > begin) {
        std::size_t start = end - 1;
        while (start > begin && IsContinuation(s[start])) {
            --start;
        }
        uint32_t cp;
        DecodeStrict(s + start, end - start, cp);
        if (!QChar::isSpace(cp)) {
            break;
        }
        end = start;
    }
    return end;
}

}  // namespace

CStoredTextMatcher::Scratch::Scratch(const CStoredTextMatcher& matcher) {
    if (matcher.m_code == nullptr) {
        return;
    }
    m_data = pcre2_match_data_create_from_pattern(matcher.m_code, nullptr);
    m_context = pcre2_match_context_create(nullptr);
    m_stack = pcre2_jit_stack_create(kJitStackStart, kJitStackMax, nullptr);
    if (m_context != nullptr && m_stack != nullptr) {
        pcre2_jit_stack_assign(m_context, nullptr, m_stack);
    }
}

CStoredTextMatcher::Scratch::~Scratch() {
    pcre2_jit_stack_free(m_stack);
    pcre2_match_context_free(m_context);
    pcre2_match_data_free(m_data);
}

CStoredTextMatcher::CStoredTextMatcher(const QString& pattern) : m_regex(pattern) {
    m_regex.optimize();
    m_valid = m_regex.isValid();
    if (!m_valid || !pattern.isValidUtf16()) {
        return;
    }
    const QByteArray utf8 = pattern.toUtf8();
    int error = 0;
    PCRE2_SIZE offset = 0;
    // QRegularExpression compiles with PCRE2_UTF alone; \C is refused here because
    // it counts code units, which differ between UTF-8 and UTF-16.
    m_code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(utf8.constData()), utf8.size(),
                           PCRE2_UTF | PCRE2_NEVER_BACKSLASH_C, &error, &offset, nullptr);
    if (m_code != nullptr) {
        pcre2_jit_compile(m_code, PCRE2_JIT_COMPLETE);  // without JIT it still matches
    }
}

CStoredTextMatcher::~CStoredTextMatcher() {
    pcre2_code_free(m_code);
}

bool CStoredTextMatcher::Matches(const char* text, Scratch& scratch) const {
    if (!m_valid) {
        return false;
    }
    const std::size_t length = std::strlen(text);
    const int byBytes = MatchBytes(text, length, scratch);
    if (byBytes >= 0) {
        return byBytes == 1;
    }
    return m_regex.match(QString::fromUtf8(text, static_cast<int>(length)).trimmed()).hasMatch();
}

int CStoredTextMatcher::MatchBytes(const char* text, std::size_t length, Scratch& scratch) const {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    if (m_code == nullptr || scratch.m_data == nullptr || !IsPlainUtf8(bytes, length)) {
        return -1;
    }
    const std::size_t begin = SkipLeadingSpace(bytes, 0, length);
    const std::size_t end = SkipTrailingSpace(bytes, begin, length);
    // Checked above, so PCRE2 need not check it again.
    const int rc = pcre2_match(m_code, bytes + begin, end - begin, 0, PCRE2_NO_UTF_CHECK,
                               scratch.m_data, scratch.m_context);
    if (rc >= 0) {
        return 1;
    }
    return rc == PCRE2_ERROR_NOMATCH ? 0 : -1;
}
