// Owns one POSIX file descriptor and closes it when it goes out of scope; closing
// keeps errno, so a caller can still report the failure that made it give up.
// Not shared between threads.
#pragma once

#include <unistd.h>

#include <cerrno>

class CUniqueFd {
public:
    explicit CUniqueFd(int fd = -1) : m_fd(fd) {}
    ~CUniqueFd() {
        if (m_fd >= 0) {
            const int error = errno;
            ::close(m_fd);
            errno = error;
        }
    }
    CUniqueFd(CUniqueFd&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    CUniqueFd(const CUniqueFd&) = delete;
    CUniqueFd& operator=(const CUniqueFd&) = delete;
    CUniqueFd& operator=(CUniqueFd&&) = delete;
    int Get() const { return m_fd; }
    // Gives the descriptor up to a new owner; this one then holds none.
    int Release() {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};
