// Index file removal of "/di" (see IndexFileRemoval.h).
#include "IndexFileRemoval.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "log/Logger.h"

namespace {

// Matches by name alone, after lower-casing. The length test admits exactly one character before
// ".db": "3.db" has four characters and matches, while "10.db" has five and is kept.
bool IsIndexFile(const QFileInfo& entry) {
    const QString name = entry.fileName().toLower();
    if (name.endsWith(QLatin1String(".sxi")) || name.endsWith(QLatin1String(".sxc")) ||
        name.endsWith(QLatin1String(".sxi-shm"))) {
        return true;
    }
    return name.endsWith(QLatin1String(".db")) && name.size() == 4;  // "N.db"
}

}  // namespace

int DeleteIndexFolderFiles(const QString& folder) {
    if (folder.isEmpty() || QDir::isRelativePath(folder)) {
        return 0;
    }
    QDir dir(folder);
    int removed = 0;
    const auto entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& entry : entries) {
        if (!IsIndexFile(entry)) {
            continue;
        }
        removed += QFile::remove(entry.absoluteFilePath()) ? 1 : 0;
        WriteLog(LOG_STDOUT, "mainArgs", __LINE__,
                 QStringLiteral("Remove index file: %1.").arg(entry.absoluteFilePath()));
    }
    // The folder is read afresh here, now counting subfolders, links and system entries too, so
    // anything that was skipped above or could not be removed keeps the folder in place.
    if (dir.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        dir.rmdir(dir.absolutePath());
    }
    return removed;
}
