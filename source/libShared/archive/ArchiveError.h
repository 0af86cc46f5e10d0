// The one exception of the archive layer: an archive that cannot be opened, read
// or extracted. Its text (what()) names the cause as libarchive or this layer
// gives it, for the caller's log line. Thrown on the calling thread.
#pragma once

#include <stdexcept>
#include <string>

class CArchiveError : public std::runtime_error {
public:
    explicit CArchiveError(const std::string& message) : std::runtime_error(message) {}
};
