// Text of a binary Word document (doc, dot, and WPS files in the same format):
// the "WordDocument" stream's piece table, read in document order, main text then
// footnotes, headers and footers, comments, endnotes and text boxes.
// One call per document, any thread.
//
// Format read (Word 97 and later): the FIB at the start of "WordDocument" gives the
// character counts of each story, which of "0Table"/"1Table" is the table stream,
// and where in it the CLX (the piece table: cp ranges mapped onto file offsets, with
// bit 30 of an offset marking 8-bit windows-1252 text at half that offset, else
// UTF-16LE) and the paragraph-property bin table (512-byte FKP pages whose property
// lists say "in table", "table row end" and "list item") lie. Word 6/95 files
// without fast saves keep their 8-bit text between fcMin and fcMac.
// Special characters: 0x0D paragraph end, 0x07 cell or row end, 0x0B line break,
// 0x0C/0x0E page and column breaks, 0x13 field start, 0x14 field separator (the
// field's code before it is dropped, its result kept), 0x15 field end.
#pragma once

#include <string>

#include "OfficeTextOptions.h"

class COle2Storage;

// Appends nothing and returns false when the storage holds no readable Word text
// (missing or damaged streams, encrypted documents).
bool WordBinaryToText(const COle2Storage& storage, const OfficeTextOptions& options,
                      std::string& utf8Text);
