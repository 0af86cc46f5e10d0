// Named shared-memory segments between a program and its helper programs (see
// ShareMemMgr.h for the naming scheme, the layout and who removes what).
#include "shm/ShareMemMgr.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>

#include "system/UniqueFd.h"

namespace {

constexpr char kPrefix[] = "SXSM";
constexpr int kPidDigits = 7;      // Linux pids stay below 4194304
constexpr int kCounterDigits = 8;  // wraps after 10^8 segments of one process
constexpr char kShmFolder[] = "/dev/shm";

std::string SystemName(const char* name) {
    return name[0] == '/' ? std::string(name) : "/" + std::string(name);
}

bool GiveSize(int fd, size_t size) {
    int error;
    do {
        error = ::posix_fallocate(fd, 0, off_t(size));
    } while (error == EINTR);
    // File systems without fallocate get their size from ftruncate alone.
    if (error != 0 && error != EOPNOTSUPP && error != ENODEV) {
        return false;
    }
    int result;
    do {
        result = ::ftruncate(fd, off_t(size));
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

// The creator's pid when name follows the unique scheme, else 0.
pid_t PidOfUniqueName(const char* name) {
    const size_t prefixLength = sizeof(kPrefix) - 1;
    if (std::strncmp(name, kPrefix, prefixLength) != 0 ||
        std::strlen(name) != prefixLength + kPidDigits + kCounterDigits) {
        return 0;
    }
    pid_t pid = 0;
    for (const char* c = name + prefixLength; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') {
            return 0;
        }
        if (c < name + prefixLength + kPidDigits) {
            pid = pid * 10 + (*c - '0');
        }
    }
    return pid;
}

bool IsStaleSegment(const char* name) {
    const pid_t pid = PidOfUniqueName(name);
    if (pid <= 0 || pid == ::getpid()) {
        return false;
    }
    struct stat info;
    const std::string path = std::string(kShmFolder) + "/" + name;
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        return false;
    }
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

}  // namespace

CShareMemMgr::CShareMemMgr() = default;

CShareMemMgr::~CShareMemMgr() {
    if (m_bCreatedByThis && m_bRemoveOnDestroy && !m_bRemoved && !m_strName.empty()) {
        RemoveSegment(m_strName.c_str());
    }
    Unmap();
}

bool CShareMemMgr::Create(const char* name, size_t size, bool removeOnDestroy) {
    m_bRemoveOnDestroy = removeOnDestroy;
    if (m_bOpened) {
        std::memset(m_pAddress, 0, m_nSize);
        return true;
    }
    if (name == nullptr || name[0] == '\0' || size == 0) {
        return false;
    }
    const std::string systemName = SystemName(name);
    CUniqueFd fd(::shm_open(systemName.c_str(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW, 0600));
    if (fd.Get() < 0) {
        return false;  // an existing name is never taken over
    }
    m_bCreatedByThis = true;
    m_bRemoved = false;
    m_strName = name;
    struct stat info;
    // fchmod: the process's file-mode mask must not widen or narrow 0600.
    if (::fchmod(fd.Get(), 0600) != 0 || !GiveSize(fd.Get(), size) ||
        ::fstat(fd.Get(), &info) != 0 || size_t(info.st_size) != size ||
        !MapWhole(fd.Get(), size)) {
        m_bRemoved = RemoveSegment(name);
        return false;
    }
    // No memset: the object is new (O_EXCL), and a new object's pages, reserved by
    // posix_fallocate or grown by ftruncate, read as zero. Writing the zeros again
    // would fault in every page of a segment of up to 16 MiB per document, most of
    // which the helper never writes.
    m_bOpened = true;
    return true;
}

bool CShareMemMgr::CreateUnique(size_t size) {
    static std::once_flag swept;
    std::call_once(swept, [] { RemoveStaleSegments(); });
    for (int attempt = 0; attempt < kUniqueNameTries; ++attempt) {
        const QByteArray name = MakeUniqueName().toUtf8();
        if (Create(name.constData(), size, true)) {
            return true;
        }
        if (errno != EEXIST) {
            return false;
        }
    }
    return false;
}

bool CShareMemMgr::open(const char* name) {
    if (m_bOpened) {
        return true;
    }
    if (name == nullptr || name[0] == '\0') {
        return false;
    }
    CUniqueFd fd(::shm_open(SystemName(name).c_str(), O_RDWR | O_NOFOLLOW, 0));
    struct stat info;
    if (fd.Get() < 0 || ::fstat(fd.Get(), &info) != 0) {
        return false;
    }
    // Only a segment of our own user, with something in it, is worth mapping.
    if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid() || info.st_size <= 0 ||
        !MapWhole(fd.Get(), size_t(info.st_size))) {
        return false;
    }
    m_strName = name;
    m_bOpened = true;
    return true;
}

bool CShareMemMgr::openByName(const QString& name) {
    return open(name.toUtf8().constData());
}

bool CShareMemMgr::MapWhole(int fd, size_t size) {
    void* address = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (address == MAP_FAILED) {
        return false;
    }
    m_pAddress = static_cast<char*>(address);
    m_nSize = size;
    return true;
}

void CShareMemMgr::Unmap() {
    if (m_pAddress != nullptr) {
        ::munmap(m_pAddress, m_nSize);
    }
    m_pAddress = nullptr;
    m_nSize = 0;
    m_bOpened = false;
}

QString CShareMemMgr::MakeUniqueName() {
    static std::atomic<quint32> counter{0};
    const quint32 number = counter.fetch_add(1) % 100000000u;
    return QStringLiteral("%1%2%3")
        .arg(QLatin1String(kPrefix))
        .arg(qint64(::getpid()), kPidDigits, 10, QLatin1Char('0'))
        .arg(qulonglong(number), kCounterDigits, 10, QLatin1Char('0'));
}

int CShareMemMgr::RemoveStaleSegments() {
    std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir(kShmFolder), ::closedir);
    if (!folder) {
        return 0;
    }
    int removed = 0;
    while (const dirent* entry = ::readdir(folder.get())) {
        if (IsStaleSegment(entry->d_name) && RemoveSegment(entry->d_name)) {
            ++removed;
        }
    }
    return removed;
}

bool RemoveSegment(const char* name) {
    if (name == nullptr || name[0] == '\0') {
        return false;
    }
    return ::shm_unlink(SystemName(name).c_str()) == 0;
}
