// Reads or creates the per-installation index key; see the header for the file and
// the race-safe creation. Any thread; the cache is guarded by a mutex.
#include "store/IndexKey.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "core/AppPath.h"
#include "log/Logger.h"
#include "store/cipher/CipherVfs.h"
#include "system/OwnerOnlyFile.h"

namespace {

QString ErrnoText() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Reads the key of an existing file. Sets *exists to false when there is no file.
QByteArray ReadKeyFile(const QByteArray& path, bool* exists) {
    CUniqueFd fd(::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    *exists = fd.Get() >= 0 || errno != ENOENT;
    if (fd.Get() < 0) {
        if (*exists) {
            SX_LOG(QString("Cannot open the index key file %1: %2")
                       .arg(QFile::decodeName(path), ErrnoText()));
        }
        return QByteArray();
    }
    struct stat info = {};
    if (::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size != kCipherKeySize) {
        SX_LOG(QString("The index key file %1 is not a regular file of %2 bytes.")
                   .arg(QFile::decodeName(path))
                   .arg(kCipherKeySize));
        return QByteArray();
    }
    QByteArray key(kCipherKeySize, '\0');
    if (::pread(fd.Get(), key.data(), key.size(), 0) != kCipherKeySize) {
        SX_LOG(QString("Cannot read the index key file %1.").arg(QFile::decodeName(path)));
        sodium_memzero(key.data(), key.size());
        return QByteArray();
    }
    return key;
}

// Makes the directory entry of a new key durable: losing the key loses the indexes.
void SyncFolder(const QByteArray& path) {
    const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(path)).absolutePath());
    CUniqueFd fd(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() >= 0) {
        ::fsync(fd.Get());
    }
}

// Writes a new random key to a private temporary file, fsynced and 0600.
bool WriteTempKey(const QByteArray& temp) {
    const CUniqueFd fd = CreateOwnerOnlyFile(temp.constData());
    if (fd.Get() < 0) {
        return false;
    }
    unsigned char key[kCipherKeySize];
    randombytes_buf(key, sizeof(key));
    const bool written = WriteAllBytes(fd.Get(), reinterpret_cast<const char*>(key), sizeof(key)) &&
                         ::fsync(fd.Get()) == 0;
    sodium_memzero(key, sizeof(key));
    return written;
}

// Creates path with a new key; the name appears only once the key is complete.
// Returns false with *lost set when another process created path first.
bool CreateKeyFile(const QByteArray& path, bool* lost) {
    *lost = false;
    unsigned char suffix[8];
    randombytes_buf(suffix, sizeof(suffix));
    const QByteArray temp =
        path + "." + QByteArray::number(getpid()) + "." +
        QByteArray(reinterpret_cast<const char*>(suffix), sizeof(suffix)).toHex();
    if (!WriteTempKey(temp)) {
        SX_LOG(QString("Cannot write the index key file %1: %2")
                   .arg(QFile::decodeName(path), ErrnoText()));
        ::unlink(temp.constData());
        return false;
    }
    const bool linked = ::link(temp.constData(), path.constData()) == 0;
    *lost = !linked && errno == EEXIST;
    if (!linked && !*lost) {
        SX_LOG(QString("Cannot create the index key file %1: %2")
                   .arg(QFile::decodeName(path), ErrnoText()));
    }
    ::unlink(temp.constData());
    if (linked) {
        SyncFolder(path);
    }
    return linked;
}

}  // namespace

QByteArray LoadOrCreateIndexKey(const QString& path) {
    if (sodium_init() < 0) {
        SX_LOG("Cannot start libsodium for the index key.");
        return QByteArray();
    }
    const QByteArray native = QFile::encodeName(path);
    bool exists = false;
    QByteArray key = ReadKeyFile(native, &exists);
    if (exists) {
        return key;
    }
    bool lost = false;
    if (!CreateKeyFile(native, &lost) && !lost) {
        return QByteArray();
    }
    // Ours or the winner's: the file is complete once its name exists.
    return ReadKeyFile(native, &exists);
}

QByteArray GetIndexKey() {
    static std::mutex mutex;
    static QByteArray cached;
    std::lock_guard<std::mutex> lock(mutex);
    if (cached.isEmpty()) {
        cached = LoadOrCreateIndexKey(GetConfigPath(kIndexKeyFileName));
    }
    return cached;
}
