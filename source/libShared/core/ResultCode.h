// The outcome codes every program reports for obtaining a document's text
// (0 to 7) and for a library search (9). The table is fixed: codes 8 and 10 have
// no row, 11 and 12 have empty texts. Nothing looks texts up at run time.
#pragma once

#include <array>

struct ResultCodeEntry {
    int code;
    const char* text;
};

inline constexpr std::array<ResultCodeEntry, 11> ResultCode = {{
    {0, "Successful."},
    {1, "Failed."},
    {2, "Do not get any text from file."},
    {3, "Get text from file timeout."},
    {4, "Too many text in this file."},
    {5, "Failed to extract some embedding objects"},
    {6, "Failed to extract files from archive."},
    {7, "Get no file from archive."},
    {9, "The library does not exist."},
    {11, ""},
    {12, ""},
}};
