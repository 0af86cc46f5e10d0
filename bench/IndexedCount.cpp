// Counting the present documents of a data root's index databases (see the header).
#include "IndexedCount.h"

#include "BenchOutput.h"
#include "BenchQueryFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>
#include <cstring>

#include "settings/SettingAccess.h"
#include "store/IdxSQLite3DB.h"
#include "store/IdxSQLite3Exception.h"
#include "store/IndexFormat.h"

// Sums the rows marked present over every index database lying directly in one folder, and wraps
// that count in a subcommand. The subcommand settles the data root, the key check and the settings
// before it counts, and prints only a complete result. One failing database discards the sums
// gathered so far and gives -1 in both halves, so callers test the first; a folder without
// databases gives 0 and 0.
QPair<qint64, qint64> CountIndexed(const QString& indexDir,
                                   const std::function<void(const QString&)>& fail) {
    const QString pattern = "*" + QString::fromLatin1(kIndexFileSuffix);
    QPair<qint64, qint64> sums(0, 0);
    for (const QString& file : QDir(indexDir).entryList({pattern}, QDir::Files)) {
        try {
            CIdxSQLite3DB db;
            OpenIndexDatabase(db, QDir(indexDir).filePath(file), true, false);
            // A row with a parent counts as a document but adds no size: one 100-byte file with
            // three child rows gives 4 documents and 100 bytes. SQLite's total() yields 0.0 over
            // no rows, where sum() would yield NULL, and it is floating point, hence the
            // conversion below.
            CIdxSQLite3Query row = db.Query(
                "SELECT count(*), total(CASE WHEN parent IS NULL THEN size ELSE 0 END) "
                "FROM FileStat WHERE present = 1");
            sums.first += row.IsDone() ? 0 : row.Int64Value(0);
            sums.second += row.IsDone() ? 0 : qint64(row.DoubleValue(1));
        } catch (const CIdxSQLite3Exception& e) {
            fail(QStringLiteral("%1: %2").arg(file, QString::fromUtf8(e.Message())));
            return qMakePair(qint64(-1), qint64(-1));
        }
    }
    return sums;
}

namespace {

void Fail(const QString& message) {
    std::fprintf(stderr, "serlix-bench indexed: %s\n", message.toUtf8().constData());
}

}  // namespace

int RunIndexedCount(int argc, char** argv) {
    if (argc != 3 || std::strcmp(argv[1], "--data") != 0) {
        Fail("usage: indexed --data DIR");
        return 2;
    }
    const QString dataRoot = QDir(QFile::decodeName(argv[2])).absolutePath();
    if (!UseBenchDataRoot(dataRoot, Fail)) {
        return 2;
    }
    // Qt keeps a reference to this count, so it must outlive app; the value 1 hides the
    // subcommand's own arguments from Qt.
    int appArgc = 1;
    QCoreApplication app(appArgc, argv);
    if (!HasInstallationKey(dataRoot, Fail)) {
        return 1;
    }
    InitSettings();
    const QPair<qint64, qint64> counts = CountIndexed(GetIndexFolder(), Fail);
    // Runs before the result is tested, so a failed count releases the settings too.
    ReleaseSettings();
    if (counts.first < 0) {
        return 1;
    }
    std::fprintf(BenchOut(), "{\"files\": %lld, \"bytes\": %lld}\n",
                 static_cast<long long>(counts.first), static_cast<long long>(counts.second));
    return 0;
}
