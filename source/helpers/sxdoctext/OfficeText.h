// The office-text layer's entry: turns one document into UTF-8 text with the
// formatting style of OfficeTextOptions, choosing the reader by content first
// (FormatSniffer.h) and by suffix only when the content says nothing. Readers:
// Open XML (DocxReader, XlsxReader, XlsbReader, PptxReader), OpenDocument and flat ODF
// (OdfReader), EPUB and FB2 (EbookReader), iWork '09 (IWorkReader), RTF, HTML,
// MHT, EML and OLE2 (Word, Excel, PowerPoint, WPS, ET, DPS) in their own pairs.
// Not read, with a failure: iWork of the Index/*.iwa generation, unknown
// content. Pure functions; any thread; throws only when memory runs out.
#pragma once

#include <string>

#include "OfficeTextOptions.h"

// Reads the file at path (taken as bytes); false when it cannot be read or no
// reader can make text of it. utf8Text gets what was read (possibly empty).
bool OfficeTextFromFile(const std::string& path, const OfficeTextOptions& options,
                        std::string& utf8Text);

// The same for a document already in memory; suffix is the file's extension,
// lower-case, without the dot.
bool OfficeTextFromBytes(const std::string& bytes, const std::string& suffix,
                         const OfficeTextOptions& options, std::string& utf8Text);

// The lower-cased extension of path's last component, without the dot.
std::string SuffixOfPath(const std::string& path);
