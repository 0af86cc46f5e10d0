// "query": opens one search per index database of a data root the index service
// has filled (the folder it uses as XDG_DATA_HOME: its settings, installation key
// and index folder) and runs every query of a file 20 times on all of them at
// once, printing per query {"type","pattern","hits","first_batch_ms_p50",
// "first_batch_ms_p95","total_ms_p50"} and with --paths also "paths", the sorted
// paths of the last run's hits.
//
// Query file: UTF-8, one query a line: a search type (0 word prefix, 1 phrase,
// 2 operators, 4 regular expression), a tab, the pattern; a line without a tab
// is a type-0 word. Blank lines are skipped.
//
// The searches are DataRootSearches' (see there how an index's drive is found).
//
// Usage: query --data DIR --queries FILE [--paths]; DIR is read as the service
// left it (its installation key must be there).
// Runs on the main thread; callbacks arrive on the engine's search threads.
#include "QueryBench.h"

#include "DataRootSearches.h"
#include "SearchTiming.h"

#include <sys/stat.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "core/AppPath.h"
#include "search/Search.h"
#include "settings/SettingAccess.h"
#include "store/IndexFormat.h"
#include "store/IndexKey.h"

namespace {

constexpr int kRepetitions = 20;

struct BenchQuery {
    int type = 0;
    QString pattern;
};

struct QueryOptions {
    QString dataRoot;
    QString queryFile;
    bool paths = false;
};

void Fail(const QString& message) {
    std::fprintf(stderr, "serlix-bench query: %s\n", message.toUtf8().constData());
}

// False (reported) when an argument is missing or unknown.
bool ParseOptions(int argc, char** argv, QueryOptions& options) {
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--paths") == 0) {
            options.paths = true;
        } else if (std::strcmp(argv[i], "--data") == 0 && hasValue) {
            options.dataRoot = QDir(QFile::decodeName(argv[++i])).absolutePath();
        } else if (std::strcmp(argv[i], "--queries") == 0 && hasValue) {
            options.queryFile = QFile::decodeName(argv[++i]);
        } else {
            Fail(QStringLiteral("unexpected argument '%1'").arg(QFile::decodeName(argv[i])));
            return false;
        }
    }
    if (options.dataRoot.isEmpty() || options.queryFile.isEmpty()) {
        Fail(QStringLiteral("usage: query --data DIR --queries FILE [--paths]"));
        return false;
    }
    return true;
}

// The queries of the file; false (reported with the line number) on a bad line.
bool ReadQueries(const QString& file, std::vector<BenchQuery>& queries) {
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly)) {
        Fail(QStringLiteral("cannot read %1").arg(file));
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
        bool ok = tab < 0;
        query.type = ok ? 0 : line.left(tab).trimmed().toInt(&ok);
        query.pattern = line.mid(tab + 1);
        if (!ok || query.type < 0 || query.pattern.isEmpty()) {
            Fail(QStringLiteral("%1, line %2: expected a search type, a tab and a pattern")
                     .arg(file)
                     .arg(n + 1));
            return false;
        }
        queries.push_back(query);
    }
    return true;
}

// One loaded search per index database of the data root, each named on standard
// error; empty (reported) when none loads.
std::vector<std::unique_ptr<CSearch>> LoadSearches(ISearchCallBack* owner) {
    std::vector<std::unique_ptr<CSearch>> searches = LoadDataRootSearches(owner, Fail);
    for (const auto& search : searches) {
        std::fprintf(stderr, "serlix-bench query: %s (%s)\n",
                     search->GetIndexFile().toUtf8().constData(),
                     search->GetDrive().toUtf8().constData());
    }
    if (searches.empty()) {
        Fail(QStringLiteral("no index database loads in %1").arg(GetIndexFolder()));
    }
    return searches;
}

int RunQueries(const std::vector<CSearch*>& searches, const std::vector<BenchQuery>& queries,
               bool withPaths) {
    qint64 searchId = 0;
    for (const BenchQuery& query : queries) {
        const QueryTimes times =
            TimeQuery(searches, query.type, query.pattern, kRepetitions, searchId, withPaths);
        if (!times.complete) {
            Fail(QStringLiteral("no end for '%1'").arg(query.pattern));
            return 1;
        }
        const QStringList paths = withPaths ? HitPaths(searches, times) : QStringList();
        PrintQueryLine(query.type, query.pattern, times, withPaths ? &paths : nullptr);
    }
    return 0;
}

// Points this process's data root at dataRoot; false (reported) when it holds none.
bool UseDataRoot(const QString& dataRoot) {
    if (!QDir(dataRoot).exists(QString::fromLatin1(kDataFolderName))) {
        Fail(QStringLiteral("%1 holds no \"%2\" folder: not a data root")
                 .arg(dataRoot, QString::fromLatin1(kDataFolderName)));
        return false;
    }
    umask(077);
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataRoot));
    return true;
}

}  // namespace

int RunQueryBench(int argc, char** argv) {
    QueryOptions options;
    std::vector<BenchQuery> queries;
    if (!ParseOptions(argc, argv, options) || !ReadQueries(options.queryFile, queries)) {
        return 2;
    }
    // Before anything resolves a path: the data root is cached on first use.
    if (!UseDataRoot(options.dataRoot)) {
        return 1;
    }
    int appArgc = 1;
    QCoreApplication app(appArgc, argv);
    // Without its key no index opens; a new key would be made instead.
    if (!QFileInfo(GetConfigPath(QString::fromLatin1(kIndexKeyFileName))).isFile()) {
        Fail(QStringLiteral("%1 holds no installation key").arg(options.dataRoot));
        return 1;
    }
    InitSettings();
    TimingCallBack owner(0, TimingCallBack::Clock::now());
    const std::vector<std::unique_ptr<CSearch>> searches = LoadSearches(&owner);
    if (searches.empty()) {
        return 1;
    }
    std::vector<CSearch*> handles;
    for (const auto& search : searches) {
        handles.push_back(search.get());
    }
    const int result = RunQueries(handles, queries, options.paths);
    for (CSearch* search : handles) {
        search->Close();
    }
    return result;
}
