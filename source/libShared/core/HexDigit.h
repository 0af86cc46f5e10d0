// The value of one hex digit, for the parsers that decode hex escapes (RTF,
// quoted-printable, JSON \u escapes). Header-only, pure, any thread.
#pragma once

// The digit's value (either case), or -1 when c is not a hex digit.
inline int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}
