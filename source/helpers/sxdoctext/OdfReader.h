// Text of OpenDocument files: the packaged ones (odt, ods, odp, odg: content.xml,
// with the page headers and footers of styles.xml) and the flat XML ones (fodt,
// fods, fodp, fodg: one <office:document> holding both). Order: page headers,
// the body (<office:body>) in document order, page footers, then footnotes,
// endnotes and annotations. In the body, <text:p>/<text:h> are lines (white space
// collapsed as ODF lays it out; <text:s text:c>, <text:tab>, <text:line-break>),
// the first paragraph of a <text:list-item> gets the list prefix, <table:table>
// rows are lines of tab-separated cells (number-columns/rows-repeated honoured;
// in spreadsheets, empty cells at a row's end and empty rows at a table's end are
// dropped), each <draw:page> ends with a blank line. Tracked deletions, shape
// titles and descriptions are skipped. Pure functions, any thread.
#pragma once

#include <string>

#include "OfficeTextOptions.h"
#include "ZipPackage.h"

// False when the package has no readable content.xml.
bool OdfToText(const CZipPackage& zip, const OfficeTextOptions& options, std::string& utf8Text);
// False when bytes are not an <office:document> XML file.
bool FlatOdfToText(const std::string& bytes, const OfficeTextOptions& options,
                   std::string& utf8Text);
