// Word density of a document for the preview: its most frequent words, its keywords
// (Chinese text, through the word segmenter) and its most frequent phrases of a few
// words. Words are the ICU word pieces of the text, simplified; the stop-word list and
// the CJK character class are those of query translation (TextClassifiers.h).
//
// Large texts: the text is walked in place, and each table of counts holds at most
// kMaxCountedEntries distinct words or phrases (one table for words, one per phrase
// length). When a table fills, its rarest entries are dropped until half of it is free,
// so counts stay exact for texts with fewer distinct entries and the frequent entries
// of larger texts keep their lead. Phrase counting also keeps the last max(lengths)
// words and the stop words met in the text. A stop flag, read between pieces, lets the
// caller abandon a long run.
//
// Re-entrant: the preview runs word (or keyword) and phrase counting on two worker
// threads at once; the caller's flag is written on another thread.
#pragma once

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <atomic>

// (word or phrase, number of occurrences), highest number first.
using FrequencyList = QList<QPair<QString, int>>;

// Distinct entries one table of counts keeps (about 4 MiB of words or phrases).
inline constexpr int kMaxCountedEntries = 32768;

// Some code point of text is a CJK ideograph (unified, extensions A, B to E and the
// compatibility blocks); kana, Hangul and CJK punctuation are not.
bool ContainsIdeograph(const QString& text);

// The keywords of text from the Chinese word segmenter (created on first use),
// appended to out; returns the number of entries of out.
int GetKeywords(FrequencyList& out, const QString& text, int count);

// Appends the count most frequent words of text to out (punctuation of one unit and
// stop words left out) and returns the number of entries kept. running, when given,
// stays true while the caller wants the result: once it is false the count ends with
// out unchanged and 0.
int GetWordFrequency(FrequencyList& out, const QString& text, int count,
                     const std::atomic<bool>* running = nullptr);

// For every phrase length of lengths (lengths below 1 are ignored): the count most
// frequent phrases of that many words, stored in out under the length. Every run of
// words between stop words is cut from its start into consecutive blocks of the length
// (a CJK word gives one word per character); every complete block counts, the last
// ones of the text included. Returns the number of lengths in out. When running turns
// false the walk ends and out keeps only the lengths stored before.
int GetPhraseFrequency(QMap<int, FrequencyList>& out, const QString& text,
                       const QList<int>& lengths, int count, const std::atomic<bool>* running);
