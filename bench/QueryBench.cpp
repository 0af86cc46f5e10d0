// "query": opens one search per index database of a data root the index service
// has filled (the folder it uses as XDG_DATA_HOME: its settings, installation key
// and index folder) and runs every query of a file 20 times on all of them at
// once, printing per query {"type","pattern","hits","first_batch_ms_p50",
// "first_batch_ms_p95","total_ms_p50"} and with --paths also "paths", the sorted
// paths of the last run's hits.
//
// Query file: see BenchQueryFile.h.
//
// The searches are DataRootSearches' (see there how an index's drive is found).
//
// Usage: query --data DIR --queries FILE [--paths]; DIR is read as the service
// left it (its installation key must be there).
// Runs on the main thread; callbacks arrive on the engine's search threads.
#include "QueryBench.h"

#include "BenchQueryFile.h"
#include "DataRootSearches.h"
#include "SearchTiming.h"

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

namespace {

constexpr int kRepetitions = 20;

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

}  // namespace

int RunQueryBench(int argc, char** argv) {
    QueryOptions options;
    std::vector<BenchQuery> queries;
    if (!ParseOptions(argc, argv, options) || !ReadBenchQueries(options.queryFile, queries, Fail)) {
        return 2;
    }
    // Before anything resolves a path: the data root is cached on first use.
    if (!UseBenchDataRoot(options.dataRoot, Fail)) {
        return 1;
    }
    int appArgc = 1;
    QCoreApplication app(appArgc, argv);
    if (!HasInstallationKey(options.dataRoot, Fail)) {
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
