// Pure text rules of extraction: reading an extractor's answer out of its segment,
// cleaning the answer, recognising a PDF text that is no real text, joining OCR
// pages, and sizing a segment. Stateless; any thread.
#pragma once

#include <QString>
#include <QVariantMap>
#include <QtGlobal>

// The largest segment: 16 MiB of text and a page for the header.
inline constexpr qint64 kMaxTextEstimate = 16777216;
inline constexpr qint64 kMaxSegmentSize = 16781312;
inline constexpr qint64 kSegmentPage = 4096;

// A text layer a PDF reader may report in place of real text; text that starts
// with it (within its first 64 characters) counts as none.
inline constexpr char kJunkPdfMarker[] = "[sx:no-text]";

// The answer of a segment (ShareMemMgr.h): n at offset 0, then n bytes of UTF-8;
// empty unless 0 < n <= regionSize - 4. Trimmed, and never junk: each run of
// unreadable characters (invalid UTF-8, U+FFFD, control characters other than
// tab, line feed, vertical tab, form feed and carriage return) becomes one
// space, and an answer with more unreadable characters than readable ones (a
// believable length over binary bytes) is dropped whole, *dropped then true.
QString ReadSegmentAnswer(const char* region, qint64 regionSize, bool* dropped = nullptr);

// A PDF text that is no text: the marker within the first 64 characters, or pages
// (split at "\r\n\r\n", empty ones dropped) that are two or more copies of one
// first page of at most 128 characters.
bool IsJunkPdfText(const QString& text);

// The OCR answer as one text: the pages in numeric page order ("2" before "10";
// keys that are not numbers after them, in text order), each followed by a line
// feed, trimmed.
QString JoinOcrPages(const QVariantMap& pages);

// The segment size for an answer estimated at estimate bytes: whole pages of 4096,
// at most 16781312 (16 MiB + 4 KiB) once the estimate passes 16 MiB; 0 for 0.
qint64 SegmentSizeForEstimate(qint64 estimate);
