// ASCII-only lower-casing for names that compare without regard to case (zip
// member names, suffixes, header names); other bytes, UTF-8 included, stay as
// they are. Pure function, any thread.
#pragma once

#include <algorithm>
#include <string>

// name lower-cased (ASCII letters only).
inline std::string AsciiLower(std::string name) {
    std::transform(name.begin(), name.end(), name.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    return name;
}
