// Owner-only file creation and whole writes (see OwnerOnlyFile.h).
#include "system/OwnerOnlyFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

// Creates a new file with its final mode and writes a buffer whole to a descriptor, however many
// write calls that takes.
CUniqueFd CreateOwnerOnlyFile(const char* path) {
    CUniqueFd fd(::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.Get() < 0 || ::fchmod(fd.Get(), 0600) != 0) {
        return CUniqueFd();
    }
    return fd;
}

bool WriteAllBytes(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        // A short write is no error: if 4 of 10 bytes went out, the next round offers the other 6.
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}
