// Searches over a data root's index databases (see DataRootSearches.h).
#include "DataRootSearches.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include "core/AppPath.h"
#include "indexer/MountedDrives.h"
#include "search/Search.h"
#include "store/IdxSQLite3DB.h"
#include "store/IdxSQLite3Exception.h"
#include "store/IndexFormat.h"

namespace {

// The drive of the volume whose files an index stores: a path of its first file
// on disk, else nothing.
QString StoredPathDrive(const QString& indexFile, const ProblemReport& report) {
    // A database error that arrives as this exception becomes a report and an empty drive, so
    // DriveOfIndex can still try its other candidates.
    try {
        CIdxSQLite3DB db;
        OpenIndexDatabase(db, indexFile, true, false);
        CIdxSQLite3Query row = db.Query("SELECT path FROM FileStat WHERE parent IS NULL LIMIT 1");
        return row.IsDone() ? QString() : GetPathDevice(QString::fromUtf8(row.TextValue(0, "")));
    } catch (const CIdxSQLite3Exception& e) {
        report(QStringLiteral("%1: %2").arg(indexFile, QString::fromUtf8(e.Message())));
        return QString();
    }
}

}  // namespace

// Works backwards from a file name to a drive by running MakeIndexName forwards on each candidate
// and comparing. Mounted drives come first, then the drive of a stored path, then the path the
// name spells, and the first match wins. The file name must end with the index suffix, since that
// many characters are cut off unchecked.
QString DriveOfIndex(const QString& indexFile, const ProblemReport& report) {
    const QString suffix = QString::fromLatin1(kIndexFileSuffix);
    const QString name = QFileInfo(indexFile).fileName().chopped(suffix.size());
    QStringList candidates = GetMountedDrives();
    candidates << StoredPathDrive(indexFile, report);
    // Two dots in a row would spell an empty path part ("a..b" gives "/a//b"), so such a name gets
    // no spelled candidate. "home.user" gives "/home/user".
    if (!name.contains(QLatin1String(".."))) {
        // A plain name: every "." stood for a "/" of an absolute root.
        candidates << "/" + QString(name).replace('.', '/');
    }
    for (const QString& drive : candidates) {
        // StoredPathDrive adds an empty string when it finds nothing, so empty candidates are
        // passed over.
        if (!drive.isEmpty() && MakeIndexName(drive) == name) {
            return drive;
        }
    }
    return QString();
}

// Each failure drops just its own index, so the result can be shorter than the folder's list, and
// it is empty when no file matches the pattern.
std::vector<std::unique_ptr<CSearch>> LoadDataRootSearches(ISearchCallBack* owner,
                                                           const ProblemReport& report) {
    const QString indexDir = GetIndexFolder();
    const QString pattern = "*" + QString::fromLatin1(kIndexFileSuffix);
    std::vector<std::unique_ptr<CSearch>> searches;
    for (const QString& file : QDir(indexDir).entryList({pattern}, QDir::Files, QDir::Name)) {
        const QString indexFile = QDir(indexDir).filePath(file);
        const QString drive = DriveOfIndex(indexFile, report);
        if (drive.isEmpty()) {
            report(QStringLiteral("no drive is known for %1; skipped").arg(indexFile));
            continue;
        }
        // CSearch is given the drive and the folder but not the file name, which is why the drive
        // must be one whose index name matches this file.
        auto search = std::make_unique<CSearch>(drive, indexDir, owner);
        if (!search->Load()) {
            report(QStringLiteral("%1 does not load; skipped").arg(indexFile));
            continue;
        }
        searches.push_back(std::move(search));
    }
    return searches;
}
