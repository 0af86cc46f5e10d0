// Text of a binary Excel workbook (xls, xlt, and ET files in the same format):
// every worksheet in stream order, one line per row, cells separated by tabs (a
// gap between cells of a row leaves empty cells, so columns keep their places), a
// blank line after each sheet, then the sheet's comments and text boxes.
// One call per document, any thread.
//
// Format read: the "Workbook" stream (BIFF8) or "Book" stream (BIFF5/7) is a run
// of records [type u16][length u16][data]; a record longer than 8224 bytes goes on
// in CONTINUE (0x003C) records. BOF (0x0809) opens a substream (0x0005 globals,
// 0x0010 worksheet, others skipped) and EOF (0x000A) closes it. The globals hold
// the shared-string table SST (0x00FC): unicode strings [cch u16][flags u8]
// [runs u16 if rich][ext u32 if extended][chars: 8-bit or UTF-16LE][rich runs]
// [ext data], where a CONTINUE that splits the characters starts with a new flags
// byte. Cells: LABELSST (0x00FD) row, col, xf, SST index; LABEL (0x0204) and
// RSTRING (0x00D6) inline strings; NUMBER (0x0203); RK (0x027E) and MULRK (0x00BD)
// packed numbers; BOOLERR (0x0205); FORMULA (0x0006) with a cached number, bool or
// a string in the following STRING (0x0207). TXO (0x01B6) carries the text of a
// comment or text box in its first CONTINUE. FILEPASS (0x002F) means encrypted:
// nothing is read. BIFF5 strings are 8-bit in the CODEPAGE (0x0042) code page.
#pragma once

#include <string>

#include "OfficeTextOptions.h"

class COle2Storage;

// Appends nothing and returns false when no workbook stream can be read or the
// workbook is encrypted.
bool ExcelBinaryToText(const COle2Storage& storage, const OfficeTextOptions& options,
                       std::string& utf8Text);
