// The per-installation client identity of usage reports (see AnalyticsClientId.h).
#include "analytics/AnalyticsClientId.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QUuid>
#include <cerrno>
#include <cstring>

#include "core/AppPath.h"
#include "log/Logger.h"
#include "system/OwnerOnlyFile.h"

namespace {

constexpr int kIdLength = 36;

QString ErrnoText() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The UUID a file holds, or empty when it holds anything else or is missing.
QString ReadClientId(const QByteArray& path) {
    const CUniqueFd fd(::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info = {};
    if (fd.Get() < 0 || ::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_size != kIdLength) {
        return QString();
    }
    char text[kIdLength] = {};
    if (::pread(fd.Get(), text, kIdLength, 0) != kIdLength) {
        return QString();
    }
    const QString id = QString::fromLatin1(text, kIdLength);
    const QUuid uuid(id);
    return !uuid.isNull() && uuid.toString(QUuid::WithoutBraces) == id ? id : QString();
}

// Writes id to a private temporary file and links it in as path, so that the name
// appears only complete; false when path exists already or cannot be made.
bool CreateClientIdFile(const QByteArray& path, const QString& id) {
    const QByteArray temp = path + "." + QByteArray::number(::getpid()) + ".new";
    ::unlink(temp.constData());
    bool written = false;
    {
        const CUniqueFd fd = CreateOwnerOnlyFile(temp.constData());
        const QByteArray bytes = id.toLatin1();
        written = fd.Get() >= 0 && WriteAllBytes(fd.Get(), bytes.constData(), bytes.size());
    }
    const bool linked = written && ::link(temp.constData(), path.constData()) == 0;
    if (!linked && errno != EEXIST) {
        SX_LOG(QString("Cannot create the file %1: %2").arg(kAnalyticsClientIdFile, ErrnoText()));
    }
    ::unlink(temp.constData());
    return linked;
}

}  // namespace

QString GetAnalyticsClientId() {
    const QByteArray path = QFile::encodeName(GetConfigPath(kAnalyticsClientIdFile));
    QString id = ReadClientId(path);
    if (!id.isEmpty()) {
        return id;
    }
    struct stat info = {};
    if (::lstat(path.constData(), &info) == 0) {
        SX_LOG(QString("Replacing the unreadable file %1.").arg(kAnalyticsClientIdFile));
        ::unlink(path.constData());
    }
    CreateClientIdFile(path, QUuid::createUuid().toString(QUuid::WithoutBraces));
    // Whoever linked first wins; read what is there now.
    return ReadClientId(path);
}
