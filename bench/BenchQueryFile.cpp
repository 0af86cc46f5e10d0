// Query files and data roots of the benchmarks (see BenchQueryFile.h).
#include "BenchQueryFile.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/AppPath.h"
#include "store/IndexKey.h"

// Reads the queries to run and ties the process to an existing data root. Queries are appended to
// the caller's vector, and those before a bad line stay in it. UseBenchDataRoot must come before
// HasInstallationKey, which looks for the key through the process's configured path and uses its
// dataRoot only in the message.
bool ReadBenchQueries(const QString& file, std::vector<BenchQuery>& queries,
                      const std::function<void(const QString&)>& fail) {
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("cannot read %1").arg(file));
        return false;
    }
    const QList<QByteArray> lines = input.readAll().split('\n');
    for (int n = 0; n < lines.size(); ++n) {
        QString line = QString::fromUtf8(lines[n]);
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        if (line.trimmed().isEmpty()) {
            continue;
        }
        BenchQuery query;
        const int tab = line.indexOf('\t');
        // Without a tab, tab is -1: ok is true, the type 0 and mid(0) the whole line. "2\tcat" has
        // tab 1, so toInt sets ok and gives type 2, and mid(2) gives "cat".
        bool ok = tab < 0;
        query.type = ok ? 0 : line.left(tab).trimmed().toInt(&ok);
        query.pattern = line.mid(tab + 1);
        // Catches a type that is no number or is negative, and a tab with nothing after it.
        if (!ok || query.type < 0 || query.pattern.isEmpty()) {
            fail(QStringLiteral("%1, line %2: expected a search type, a tab and a pattern")
                     .arg(file)
                     .arg(n + 1));
            return false;
        }
        queries.push_back(query);
    }
    return true;
}

bool IsBenchDataRoot(const QString& dataRoot) {
    return QDir(dataRoot).exists(QString::fromLatin1(kDataFolderName));
}

bool UseBenchDataRoot(const QString& dataRoot, const std::function<void(const QString&)>& fail) {
    if (!IsBenchDataRoot(dataRoot)) {
        fail(QStringLiteral("%1 holds no \"%2\" folder: not a data root")
                 .arg(dataRoot, QString::fromLatin1(kDataFolderName)));
        return false;
    }
    // Files this process creates from here on get no group or other permissions.
    umask(077);
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataRoot));
    return true;
}

bool HasInstallationKey(const QString& dataRoot, const std::function<void(const QString&)>& fail) {
    if (QFileInfo(GetConfigPath(QString::fromLatin1(kIndexKeyFileName))).isFile()) {
        return true;
    }
    fail(QStringLiteral("%1 holds no installation key").arg(dataRoot));
    return false;
}
