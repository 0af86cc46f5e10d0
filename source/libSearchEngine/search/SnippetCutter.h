// Cuts the context around a hit for display: result snippets and the preview's hit
// list (SnippetBefore/SnippetAfter) and the programming interface's fragments
// (FragmentBefore/FragmentAfter). The caller finds the hit and builds
// before + hit + after; these functions cut the two contexts from a window of
// 3 × length UTF-16 units next to the hit, by whole sentences first and, when still too
// long, by whole words, with "... " / " ..." where words were dropped.
// All lengths and positions are UTF-16 units. Re-entrant; called from the search
// threads, the programming interface's workers (in parallel) and the UI thread.
#pragma once

#include <QString>

// Whole sentences from the start of text (or, with fromEnd, from its end, kept in text
// order) until the result is longer than limit; the sentence that crosses the limit
// stays whole. Sentences are joined with one space where the text had white space
// between them, with nothing where it had none (CJK text).
QString CutSentences(const QString& text, bool fromEnd, int limit);

// Whole words from the start of text (or from its end) until their weight reaches
// limit: a word of two or more ASCII characters weighs 1, any other piece (a CJK
// character, a space, punctuation, a word with non-ASCII letters) its length.
QString CutWords(const QString& text, bool fromEnd, int limit);

// The context before the hit at hitPos, held to the hit's line and normalised to NFC.
QString SnippetBefore(const QString& text, int hitPos, int length);
// The context after the hit; pos is the position right after the hit.
QString SnippetAfter(const QString& text, int pos, int length);

// The same cutting over the raw neighbourhood: no normalisation, no line handling,
// words cut only beyond 1.8 × length.
QString FragmentBefore(const QString& text, int hitPos, int length);
QString FragmentAfter(const QString& text, int pos, int length);
