// Files under raw byte names; see RawNamedFile.h.
#include "RawNamedFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>

namespace sxtest {

// Creates or empties the file, readable and writable by its owner only, and writes in a single
// call. A short write counts as failure, but the file stays on disk.
QString WriteRawNamedFile(const QByteArray& path, const QByteArray& bytes) {
    const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return QString();
    }
    const bool written = ::write(fd, bytes.constData(), bytes.size()) == bytes.size();
    ::close(fd);
    return written ? QFile::decodeName(path) : QString();
}

}  // namespace sxtest
