// The process-wide Chinese word segmenter: cuts ideographic runs into dictionary words
// for the "sxj" tokenizer and extracts keywords for the word-density view. Built once
// from the five data files (SegmentFiles.h), read in place; when they cannot be
// loaded the failure is logged with the file and the reason, and the object stays
// without a segmenter for the life of the process (Cut yields no words, Keywords 0):
// indexing and queries then tokenize alike. Cut and Keywords only read, so tokenizing
// threads and the preview call them concurrently without a lock.
#pragma once

#include <QLinkedList>
#include <QList>
#include <QPair>
#include <QString>
#include <memory>
#include <string>

#include "core/Singleton.h"

class CSegmenter;

class CJieBa : public CSingleton<CJieBa> {
public:
    // Loads from the installed data folder (FindSegmentDir).
    CJieBa();
    // Loads from the given folder (tests, tools).
    explicit CJieBa(const QString& segmentDir);
    ~CJieBa() override;

    bool IsLoaded() const { return m_loaded; }

    // Full-mode cut of utf8Text, keeping for each start offset the shortest word
    // (the first of equally long ones): words = (byte offset, byte length) ascending by
    // offset. Returns the number of full-mode words before that reduction.
    // The word list's type is what the tokenizer's word holder keeps.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    int Cut(QLinkedList<QPair<int, int>>& words, const std::string& utf8Text) const;
    QT_WARNING_POP

    // Words of text counted (mixed mode, no stop words, no one-unit words), highest
    // count first, topN of them; when no word repeats, the TF-IDF keywords with count 1.
    // Returns the number of entries of out; 0 and out unchanged without a segmenter.
    int Keywords(QList<QPair<QString, int>>& out, const QString& text, int topN) const;

private:
    void Load(const QString& segmentDir);

    bool m_loaded = false;
    std::unique_ptr<CSegmenter> m_segmenter;
};
