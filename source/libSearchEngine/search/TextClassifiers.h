// Text classes shared by query translation and word counting: punctuation, the CJK
// character class, the CJKV system locale, the ICU word split and the stop-word list.
//
// Stop-word list: "stop_words.json", a JSON document whose top level is an object;
// every member's value is an array of strings and every string is a stop word (the
// member names only group them, e.g. by language). Looked up, first existing wins:
//   1. <program folder>/resources/search/stop_words.json
//   2. <program folder>/../resources/search/stop_words.json
//   3. the build tree's resources/search/stop_words.json (tests and benchmarks)
// A missing, unreadable or malformed list makes every word a non-stop word; loading is
// tried again at the next call while the set is empty.
//
// Re-entrant, any thread: the punctuation set and the locale language are made once
// (thread-safe statics), the stop-word set is filled and read under its own mutex.
#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

// One of the 30 ASCII punctuation characters (space included), or a character Qt
// classes as punctuation or symbol.
bool IsPunctuation(QChar c);

// The code point lies in a CJK block (radicals, kana, Hangul, ideographs and their
// extensions, compatibility forms, full-width forms).
bool IsCjkChar(uint codePoint);

// Some code point of text is CJK-class (surrogate pairs count as one code point).
bool ContainsCjk(const QString& text);
// text holds a CJK-class code point and some other code point.
bool IsMixedCjk(const QString& text);
// Every code point of text is CJK-class; true for an empty text.
bool IsAllCjk(const QString& text);

// The system locale's language is Chinese, Japanese, Korean, Vietnamese or Literary
// Chinese (read once per process).
bool IsCjkvLocale();

// The ICU word pieces of text in order, each simplified, white-space pieces dropped
// (punctuation pieces are words). With removeStopWords, duplicates are dropped (first
// kept) and then the stop words, unless that would leave one word or none.
QStringList SplitWords(const QString& text, bool removeStopWords);

// SplitWords(text, true) joined with single spaces.
QString JoinWords(const QString& text);

// word is in the stop-word list (exact, case-sensitive).
bool IsStopWord(const QString& word);
