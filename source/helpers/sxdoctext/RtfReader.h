// Text of an RTF document, by our own parser: body text, headers and footers,
// footnotes, comments and field results (never field codes), tables as one line
// per row with tab-separated cells, list items with the list prefix. Footnotes,
// comments, headers, footers and shape texts are kept apart from the words
// around them by a space.
// Pure function, any thread.
//
// Format read: groups "{...}" nest character and destination state; control words
// "\word" with an optional signed number, ended by one optional space; control
// symbols "\x"; "\'hh" bytes decoded in the code page of the current font
// (\fcharsetN or \cpgN in the font table, else the document's \ansicpgN); "\uN"
// UTF-16 units (negative N counts from 65536) whose \ucN-byte fallback is skipped;
// "\binN" raw bytes. Destinations that hold no document text (font, colour and
// style tables, pictures, objects, metadata, field instructions, list tables,
// comment ids, authors and range marks, and every unknown "{\*\dest}") are
// skipped. "\listtext"/"\pntext" hold the visible
// bullet or number: when it shows one, the paragraph gets the list prefix instead.
// Tables: "\intbl" paragraphs, "\cell" ends a cell, "\row" ends a row.
#pragma once

#include <string>

#include "OfficeTextOptions.h"

// Appends the text to utf8Text. False when the bytes do not start with "{\rtf".
bool RtfToText(const std::string& bytes, const OfficeTextOptions& options, std::string& utf8Text);
