// The extractor programs' segment answer (see SegmentAnswer.h).
#include "SegmentAnswer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include "Utf8Cut.h"

size_t WriteSegmentAnswer(char* region, size_t regionSize, std::string_view text) {
    // The caller must pass at least 4 bytes, since the unsigned subtraction would wrap below that;
    // the int32 ceiling keeps the narrowed count from turning negative.
    const size_t room =
        std::min<size_t>(regionSize - 4, size_t(std::numeric_limits<int32_t>::max()));
    const size_t n = Utf8PrefixLength(text.data(), text.size(), room);
    const int32_t count = int32_t(n);
    std::memcpy(region + 4, text.data(), n);
    std::memcpy(region, &count, sizeof(count));
    return n;
}
