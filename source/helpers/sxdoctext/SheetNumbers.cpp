// Binary spreadsheet cell values as text (see SheetNumbers.h).
#include "SheetNumbers.h"

#include <cmath>
#include <cstdio>
#include <cstring>

std::string FormatSheetNumber(double value) {
    if (!std::isfinite(value)) {
        return std::string();
    }
    char buffer[32];
    if (value == std::floor(value) && std::fabs(value) < 1e15) {
        std::snprintf(buffer, sizeof buffer, "%.0f", value);
    } else {
        // Fifteen digits drop binary rounding noise, so 0.1 + 0.2 prints as 0.3.
        std::snprintf(buffer, sizeof buffer, "%.15g", value);
    }
    return buffer;
}

double RkNumber(uint32_t rk) {
    double value = 0;
    if (rk & 0x02) {
        // The signed cast comes before the shift so the sign is carried down: 0xFFFFFFFE gives -1,
        // not 1073741823.
        value = static_cast<double>(static_cast<int32_t>(rk) >> 2);
    } else {
        // Both flag bits are masked off before the rest becomes the double's high half: 0x3FF00001
        // gives 1.0 here and 0.01 after the division.
        const uint64_t bits = uint64_t(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    return (rk & 0x01) ? value / 100 : value;
}

std::string CellErrorText(uint8_t code) {
    switch (code) {
        case 0x00:
            return "#NULL!";
        case 0x07:
            return "#DIV/0!";
        case 0x0F:
            return "#VALUE!";
        case 0x17:
            return "#REF!";
        case 0x1D:
            return "#NAME?";
        case 0x24:
            return "#NUM!";
        default:
            return "#N/A";
    }
}
