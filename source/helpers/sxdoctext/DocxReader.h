// Text of Open XML word-processing documents (docx, docm, dotx, dotm): page
// headers, the body in document order, footnotes, endnotes, comments, then page
// footers. Members read: _rels/.rels (main part, normally word/document.xml),
// the main part's .rels (header, footer, footnotes, endnotes, comments parts)
// and those parts: <w:p> paragraphs of <w:r><w:t> runs, <w:tab/>, <w:br/>,
// <w:tbl><w:tr><w:tc> tables; a paragraph with <w:numPr> is a list item.
// Field codes, deleted text and the fall-back copies of drawings are skipped.
// Pure function, any thread.
#pragma once

#include <string>

#include "OfficeTextOptions.h"
#include "ZipPackage.h"

// False when the package holds no readable main part.
bool DocxToText(const CZipPackage& zip, const OfficeTextOptions& options, std::string& utf8Text);
