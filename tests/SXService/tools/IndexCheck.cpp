// sx_index_check: checks index databases as the index service opens them (the
// encrypting VFS, the installation's key, the index set-up): SQLite's
// "PRAGMA integrity_check" and the full-text table's 'integrity-check' command.
//
// Usage: sx_index_check [--data DIR] PATH...
//   --data DIR  the data root whose installation key opens the indexes (as
//               XDG_DATA_HOME); without it the environment's.
//   PATH        an index file, or a folder whose every "*.sxi" file is checked.
// Prints one line per index, "<file>: ok", or one "<file>: <problem>" line per
// problem found. Exit status: 0 when every index is sound, 1 when one is not (or
// there is none, or no key), 2 on a usage error. A missing index is never created,
// nor a missing key; a hot write-ahead log is recovered, as a start of the
// service would. Main thread only.
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>
#include <cstring>

#include "core/AppPath.h"
#include "store/IdxSQLite3DB.h"
#include "store/IdxSQLite3Exception.h"
#include "store/Index.h"
#include "store/IndexFormat.h"
#include "store/IndexKey.h"

namespace {

void Print(const QString& file, const QString& text) {
    std::printf("%s: %s\n", file.toUtf8().constData(), text.toUtf8().constData());
}

// The problems of one index; empty when it is sound.
QStringList CheckIndex(const QString& file) {
    if (!QFileInfo(file).isFile()) {
        return {QStringLiteral("no such index file")};
    }
    QStringList problems;
    try {
        CIdxSQLite3DB db;
        // Read-write: the full-text check is an INSERT command (it writes nothing).
        OpenIndexDatabase(db, file, false, false);
        for (CIdxSQLite3Query row = db.Query("PRAGMA integrity_check"); !row.IsDone(); row.Step()) {
            const QString text = QString::fromUtf8(row.TextValue(0, ""));
            if (text != QLatin1String("ok")) {
                problems << text;
            }
        }
        try {
            db.ExecSql("INSERT INTO FileText(FileText) VALUES('integrity-check')");
        } catch (const CIdxSQLite3Exception& e) {
            problems << QStringLiteral("full-text index: ") + QString::fromUtf8(e.Message());
        }
    } catch (const CIdxSQLite3Exception& e) {
        problems << QString::fromUtf8(e.Message());
    }
    return problems;
}

// The index files a path names: itself, or a folder's "*.sxi" files.
QStringList IndexFiles(const QString& path) {
    if (!QFileInfo(path).isDir()) {
        return {path};
    }
    QStringList files;
    const QString pattern = "*" + QString::fromLatin1(kIndexFileSuffix);
    for (const QString& name : QDir(path).entryList({pattern}, QDir::Files, QDir::Name)) {
        files << QDir(path).filePath(name);
    }
    return files;
}

int Usage() {
    std::fprintf(stderr, "usage: sx_index_check [--data DIR] PATH...\n");
    return 2;
}

// Points the data root at dir before anything resolves a path.
bool UseDataRoot(const QString& dir) {
    if (!QDir(dir).exists(QString::fromLatin1(kDataFolderName))) {
        std::fprintf(stderr, "sx_index_check: %s is not a data root\n", dir.toUtf8().constData());
        return false;
    }
    qputenv("XDG_DATA_HOME", QFile::encodeName(QDir(dir).absolutePath()));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    umask(077);
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "--data") == 0) {
        if (!UseDataRoot(QFile::decodeName(argv[2]))) {
            return 1;
        }
        first = 3;
    }
    if (first >= argc || std::strncmp(argv[first], "--", 2) == 0) {
        return Usage();
    }
    int appArgc = 1;
    QCoreApplication app(appArgc, argv);
    const QString key = GetConfigPath(QString::fromLatin1(kIndexKeyFileName));
    if (!QFileInfo(key).isFile()) {
        std::fprintf(stderr, "sx_index_check: no installation key at %s\n",
                     key.toUtf8().constData());
        return 1;
    }
    CIndex::InitToken();
    bool sound = true;
    for (int i = first; i < argc; ++i) {
        const QString path = QFile::decodeName(argv[i]);
        const QStringList files = IndexFiles(path);
        if (files.isEmpty()) {
            Print(path, QStringLiteral("no index files"));
            sound = false;
        }
        for (const QString& file : files) {
            const QStringList problems = CheckIndex(file);
            for (const QString& problem : problems) {
                Print(file, problem);
            }
            if (problems.isEmpty()) {
                Print(file, QStringLiteral("ok"));
            }
            sound = sound && problems.isEmpty();
        }
    }
    return sound ? 0 : 1;
}
