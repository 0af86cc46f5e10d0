// Text of Open XML spreadsheets (xlsx, xlsm, xltx, xltm): every sheet in workbook
// order, one line per row, cells separated by tabs (a gap between cells of a row
// leaves empty cells, so columns keep their places), a blank line after each
// sheet, then the sheet's comments. Members read: xl/workbook.xml (<sheets><sheet
// r:id>), its .rels (sheet parts, sharedStrings), xl/sharedStrings.xml (<si> with
// <t> or rich <r><t>; phonetic <rPh> runs skipped) and each sheet's <sheetData>
// <row><c r="B2" t="s|inlineStr|str|b|e|n"><v>…</v> or <is><t>. Numbers are given
// as stored. Pure function, any thread.
#pragma once

#include <string>

#include "OfficeTextOptions.h"
#include "ZipPackage.h"

// False when the package holds no readable workbook.
bool XlsxToText(const CZipPackage& zip, const OfficeTextOptions& options, std::string& utf8Text);
