// Standard output redirected into a file for a test (see StdoutCapture.h).
#include "StdoutCapture.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <cstdio>

#include "TestEnvironment.h"

namespace sxtest {

// Points descriptor 1 at a numbered file, keeping a duplicate of the old one in m_saved for the
// destructor to put back. Readers flush and then read the whole file again, so each call returns
// everything since the start.
StdoutCapture::StdoutCapture() {
    static int count = 0;
    m_path = TestRoot() + QString("/stdout-%1.txt").arg(++count);
    std::fflush(stdout);
    const int fd = ::open(QFile::encodeName(m_path).constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return;
    }
    m_saved = ::dup(STDOUT_FILENO);
    ::dup2(fd, STDOUT_FILENO);
    ::close(fd);
}

StdoutCapture::~StdoutCapture() {
    // Still -1 when the file could not be opened: nothing was redirected.
    if (m_saved < 0) {
        return;
    }
    // Text still buffered belongs to the capture, so it must go out before the descriptor changes
    // back.
    std::fflush(stdout);
    ::dup2(m_saved, STDOUT_FILENO);
    ::close(m_saved);
}

QStringList StdoutCapture::Lines() {
    std::fflush(stdout);
    return QString::fromUtf8(ReadFile(m_path)).split('\n', Qt::SkipEmptyParts);
}

QStringList StdoutCapture::LinesContaining(const QString& text) {
    return Lines().filter(text);
}

}  // namespace sxtest
