// A full disk for one stretch of a test: while it lives, the process cannot grow a
// file beyond the given size (RLIMIT_FSIZE, with SIGXFSZ ignored, so a write that
// goes beyond fails with EFBIG), also as root. Restores both on destruction.
// Process-wide; one at a time.
#pragma once

#include <signal.h>
#include <sys/resource.h>

namespace sxtest {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // Whether the limit is in force.
    bool IsSet() const { return m_bSet; }

private:
    struct rlimit m_saved {};
    sighandler_t m_previous = SIG_DFL;
    bool m_bSet = false;
};

}  // namespace sxtest
