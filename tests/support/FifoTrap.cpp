// FIFOs in a reader's way; see the header.
#include "FifoTrap.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <chrono>
#include <future>
#include <vector>

namespace sxtest {

bool MakeFifo(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    ::unlink(native.constData());
    return ::mkfifo(native.constData(), 0600) == 0;
}

bool ReturnsWithin(const std::function<void()>& call, const QStringList& fifos, int timeoutMs) {
    auto future = std::async(std::launch::async, call);
    if (future.wait_for(std::chrono::milliseconds(timeoutMs)) == std::future_status::ready) {
        future.get();
        return true;
    }
    std::vector<int> writers;
    for (const QString& fifo : fifos) {
        writers.push_back(::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK));
    }
    future.wait();
    for (const int fd : writers) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    return false;
}

}  // namespace sxtest
