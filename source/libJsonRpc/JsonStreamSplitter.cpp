// Cuts a byte stream into JSON documents (see JsonStreamSplitter.h).
#include "JsonStreamSplitter.h"

namespace {

bool IsOpener(char c) {
    return c == '{' || c == '[';
}

// JSON's white space.
bool IsWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

}  // namespace

CJsonStreamSplitter::CJsonStreamSplitter(int maxFrameBytes) : m_maxFrameBytes(maxFrameBytes) {}

void CJsonStreamSplitter::append(const QByteArray& bytes) {
    // Drop what was taken once per chunk, not once per document: many small
    // documents in one big chunk would otherwise move the rest again each time.
    if (m_head > 0) {
        m_buffer.remove(0, m_head);
        m_scanPos -= m_head;
        m_head = 0;
    }
    m_buffer.append(bytes);
}

CJsonStreamSplitter::Result CJsonStreamSplitter::takeFrame(QByteArray* frame) {
    if (!m_open) {
        if (!skipWhiteSpace()) {
            return Result::NeedMore;
        }
        openFrame();
    }
    int end = -1;
    const bool complete = m_stray ? scanStray(&end) : scanToEnd(&end);
    const int length = (complete ? end : m_buffer.size()) - m_head;
    if (length > m_maxFrameBytes) {
        clear();
        return Result::TooLarge;
    }
    if (!complete) {
        return Result::NeedMore;
    }
    *frame = m_buffer.mid(m_head, m_stray ? strayLength(end) : length);
    m_head = end;
    m_open = false;
    if (m_head == m_buffer.size()) {
        clear();
    }
    return Result::Frame;
}

int CJsonStreamSplitter::bufferedBytes() const {
    return m_buffer.size() - m_head;
}

void CJsonStreamSplitter::clear() {
    m_buffer.clear();
    m_head = 0;
    m_scanPos = 0;
    m_open = false;
}

// Drops the white space before the next frame; false (nothing left buffered) when
// only white space has arrived.
bool CJsonStreamSplitter::skipWhiteSpace() {
    while (m_head < m_buffer.size() && IsWhiteSpace(m_buffer.at(m_head))) {
        ++m_head;
    }
    if (m_head < m_buffer.size()) {
        return true;
    }
    clear();
    return false;
}

// Opens the frame whose first byte is at m_head: a document at an opener, else a
// stray frame.
void CJsonStreamSplitter::openFrame() {
    const char first = m_buffer.at(m_head);
    m_stray = !IsOpener(first);
    m_opener = first;
    m_closer = m_opener == '{' ? '}' : ']';
    m_depth = 1;
    m_string = StringState();
    m_scanPos = m_stray ? m_head : m_head + 1;
    m_open = true;
}

// Scans the open stray frame from where the last scan stopped; true with *end at
// the next opener outside a string, or at the end of what has arrived unless that
// ends inside a string or escape.
bool CJsonStreamSplitter::scanStray(int* end) {
    const char* data = m_buffer.constData();
    const int size = m_buffer.size();
    for (int i = m_scanPos; i < size; ++i) {
        if (m_string.outside(data[i]) && IsOpener(data[i])) {
            *end = i;
            return true;
        }
    }
    m_scanPos = size;
    *end = size;
    return !m_string.inString && !m_string.escape;
}

// The length of the stray frame that ends before end, without its trailing white
// space (it starts with none).
int CJsonStreamSplitter::strayLength(int end) const {
    while (end > m_head && IsWhiteSpace(m_buffer.at(end - 1))) {
        --end;
    }
    return end - m_head;
}

bool CJsonStreamSplitter::opensDocument(const QByteArray& frame) {
    return !frame.isEmpty() && IsOpener(frame.at(0));
}

// Scans the open document from where the last scan stopped; true with *end just
// past its closer when the depth returns to 0. Brackets of the other kind are not counted:
// the parser judges them.
bool CJsonStreamSplitter::scanToEnd(int* end) {
    const char* data = m_buffer.constData();
    const int size = m_buffer.size();
    for (int i = m_scanPos; i < size; ++i) {
        const char c = data[i];
        if (!m_string.outside(c)) {
            continue;
        }
        if (c == m_opener) {
            ++m_depth;
        } else if (c == m_closer && --m_depth == 0) {
            *end = i + 1;
            return true;
        }
    }
    m_scanPos = size;
    return false;
}

bool CJsonStreamSplitter::StringState::outside(char c) {
    if (escape) {
        escape = false;
        return false;
    }
    if (c == '\\') {
        escape = true;
        return false;
    }
    if (c == '"') {
        inString = !inString;
        return false;
    }
    return !inString;
}
