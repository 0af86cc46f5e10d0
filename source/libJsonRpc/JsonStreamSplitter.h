// Cuts a byte stream into JSON documents written back to back with no separator.
// White space between documents is skipped. A document opens with "{" or "[" and
// runs to its matching closer, found by a depth count that skips string contents and
// backslash escapes; the scan resumes where it stopped, so a document that arrives in
// many chunks is scanned once. Anything else between documents (a bare number,
// string or literal, or garbage) is a stray frame: it runs to the next "{" or "["
// outside a string, or to the end of what has arrived (unless that ends inside a
// string), since no closer tells when it is complete; white space around it is
// dropped. So documents come out the same however the stream is chunked (short of
// the cap), while stray bytes may come out in other pieces. A frame longer than the
// frame cap is refused: the stream cannot be trusted after it and should be closed.
// Whether a cut frame parses is the caller's business. One thread.
#pragma once

#include <QByteArray>

class CJsonStreamSplitter {
public:
    // The largest single document accepted: far above any message of the system
    // (an OCR answer for a long PDF is a few MiB) yet a bound on a peer's memory use.
    static constexpr int kMaxFrameBytes = 64 * 1024 * 1024;

    enum class Result {
        NeedMore,  // no complete frame buffered yet
        Frame,     // *frame holds the next document (opener to closer) or stray frame
        TooLarge   // the next frame exceeds the cap; the buffer has been emptied
    };

    explicit CJsonStreamSplitter(int maxFrameBytes = kMaxFrameBytes);

    void append(const QByteArray& bytes);
    Result takeFrame(QByteArray* frame);
    int bufferedBytes() const;
    void clear();

    // Whether a frame is a document ("{" or "[" first), not a stray frame.
    static bool opensDocument(const QByteArray& frame);

private:
    // Where a scan stands towards strings: inside one, and just after a backslash
    // (which escapes the next byte inside a string or outside).
    struct StringState {
        bool inString = false;
        bool escape = false;
        // Takes the next byte; true when it stands outside strings and escapes.
        bool outside(char c);
    };

    bool skipWhiteSpace();
    void openFrame();
    bool scanStray(int* end);
    int strayLength(int end) const;
    bool scanToEnd(int* end);

    const int m_maxFrameBytes;
    QByteArray m_buffer;
    int m_head = 0;        // first byte not yet taken
    int m_scanPos = 0;     // next byte to scan of the open frame
    bool m_open = false;   // a frame starts at m_head
    bool m_stray = false;  // and it is a stray frame, no document
    char m_opener = 0;
    char m_closer = 0;
    int m_depth = 0;
    StringState m_string;  // of the open frame's scan
};
