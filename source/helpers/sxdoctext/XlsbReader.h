// Text of Excel binary workbooks (xlsb): every sheet in workbook order, laid out
// as the Open XML spreadsheets are (one line per row, tab-separated cells, gaps
// kept as empty cells, a blank line after each sheet). Pure function, any thread.
//
// Format read (BIFF12 inside the zip package): each member is a run of records
// [type: 1-2 bytes, 7 bits each, low first][size: 1-4 bytes, 7 bits each][data].
// xl/workbook.bin: BrtBundleSh (0x9C) = hsState u32, iTabID u32, relationship id
// (XLNullableWideString: u32 count, 0xFFFFFFFF for none, then UTF-16LE), name.
// xl/sharedStrings.bin: BrtSSTItem (0x13) = flags u8, XLWideString.
// Sheets, between BrtBeginSheetData (0x91) and BrtEndSheetData (0x92):
// BrtRowHdr (0x00) starts a row; cells (0x01-0x0B) = column u32, style u32, value:
// blank, RK u32, error u8, bool u8, double, inline string, shared-string index
// u32, and the cached string, double, bool and error results of formulas.
#pragma once

#include <string>

#include "OfficeTextOptions.h"
#include "ZipPackage.h"

// False when the package holds no readable workbook.bin.
bool XlsbToText(const CZipPackage& zip, const OfficeTextOptions& options, std::string& utf8Text);
