// The index folder's database files (see IndexDataFiles.h).
#include "desktop/IndexDataFiles.h"

#include <QDir>
#include <QFile>

#include "log/Logger.h"

// Finds the index databases of one folder by name pattern and deletes them from that same list, so
// both functions agree on what belongs to an index.
QStringList IndexDataFiles(const QString& folder) {
    // QDir takes an empty path as the current directory, so without this test RemoveIndexDataFiles
    // could delete databases there.
    if (folder.trimmed().isEmpty()) {
        return {};
    }
    QDir dir(folder);
    dir.setNameFilters({QStringLiteral("*.sxi"), QStringLiteral("*.sxc"),
                        QStringLiteral("*.sxi-shm"), QStringLiteral("*.dbi")});
    dir.setFilter(QDir::Files | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    dir.setSorting(QDir::Name);
    QStringList paths;
    for (const QFileInfo& info : dir.entryInfoList()) {
        paths << QDir::toNativeSeparators(info.absoluteFilePath());
    }
    return paths;
}

int RemoveIndexDataFiles(const QString& folder) {
    int removed = 0;
    for (const QString& path : IndexDataFiles(folder)) {
        // A failed removal is logged and the loop goes on.
        const bool done = QFile::remove(path);
        removed += done ? 1 : 0;
        SX_LOG(QString::fromLatin1(done ? "Remove index data file %1." : "Cannot remove %1.")
                   .arg(path));
    }
    return removed;
}
