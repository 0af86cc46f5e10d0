// Cell values of the binary spreadsheet formats as text, shared by the BIFF8
// (xls) and BIFF12 (xlsb) walkers: numbers, packed RK numbers and error codes.
// Pure functions, any thread.
//
// RK number (32 bits): bit 0 set = the value is divided by 100; bit 1 set = bits
// 2..31 are a signed integer, else they are the high 30 bits of an IEEE double
// whose low 34 bits are zero.
#pragma once

#include <cstdint>
#include <string>

// A whole number without a decimal point (below 10^15), else up to 15
// significant digits; "" for infinities and NaN.
std::string FormatSheetNumber(double value);

double RkNumber(uint32_t rk);

// "#NULL!", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#NUM!"; "#N/A" for 0x2A
// and any other code.
std::string CellErrorText(uint8_t code);
