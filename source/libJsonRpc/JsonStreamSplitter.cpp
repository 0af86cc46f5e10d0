// Cuts a byte stream into JSON documents (see JsonStreamSplitter.h).
#include "JsonStreamSplitter.h"

#include <algorithm>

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
    if (!m_open && !startDocument()) {
        return Result::NeedMore;
    }
    int end = -1;
    const bool complete = scanToEnd(&end);
    const int length = (complete ? end + 1 : m_buffer.size()) - m_head;
    if (length > m_maxFrameBytes) {
        clear();
        return Result::TooLarge;
    }
    if (!complete) {
        return Result::NeedMore;
    }
    *frame = m_buffer.mid(m_head, length);
    m_head = end + 1;
    m_open = false;
    if (m_head == m_buffer.size()) {
        m_buffer.clear();
        m_head = 0;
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

// Skips to the next "{" or "[" and opens a document there; false (and everything
// buffered dropped) when there is none.
bool CJsonStreamSplitter::startDocument() {
    const char* begin = m_buffer.constData() + m_head;
    const char* stop = m_buffer.constData() + m_buffer.size();
    const char* opener = std::find_if(begin, stop, [](char c) { return c == '{' || c == '['; });
    if (opener == stop) {
        clear();
        return false;
    }
    m_head = static_cast<int>(opener - m_buffer.constData());
    m_opener = *opener;
    m_closer = m_opener == '{' ? '}' : ']';
    m_depth = 1;
    m_inString = false;
    m_escape = false;
    m_scanPos = m_head + 1;
    m_open = true;
    return true;
}

// Scans the open document from where the last scan stopped; true with *end at its
// closer when the depth returns to 0. Brackets of the other kind are not counted:
// the parser judges them.
bool CJsonStreamSplitter::scanToEnd(int* end) {
    const char* data = m_buffer.constData();
    const int size = m_buffer.size();
    for (int i = m_scanPos; i < size; ++i) {
        const char c = data[i];
        if (m_escape) {
            m_escape = false;
        } else if (c == '\\') {
            m_escape = true;
        } else if (c == '"') {
            m_inString = !m_inString;
        } else if (!m_inString && c == m_opener) {
            ++m_depth;
        } else if (!m_inString && c == m_closer && --m_depth == 0) {
            *end = i;
            return true;
        }
    }
    m_scanPos = size;
    return false;
}
