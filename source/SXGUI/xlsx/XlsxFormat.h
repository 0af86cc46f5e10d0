// A cell format of an .xlsx workbook as CXlsxDocument takes it: the font and the
// alignment, each left at the kit's default unless set. A plain value; any thread.
#pragma once

#include <QString>

struct XlsxFormat {
    enum HAlign { HDefault, HLeft, HCenter, HRight };

    QString fontName;     // empty: the kit's default font
    double fontSize = 0;  // 0: the kit's default size
    bool bold = false;
    bool black = false;  // false: the kit's default colour
    HAlign horizontal = HDefault;
    bool verticalCenter = false;
};
