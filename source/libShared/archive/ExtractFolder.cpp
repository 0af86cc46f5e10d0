// Confined writing of members below a folder (see ExtractFolder.h).
#include "archive/ExtractFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <cerrno>
#include <cstring>
#include <optional>

#include "archive/ArchiveError.h"

namespace {

[[noreturn]] void Fail(const QString& what, const QString& path) {
    throw CArchiveError(QString("%1 %2: %3")
                            .arg(what, path, QString::fromLocal8Bit(std::strerror(errno)))
                            .toStdString());
}

// Creates the folder and its missing parents, each 0700.
CUniqueFd OpenTargetFolder(const QString& folder) {
    const QStringList parts = folder.split('/');
    QString prefix;
    for (const QString& part : parts) {
        prefix += part.isEmpty() ? QString() : part;
        if (!prefix.isEmpty() && ::mkdir(QFile::encodeName(prefix).constData(), 0700) != 0 &&
            errno != EEXIST) {
            Fail("Cannot create folder", prefix);
        }
        prefix += '/';
    }
    const QByteArray path = QFile::encodeName(folder);
    CUniqueFd dir(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() < 0) {
        Fail("Cannot open folder", folder);
    }
    return dir;
}

// Opens the sub-folder name of parent, creating it when missing; a link or a file
// of that name fails (O_NOFOLLOW with O_DIRECTORY). A folder removed as empty
// between its creation and its opening is made once more.
CUniqueFd OpenSubFolder(int parent, const QByteArray& name, const QString& shownPath) {
    for (int attempt = 0;; ++attempt) {
        if (::mkdirat(parent, name.constData(), 0700) != 0 && errno != EEXIST) {
            Fail("Cannot create folder", shownPath);
        }
        CUniqueFd dir(
            ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (dir.Get() >= 0) {
            return dir;
        }
        if (errno != ENOENT || attempt > 0) {
            Fail("Cannot open folder", shownPath);
        }
    }
}

}  // namespace

CExtractFolder::CExtractFolder(const QString& folder)
    : m_folder(QDir::cleanPath(folder)), m_dir(OpenTargetFolder(m_folder)) {}

CUniqueFd CExtractFolder::OpenParent(const QStringList& parts, bool create) const {
    // CUniqueFd cannot be reassigned; optional::emplace closes the previous folder.
    std::optional<CUniqueFd> current;
    current.emplace(::fcntl(m_dir.Get(), F_DUPFD_CLOEXEC, 0));
    QString shown = m_folder;
    for (int i = 0; i + 1 < parts.size(); ++i) {
        shown += '/' + parts[i];
        const QByteArray name = QFile::encodeName(parts[i]);
        CUniqueFd next = create
                             ? OpenSubFolder(current->Get(), name, shown)
                             : CUniqueFd(::openat(current->Get(), name.constData(),
                                                  O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.Get() < 0) {
            return next;
        }
        current.emplace(std::move(next));
    }
    return std::move(*current);
}

CUniqueFd CExtractFolder::CreateFile(const QString& relativePath, QString& absolutePath) const {
    const QStringList parts = relativePath.split('/');
    absolutePath = m_folder + '/' + relativePath;
    const QByteArray name = QFile::encodeName(parts.last());
    // The files of members written before are deleted once indexed, with the
    // folders they leave empty: a folder opened on the way may be gone before the
    // file is made in it, and is then made once more.
    for (int attempt = 0;; ++attempt) {
        CUniqueFd parent = OpenParent(parts, true);
        // Whatever had the name before (a duplicate member, a planted link) goes
        // first, so the new file is always one this call created.
        if (::unlinkat(parent.Get(), name.constData(), 0) != 0 && errno != ENOENT) {
            Fail("Cannot replace", absolutePath);
        }
        CUniqueFd file(::openat(parent.Get(), name.constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (file.Get() < 0 && errno == ENOENT && attempt == 0) {
            continue;
        }
        if (file.Get() < 0 || ::fchmod(file.Get(), 0600) != 0) {
            Fail("Cannot create", absolutePath);
        }
        return file;
    }
}

void CExtractFolder::RemoveFile(const QString& relativePath) const {
    const QStringList parts = relativePath.split('/');
    CUniqueFd parent = OpenParent(parts, false);
    if (parent.Get() >= 0) {
        ::unlinkat(parent.Get(), QFile::encodeName(parts.last()).constData(), 0);
    }
}
