// The work of the office-document extractor program, step by step: extract one
// document's text with the office-text layer, post-process it, and hand it back
// through the caller's shared-memory segment. Main thread only; one run, one
// document.
//
// Command line: sxdoctext SEGMENT DOCUMENT. SEGMENT names a segment the caller
// created ("SXSM" + digits, with or without a leading "/"); DOCUMENT is the path,
// used as bytes. The answer: the text, written as SegmentAnswer.h lays out (int32
// n, then n bytes of UTF-8 text cut to fit the segment on a character boundary).
// Nothing else in the segment is touched. When the segment
// cannot be used, three fixed lines go to standard output and nothing is written.
#pragma once

#include <cstddef>
#include <string>

// Runs the office-text layer on path (table style 0, link style 0, list prefix
// " "); text receives whatever it produced. True when the layer reported failure.
bool extractDocumentText(const std::string& path, std::string& text);

// True for an extension starting with ".xls" (at least four characters) or ".et"
// (at least three), compared case-sensitively.
bool isSpreadsheetExtension(const std::string& extension);

// The part of the path's last component from its last "." on, the dot included;
// empty when that component has no dot or is "." or "..".
std::string DocumentExtension(const std::string& path);

// For a spreadsheet, tab runs right before a line feed go ("\t+\n" -> "\n"); then,
// for every document, runs of three or more line feeds become two.
std::string PostProcessText(const std::string& text, bool spreadsheet);

// The whole run: 0 when the work ended (text written, or the three lines printed),
// 1 when an error escaped a step (nothing written then).
int RunDocText(int argc, char** argv);
