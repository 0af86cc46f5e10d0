// Segments of one "sxj" cursor's text (see IdeoSegments.h).
#include "tokenize/IdeoSegments.h"

#include <cstring>

#include "segment/Utf8Runes.h"
#include "tokenize/IdeoScan.h"

using namespace sxtokenize;

bool CIdeoSegments::Open(const char* locale, const char* text, int length, bool scan) {
    m_text = reinterpret_cast<const uint8_t*>(text);
    m_length = length;
    m_scan = scan;
    m_flags = scan ? IdeoScanTable() : nullptr;
    UErrorCode status = U_ZERO_ERROR;
    m_iterator.reset(ubrk_open(UBRK_WORD, locale, nullptr, 0, &status));
    if (U_FAILURE(status)) {
        return false;
    }
    return m_scan || StartIcu(0, length);
}

// Next, once ICU's stretch (if any) is exhausted.
CIdeoSegments::Result CIdeoSegments::NextOfOtherPieces(WordSegment& segment) {
    for (;;) {
        switch (m_piece) {
            case Piece::Icu:
                return Next(segment);
            case Piece::Plain:
                if (m_at < m_pieceEnd) {
                    segment = NextPlain();
                    return Result::Segment;
                }
                m_piece = Piece::None;
                break;
            case Piece::Run:
                segment = {m_pieceStart, m_pieceEnd, kStatusIdeoMin};
                m_piece = Piece::None;
                return Result::Segment;
            case Piece::None:
                if (!StartPiece()) {
                    return m_failed ? Result::Failed : Result::Done;
                }
                break;
        }
    }
}

// Makes the next piece current: a pending run, else the gap before the next run (or
// before the end) and the run after it; false when the text is exhausted.
bool CIdeoSegments::StartPiece() {
    if (m_hasRun) {
        m_hasRun = false;
        m_piece = Piece::Run;
        m_pieceStart = m_runStart;
        m_pieceEnd = m_runEnd;
        m_next = m_runEnd;
        return true;
    }
    if (!m_scan || m_next >= m_length) {
        return false;  // without the scan, ICU's stretch was the whole text
    }
    bool gapPlain = true;
    m_hasRun = FindRun(m_runStart, m_runEnd, gapPlain);
    const int gapStart = m_next;
    const int gapEnd = m_hasRun ? m_runStart : m_length;
    if (gapEnd == gapStart) {
        return StartPiece();  // the run starts right here
    }
    if (!gapPlain) {
        m_failed = !StartIcu(gapStart, gapEnd);
        return !m_failed;
    }
    m_piece = Piece::Plain;
    m_pieceStart = gapStart;
    m_pieceEnd = gapEnd;
    m_at = gapStart;
    m_next = gapEnd;
    return true;
}

// Scans on for the next run of plain ideographs that is a segment of its own: not
// after Han or kana, not before Han, kana or an extending character. gapPlain tells
// whether everything scanned before the run splits without ICU.
bool CIdeoSegments::FindRun(int& runStart, int& runEnd, bool& gapPlain) {
    int at = m_scanAt;
    bool afterKanaKanji = m_afterKanaKanji;
    bool plain = gapPlain;
    bool found = false;
    while (at < m_length && !found) {
        if (m_text[at] < 0x80) {  // ASCII: neither Han nor kana
            afterKanaKanji = false;
            if (!plain) {
                at = SkipAscii(at);
                continue;
            }
            plain = (m_flags[m_text[at++]] & kScanPlain) != 0;
            continue;
        }
        int next = at;
        const uint8_t flags = IdeoScanFlags(m_flags, NextRuneKey(m_text, next, m_length));
        if ((flags & kScanIdeograph) == 0 || afterKanaKanji) {
            plain = plain && (flags & kScanPlain) != 0;
            afterKanaKanji = (flags & kScanKanaKanji) != 0;
            at = next;
            continue;
        }
        uint8_t after = 0;
        const int end = IdeographsEnd(next, after);
        found = (after & (kScanKanaKanji | kScanExtend)) == 0;
        if (found) {
            runStart = at;
            runEnd = end;
        } else {
            plain = false;  // the run joins what follows: ICU takes it with the gap
        }
        at = end;
        afterKanaKanji = true;
    }
    m_scanAt = at;
    m_afterKanaKanji = afterKanaKanji;
    gapPlain = plain;
    return found;
}

// The end of the plain ideographs from at on; after = the flags of the character
// there, 0 at the end of the text.
int CIdeoSegments::IdeographsEnd(int at, uint8_t& after) const {
    after = 0;
    while (at < m_length) {
        int next = at;
        after = IdeoScanFlags(m_flags, NextRuneKey(m_text, next, m_length));
        if ((after & kScanIdeograph) == 0) {
            return at;
        }
        at = next;
        after = 0;
    }
    return at;
}

// The first non-ASCII byte from at on (or the end), eight bytes at a time.
int CIdeoSegments::SkipAscii(int at) const {
    constexpr uint64_t kHighBits = 0x8080808080808080ULL;
    while (at + 8 <= m_length) {
        uint64_t word = 0;
        std::memcpy(&word, m_text + at, sizeof(word));
        if ((word & kHighBits) != 0) {
            break;
        }
        at += 8;
    }
    while (at < m_length && m_text[at] < 0x80) {
        ++at;
    }
    return at;
}

bool CIdeoSegments::StartIcu(int start, int end) {
    UErrorCode status = U_ZERO_ERROR;
    // An open view is reset in place to the new stretch.
    UText* view = utext_openUTF8(m_view.get(), reinterpret_cast<const char*>(m_text) + start,
                                 end - start, &status);
    if (m_view == nullptr) {
        m_view.reset(view);
    }
    ubrk_setUText(m_iterator.get(), m_view.get(), &status);
    if (U_FAILURE(status)) {
        return false;
    }
    ubrk_first(m_iterator.get());
    m_piece = Piece::Icu;
    m_pieceStart = start;
    m_pieceEnd = end;
    m_at = 0;
    m_next = end;
    return true;
}

// The next segment of a stretch of characters that join nothing but each other.
WordSegment CIdeoSegments::NextPlain() {
    const int start = m_at;
    int i = m_at;
    const uint8_t flags = IdeoScanFlags(m_flags, NextRuneKey(m_text, i, m_pieceEnd));
    if ((flags & kScanCR) != 0 && i < m_pieceEnd && m_text[i] == '\n') {
        ++i;
    } else if ((flags & kScanSpace) != 0) {
        while (i < m_pieceEnd) {
            int j = i;
            if ((IdeoScanFlags(m_flags, NextRuneKey(m_text, j, m_pieceEnd)) & kScanSpace) == 0) {
                break;
            }
            i = j;
        }
    }
    m_at = i;
    return {start, i, 0};
}
