// Cuts a byte stream into JSON documents written back to back with no separator.
// Bytes before a document's first "{" or "[" are dropped (stray line breaks, garbage);
// the document then runs to its matching closer, found by a depth count that skips
// string contents and backslash escapes. The scan resumes where it stopped, so a
// document that arrives in many chunks is scanned once. A document longer than the
// frame cap is refused: the stream cannot be trusted after it and should be closed.
// Whether a cut document parses is the caller's business. One thread.
#pragma once

#include <QByteArray>

class CJsonStreamSplitter {
public:
    // The largest single document accepted: far above any message of the system
    // (an OCR answer for a long PDF is a few MiB) yet a bound on a peer's memory use.
    static constexpr int kMaxFrameBytes = 64 * 1024 * 1024;

    enum class Result {
        NeedMore,  // no complete document buffered yet
        Frame,     // *frame holds the next document's bytes, opener to closer
        TooLarge   // the next document exceeds the cap; the buffer has been emptied
    };

    explicit CJsonStreamSplitter(int maxFrameBytes = kMaxFrameBytes);

    void append(const QByteArray& bytes);
    Result takeFrame(QByteArray* frame);
    int bufferedBytes() const;
    void clear();

private:
    bool startDocument();
    bool scanToEnd(int* end);

    const int m_maxFrameBytes;
    QByteArray m_buffer;
    int m_head = 0;       // first byte not yet taken
    int m_scanPos = 0;    // next byte to scan of the open document
    bool m_open = false;  // an opener has been found at m_head
    char m_opener = 0;
    char m_closer = 0;
    int m_depth = 0;
    bool m_inString = false;
    bool m_escape = false;
};
