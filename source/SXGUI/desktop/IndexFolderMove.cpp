// Moving the index databases to another folder (see IndexFolderMove.h).
#include "desktop/IndexFolderMove.h"

#include <cerrno>
#include <cstdio>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "desktop/IndexDataFiles.h"
#include "log/Logger.h"
#include "settings/SettingAccess.h"
#include "settings/SettingNames.h"

namespace {

// Moves the index files as one transaction: Run checks with Prepare, tries RenameAll, falls back
// to CopyAll across file systems, then stores the setting. m_qslFiles holds the planned files and
// m_qslDone those already at the target, which is what Undo works from. Originals that were copied
// are deleted only after the setting is stored, so each earlier failure can still be reversed.
bool Exists(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

}  // namespace

CIndexFolderMove::CIndexFolderMove(const QString& oldDir, const QString& newDir)
    : m_qstrOld(oldDir.isEmpty() ? QString() : QDir::cleanPath(oldDir)),
      m_qstrNew(QDir::cleanPath(newDir)),
      m_copier([](const QString& from, const QString& to) { return QFile::copy(from, to); }) {}

QString CIndexFolderMove::Target(const QString& file) const {
    return m_qstrNew + QLatin1Char('/') + QFileInfo(file).fileName();
}

bool CIndexFolderMove::Fail(const QString& error) {
    m_qstrError = error;
    SX_LOG(QStringLiteral("Index folder not moved to %1: %2").arg(m_qstrNew, error));
    return false;
}

bool CIndexFolderMove::Prepare() {
    if (m_qstrNew.isEmpty() || m_qstrNew == m_qstrOld) {
        return Fail(QStringLiteral("the new folder is the old one."));
    }
    m_qslFiles = IndexDataFiles(m_qstrOld);
    if (!QDir().mkpath(m_qstrNew)) {
        return Fail(QStringLiteral("the folder cannot be made."));
    }
    QFile::setPermissions(m_qstrNew, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // All targets are checked before the first file moves, because rename would silently replace
    // an existing file.
    for (const QString& file : m_qslFiles) {
        if (Exists(Target(file))) {
            return Fail(QStringLiteral("%1 is there already.").arg(Target(file)));
        }
    }
    return true;
}

bool CIndexFolderMove::RenameAll(bool& crossDevice) {
    crossDevice = false;
    for (const QString& file : m_qslFiles) {
        if (std::rename(QFile::encodeName(file).constData(),
                        QFile::encodeName(Target(file)).constData()) == 0) {
            m_qslDone << file;
            continue;
        }
        // Only the first file may switch the move to copying. Once one file has been renamed, a
        // later failure is undone, so renamed and copied files never mix.
        crossDevice = errno == EXDEV && m_qslDone.isEmpty();
        if (!crossDevice) {
            Undo();
            return Fail(QStringLiteral("%1 cannot be renamed.").arg(file));
        }
        return false;
    }
    // An empty file list also ends here, and Run then only stores the new folder.
    m_bRenamed = true;
    return true;
}

bool CIndexFolderMove::CopyAll() {
    for (const QString& file : m_qslFiles) {
        const QString target = Target(file);
        const bool copied = m_copier(file, target);
        // A failed copy can leave a partial target, which must be listed too or Undo would not
        // remove it.
        if (copied || Exists(target)) {
            m_qslDone << file;
        }
        if (!copied || QFileInfo(target).size() != QFileInfo(file).size()) {
            Undo();
            return Fail(QStringLiteral("%1 was not copied whole.").arg(file));
        }
    }
    return true;
}

// Renamed files go back; copies are removed. The originals were never touched.
void CIndexFolderMove::Undo() {
    for (const QString& file : m_qslDone) {
        // When RenameAll stops halfway m_bRenamed is still false, so a missing original shows that
        // the file was renamed and must go back.
        if (m_bRenamed || !QFileInfo::exists(file)) {
            std::rename(QFile::encodeName(Target(file)).constData(),
                        QFile::encodeName(file).constData());
        } else {
            QFile::remove(Target(file));
        }
    }
    m_qslDone.clear();
}

bool CIndexFolderMove::Run() {
    if (!Prepare()) {
        return false;
    }
    bool crossDevice = false;
    // A failed rename ends the run unless it was a file system crossing; then the result of
    // CopyAll decides.
    if (!RenameAll(crossDevice) && (!crossDevice || !CopyAll())) {
        return false;
    }
    if (!SetSettingValue(QString::fromLatin1(kSettingIndexDir),
                         QDir::toNativeSeparators(m_qstrNew))) {
        Undo();
        return Fail(QStringLiteral("the new folder cannot be stored."));
    }
    if (!m_bRenamed) {
        for (const QString& file : m_qslFiles) {
            QFile::remove(file);
        }
    }
    if (!m_qstrOld.isEmpty()) {
        // rmdir removes only an empty folder, so one with other files in it stays.
        QDir().rmdir(m_qstrOld);
    }
    SX_LOG(QStringLiteral("Index folder moved from %1 to %2 (%3 files, %4).")
               .arg(m_qstrOld, m_qstrNew)
               .arg(m_qslFiles.size())
               .arg(m_bRenamed ? QStringLiteral("renamed") : QStringLiteral("copied")));
    return true;
}
