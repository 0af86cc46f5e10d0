// Non-blocking, regular-file-only opening and reading; see the header.
#include "system/RegularFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <climits>

namespace {

// Opens paths so that only regular files get through, and reads them whole into one of three
// buffer types under a size limit. The ReadRegularFile overloads lead to ReadWhole, which opens
// through OpenRegularFile and passes the descriptor to ReadToEnd; AppendTo hides how each buffer
// type grows. No state outlives a call, and failures are told by the return value and errno.
constexpr size_t kReadChunkBytes = 65536;

// Reads fd to its end through append(data, size); false, errno set, on a read
// error or when more than maxBytes arrive.
template <typename Append>
bool ReadToEnd(int fd, size_t maxBytes, Append append) {
    char buffer[kReadChunkBytes];
    size_t total = 0;
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return got == 0;
        }
        total += size_t(got);
        // Checked before the append, so the buffer never holds more than maxBytes; a file of
        // exactly maxBytes passes.
        if (total > maxBytes) {
            errno = EFBIG;
            return false;
        }
        append(buffer, size_t(got));
    }
}

void AppendTo(QByteArray& bytes, const char* data, size_t size) {
    bytes.append(data, int(size));
}

void AppendTo(std::string& bytes, const char* data, size_t size) {
    bytes.append(data, size);
}

void AppendTo(std::vector<char>& bytes, const char* data, size_t size) {
    bytes.insert(bytes.end(), data, data + size);
}

// Bytes: QByteArray, std::string or std::vector<char>.
template <typename Bytes>
bool ReadWhole(const char* path, Bytes& bytes, size_t maxBytes) {
    bytes.clear();
    struct stat info {};
    const CUniqueFd fd = OpenRegularFile(path, &info);
    if (fd.Get() < 0) {
        return false;
    }
    // Refuses a file known to be too large before reserving memory for it. The size is only a
    // snapshot, so ReadToEnd counts the bytes again as they arrive.
    if (size_t(info.st_size) > maxBytes) {
        errno = EFBIG;
        return false;
    }
    bytes.reserve(decltype(bytes.size())(info.st_size));
    const bool read = ReadToEnd(fd.Get(), maxBytes, [&bytes](const char* data, size_t size) {
        AppendTo(bytes, data, size);
    });
    if (!read) {
        // Drops what was read before the failure, so a caller never sees part of a file.
        bytes.clear();
    }
    return read;
}

}  // namespace

CUniqueFd OpenRegularFile(const char* path, struct stat* info) {
    CUniqueFd fd(::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.Get() < 0) {
        return fd;
    }
    struct stat status {};
    if (::fstat(fd.Get(), &status) != 0) {
        return CUniqueFd();
    }
    if (!S_ISREG(status.st_mode)) {
        errno = kNotRegularFileErrno;
        return CUniqueFd();
    }
    const int flags = ::fcntl(fd.Get(), F_GETFL);
    // Clears only O_NONBLOCK and writes the other status flags back as they were.
    if (flags < 0 || ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        return CUniqueFd();
    }
    if (info != nullptr) {
        *info = status;
    }
    return fd;
}

CUniqueFd OpenRegularFile(const QString& path, struct stat* info) {
    return OpenRegularFile(QFile::encodeName(path).constData(), info);
}

bool OpenRegularFile(const QString& path, QFile& file) {
    CUniqueFd fd = OpenRegularFile(path);
    if (fd.Get() < 0) {
        return false;
    }
    if (!file.open(fd.Get(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        return false;
    }
    // Given up only once the QFile has taken the descriptor with AutoCloseHandle; before that, fd
    // still owns it and a failed open leaves the closing to it.
    fd.Release();
    return true;
}

bool ReadRegularFile(const QString& path, QByteArray& bytes, qint64 maxBytes) {
    // A negative limit becomes 0, which admits only an empty file. The upper bound keeps the int
    // cast in AppendTo from overflowing.
    const size_t limit = size_t(qBound<qint64>(0, maxBytes, INT_MAX));  // QByteArray's bound
    return ReadWhole(QFile::encodeName(path).constData(), bytes, limit);
}

bool ReadRegularFile(const char* path, std::string& bytes, size_t maxBytes) {
    return ReadWhole(path, bytes, maxBytes);
}

bool ReadRegularFile(const char* path, std::vector<char>& bytes, size_t maxBytes) {
    return ReadWhole(path, bytes, maxBytes);
}
