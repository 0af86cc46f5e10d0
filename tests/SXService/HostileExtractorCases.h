// The ways a stand-in extractor misbehaves (the fake_extractor_<mode> programs),
// shared by the tests that run the indexer and the service against them.
#pragma once

#include <ostream>

namespace sxtest {

struct HostileCase {
    const char* name;
    const char* mode;  // of the stand-in extractor
};

inline constexpr HostileCase kHostileCases[] = {
    {"Hangs", "hang"},
    {"Crashes", "crash"},
    {"ClaimsMoreBytesThanTheSegmentHolds", "garbage"},
    {"WritesABelievableLengthOverJunkBytes", "junk"},
    {"ExitsWithoutWriting", "silent"},
};

inline void PrintTo(const HostileCase& hostileCase, std::ostream* out) {
    *out << hostileCase.name;
}

}  // namespace sxtest
