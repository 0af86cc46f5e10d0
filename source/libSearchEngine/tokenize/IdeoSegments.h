// The word-break segments of one text as the "sxj" tokenizer reads them: (start, end,
// ICU rule status) in text order. With the scan on, runs of plain ideographs that
// ICU's rules set apart (see IdeoScan.h) are found directly and come as one segment of
// the ideographic status, stretches of plain punctuation and white space between them
// are split directly, and only the rest of the text goes to ICU's word break
// iterator, one stretch at a time; every stretch starts and ends on a boundary of the
// whole text, so ICU finds the same segments there. Off, ICU iterates the whole text.
// The two differ only in that a run may come as one ideographic segment where ICU's
// dictionary made several, which the tokenizer merges anyway. One cursor's object,
// one thread at a time.
#pragma once

#include <unicode/utext.h>

#include <cstdint>
#include <memory>

#include "tokenize/TokenizerCommon.h"

struct WordSegment {
    int start;
    int end;
    int status;
};

class CIdeoSegments {
public:
    enum class Result { Segment, Done, Failed };

    // Prepares the segments of text[0, length), which must outlive this object, under
    // the word rules of locale (empty: root). False when ICU cannot open the iterator.
    bool Open(const char* locale, const char* text, int length, bool scan);

    // The next segment; Failed when ICU cannot take a stretch. Inside a stretch of
    // ICU's (all of an English text) this is one step of the iterator.
    Result Next(WordSegment& segment) {
        if (m_putBack) {
            m_putBack = false;
            segment = m_putBackSegment;
            return Result::Segment;
        }
        if (m_piece == Piece::Icu) {
            const int boundary = ubrk_next(m_iterator.get());
            if (boundary != UBRK_DONE) {
                segment = {m_pieceStart + m_at, m_pieceStart + boundary,
                           ubrk_getRuleStatus(m_iterator.get())};
                m_at = boundary;
                return Result::Segment;
            }
            m_piece = Piece::None;
        }
        return NextOfOtherPieces(segment);
    }

    // Makes segment, which Next returned last, the next one again.
    void PutBack(const WordSegment& segment) {
        m_putBackSegment = segment;
        m_putBack = true;
    }

private:
    enum class Piece { None, Icu, Plain, Run };

    struct UTextCloser {
        void operator()(UText* text) const { utext_close(text); }
    };

    Result NextOfOtherPieces(WordSegment& segment);
    bool StartPiece();
    bool FindRun(int& runStart, int& runEnd, bool& gapPlain);
    int IdeographsEnd(int at, uint8_t& after) const;
    int SkipAscii(int at) const;
    bool StartIcu(int start, int end);
    WordSegment NextPlain();

    const uint8_t* m_flags = nullptr;  // IdeoScanTable
    const uint8_t* m_text = nullptr;
    int m_length = 0;
    bool m_scan = false;
    std::unique_ptr<UText, UTextCloser> m_view;
    sxtokenize::BreakIteratorPtr m_iterator;  // declared after the view: closed before it

    Piece m_piece = Piece::None;
    int m_pieceStart = 0;
    int m_pieceEnd = 0;
    int m_at = 0;           // Plain: next byte to split; Icu: last boundary, stretch-relative
    int m_next = 0;         // where the piece after the current one starts
    bool m_hasRun = false;  // a run [m_runStart, m_runEnd) follows the current piece
    int m_runStart = 0;
    int m_runEnd = 0;
    int m_scanAt = 0;               // the scan for runs has read everything before this
    bool m_afterKanaKanji = false;  // the character before m_scanAt is Han or kana
    bool m_failed = false;

    WordSegment m_putBackSegment{0, 0, 0};
    bool m_putBack = false;
};
