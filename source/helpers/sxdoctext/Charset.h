// Character-set conversion for the office-text layer: bytes in a named charset,
// Windows code pages and UTF-16LE runs become UTF-8. Text that conversion would
// leave as it is (valid UTF-8 read as UTF-8, ASCII read as windows-1252) is taken
// as it is; everything else goes through ICU's converters (IcuCharset.h).
// Free functions, no state; safe on any thread.
//
// Labels follow what browsers and mail readers do with mislabelled text: "gb2312"
// is read as GBK, "iso-8859-1" and "us-ascii" as windows-1252, "shift_jis" as
// Windows 932, "euc-kr" as Windows 949.
#pragma once

#include <cstddef>
#include <string>

namespace officetext {

// Appends the UTF-8 form of `length` bytes in `charset` to `out`; undecodable
// bytes become U+FFFD. False (nothing appended) when ICU does not know the charset.
bool ToUtf8(const char* data, size_t length, const std::string& charset, std::string& out);

// The charset label of a Windows code page (1252 -> "windows-1252", 65001 -> "UTF-8");
// "windows-1252" for a code page ICU cannot convert.
std::string CodePageCharset(int windowsCodePage);

// Appends UTF-16LE code units as UTF-8; an odd last byte is dropped and lone
// surrogates become U+FFFD.
void AppendUtf16Le(const char* data, size_t byteLength, std::string& out);

// Appends one code point as UTF-8; surrogates and values above U+10FFFF become U+FFFD.
void AppendCodePoint(char32_t c, std::string& out);

// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates).
bool IsValidUtf8(const char* data, size_t length);

// The charset of unlabelled text: "UTF-8" when it is valid UTF-8, else ICU's best
// guess, else "windows-1252".
std::string DetectCharset(const char* data, size_t length);

}  // namespace officetext
