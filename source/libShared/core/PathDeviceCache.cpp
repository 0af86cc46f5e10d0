// The device of paths, remembered until the mounts change; see PathDeviceCache.h.
#include "core/PathDeviceCache.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <QMutexLocker>

#include "core/AppPath.h"

namespace {

// Short enough that a change no mount reports is seen almost at once, long
// enough that a burst of requests reads the mount table once.
constexpr int kDefaultLifeMs = 2000;
constexpr int kDefaultCapacity = 512;

}  // namespace

CPathDeviceCache::CPathDeviceCache(Lookup lookup, const QString& mountTable, int lifeMs,
                                   int capacity)
    : lookup(std::move(lookup)), lifeMs(lifeMs), capacity(capacity) {
    mountTableFd = ::open(mountTable.toUtf8().constData(), O_RDONLY | O_CLOEXEC);
    clock.start();
}

CPathDeviceCache::~CPathDeviceCache() {
    if (mountTableFd >= 0) {
        ::close(mountTableFd);
    }
}

bool CPathDeviceCache::ForgetOnMountChange() {
    if (mountTableFd < 0) {
        return false;
    }
    pollfd watch{mountTableFd, POLLPRI, 0};
    // The kernel reports each change of the mount table once per open file.
    if (::poll(&watch, 1, 0) <= 0 || (watch.revents & (POLLPRI | POLLERR)) == 0) {
        return false;
    }
    entries.clear();
    return true;
}

QString CPathDeviceCache::Device(const QString& path) {
    {
        QMutexLocker locker(&mutex);
        ForgetOnMountChange();
        const auto found = entries.constFind(path);
        if (found != entries.constEnd() && clock.elapsed() - found->storedMs < lifeMs) {
            return found->device;
        }
    }
    const qint64 asked = clock.elapsed();
    const QString device = lookup(path);
    QMutexLocker locker(&mutex);
    if (ForgetOnMountChange()) {
        return device;  // read from a table that may be gone: not kept
    }
    if (entries.size() >= capacity) {
        entries.clear();
    }
    entries.insert(path, {device, asked});
    return device;
}

QString CPathDeviceCache::CachedPathDevice(const QString& path) {
    static CPathDeviceCache cache(GetPathDevice, QStringLiteral("/proc/self/mountinfo"),
                                  kDefaultLifeMs, kDefaultCapacity);
    return cache.Device(path);
}

QString CPathDeviceCache::CachedFileDevice(const QString& path) {
    const int slash = path.lastIndexOf('/');
    if (slash < 0) {
        return GetPathDevice(path);
    }
    const QString folder = slash == 0 ? QStringLiteral("/") : path.left(slash);
    struct stat entry {};
    struct stat parent {};
    if (::lstat(QFile::encodeName(path).constData(), &entry) != 0 || S_ISLNK(entry.st_mode) ||
        ::stat(QFile::encodeName(folder).constData(), &parent) != 0 ||
        entry.st_dev != parent.st_dev) {
        return GetPathDevice(path);
    }
    return CachedPathDevice(folder);
}
