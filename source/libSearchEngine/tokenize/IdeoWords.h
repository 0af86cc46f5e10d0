// The words of one ideographic run that an "sxj" cursor hands out: (byte offset
// within the run, byte length) pairs in ascending order of offset, and the next
// one to hand out. Owned by one cursor, so by one thread at a time.
#pragma once

#include <QLinkedList>
#include <QPair>

class CIdeoWords {
public:
    virtual ~CIdeoWords() = default;

    QLinkedList<QPair<int, int>>& Words() { return m_words; }

    // Starts handing out the list from its first word.
    void Rewind() { m_next = m_words.constBegin(); }
    bool HasNext() const { return m_next != m_words.constEnd(); }
    QPair<int, int> TakeNext() { return *m_next++; }

private:
    QLinkedList<QPair<int, int>> m_words;
    QLinkedList<QPair<int, int>>::const_iterator m_next = m_words.constEnd();
};
