// "http": serves the indexes of a data root through the HTTP programming interface
// (CRpcServerSDK over the search manager's back ends) in this process, on a free loopback port, and
// times per query of a file, 20 times each:
//   http    Search, then the first GetResult page (300 rows), a connection each,
//           from the connect to the last byte (BenchHttpClient.h), summed;
//   direct  the same two back-end calls made in-process.
// Prints per query {"pattern","count","direct_ms_p50","http_ms_p50","http_ms_p95",
// "overhead_ms_p50"} (with --paths also "paths": every hit, paged through 300 at a
// time over HTTP, sorted), then for 1 and for N clients at once, each sending
// every query's two requests 5 times, {"clients","requests","req_per_s",
// "http_ms_p95"}.
//
// The data root: DIR as the index service left it, or, when DIR holds none, a new
// one that the built index service fills from the folder D first (as "index"
// does, BenchService.h). The interface's filterDir is D, else "/". Queries: see
// BenchQueryFile.h; the interface reads operator syntax, so a phrase (type 1) is
// sent quoted and regular expressions (type 4) are skipped.
//
// With --port P the same HTTP calls go to a search program already running with
// its interface on 127.0.0.1:P (no data root is opened and nothing is timed
// in-process): per query {"pattern","count","http_ms_p50","http_ms_p95"}, then
// the client lines. The folder D, when given, is the interface's filterDir.
//
// Usage: http --data DIR --queries FILE [--folder D] [--clients N] [--paths]
//        http --port P --queries FILE [--folder D] [--clients N]
// Main thread: the interface and the direct calls; the clients run on threads of
// their own.
#include "HttpBench.h"

#include "BenchHttpClient.h"
#include "BenchOutput.h"
#include "BenchQueryFile.h"
#include "BenchService.h"
#include "DataRootSearches.h"
#include "SearchTiming.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "core/AppPath.h"
#include "front/RpcServerSDK.h"
#include "front/SdkBackEnd.h"
#include "front/SdkRequest.h"
#include "front/SearchMgr.h"
#include "search/Search.h"
#include "settings/SettingAccess.h"

namespace {

constexpr int kRepetitions = 20;
constexpr int kRounds = 5;
constexpr int kIndexingMs = 4 * 3600 * 1000;
constexpr int kCommitMs = 10000;

struct HttpOptions {
    QString dataRoot;
    QString queryFile;
    QString folder;
    int clients = 8;
    bool paths = false;
    quint16 port = 0;
};

// What the clients send: the interface's pattern and folder.
struct HttpQuery {
    QString pattern;
    QString filterDir;
};

void Fail(const QString& message) {
    std::fprintf(stderr, "serlix-bench http: %s\n", message.toUtf8().constData());
}

bool ParseOptions(int argc, char** argv, HttpOptions& options) {
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--paths") == 0) {
            options.paths = true;
        } else if (std::strcmp(argv[i], "--data") == 0 && hasValue) {
            options.dataRoot = QDir(QFile::decodeName(argv[++i])).absolutePath();
        } else if (std::strcmp(argv[i], "--queries") == 0 && hasValue) {
            options.queryFile = QFile::decodeName(argv[++i]);
        } else if (std::strcmp(argv[i], "--folder") == 0 && hasValue) {
            options.folder = QFileInfo(QFile::decodeName(argv[++i])).canonicalFilePath();
        } else if (std::strcmp(argv[i], "--port") == 0 && hasValue) {
            options.port = quint16(qBound(0, std::atoi(argv[++i]), 65535));
        } else if (std::strcmp(argv[i], "--clients") == 0 && hasValue) {
            options.clients = qMax(1, std::atoi(argv[++i]));
        } else {
            Fail(QStringLiteral("unexpected argument '%1'").arg(QFile::decodeName(argv[i])));
            return false;
        }
    }
    if ((options.dataRoot.isEmpty() && options.port == 0) || options.queryFile.isEmpty()) {
        Fail(
            "usage: http --data DIR --queries FILE [--folder D] [--clients N] [--paths]\n"
            "       http --port P --queries FILE [--folder D] [--clients N]");
        return false;
    }
    return true;
}

// The queries in the interface's syntax; regular expressions are left out.
std::vector<HttpQuery> InterfaceQueries(const std::vector<BenchQuery>& queries,
                                        const QString& filterDir) {
    std::vector<HttpQuery> sent;
    for (const BenchQuery& query : queries) {
        if (query.type == 4) {
            Fail(QStringLiteral("skipped the regular expression '%1'").arg(query.pattern));
            continue;
        }
        const QString pattern = query.type == 1 ? "\"" + query.pattern + "\"" : query.pattern;
        sent.push_back({pattern, filterDir});
    }
    return sent;
}

// Fills a new data root from the folder with the built index service.
bool IndexFolder(const QString& dataRoot, const QString& folder) {
    const QString program = CBenchService::Program(QString());
    if (program.isEmpty() || CBenchService::WriteIndexRules(folder).isEmpty()) {
        return false;
    }
    CBenchService service(dataRoot, kCommitMs);
    const bool done = service.Start(program) && service.IndexFolder(folder, kIndexingMs);
    if (done) {
        service.WaitForLastCommit();
    }
    service.End();
    if (!done) {
        Fail(QStringLiteral("indexing %1 did not end").arg(folder));
    }
    return done;
}

// Runs work on a thread of its own while this thread serves events.
void RunBeside(const std::function<void()>& work) {
    QEventLoop loop;
    std::unique_ptr<QThread> thread(QThread::create(work));
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    loop.exec();
    thread->wait();
}

QVariantMap SearchInput(const HttpQuery& query) {
    return {{"pattern", query.pattern}, {"filterDir", query.filterDir}};
}

QVariantMap PageInput(const HttpQuery& query, int offset) {
    QVariantMap input = SearchInput(query);
    input.insert("limit", kSdkMaxPageRows);
    input.insert("offset", offset);
    return input;
}

QVariantMap OutputOf(const BenchHttpReply& reply) {
    return reply.result.value("data").toMap().value("output").toMap();
}

// The times of one query, in ms per repetition.
struct HttpTimes {
    std::vector<double> direct;
    std::vector<double> http;
    int count = -1;
    bool ok = true;
};

void TimeDirect(CSdkBackEnd& backEnd, const HttpQuery& query, HttpTimes& times) {
    for (int i = 0; i < kRepetitions; ++i) {
        QElapsedTimer clock;
        clock.start();
        QVariantMap count;
        QVariantMap page;
        backEnd.SearchV3(count, query.pattern, query.filterDir, "*", 0, kSdkNoUpperDate);
        backEnd.GetResultV3(page, query.pattern, query.filterDir, "*", kSdkMaxPageRows, 0, 0, 0,
                            kSdkNoUpperDate);
        times.direct.push_back(clock.nsecsElapsed() / 1e6);
    }
}

void TimeHttp(quint16 port, const HttpQuery& query, HttpTimes& times) {
    RunBeside([&] {
        for (int i = 0; i < kRepetitions && times.ok; ++i) {
            const BenchHttpReply count = CallBenchHttp(port, "Search", SearchInput(query));
            const BenchHttpReply page = CallBenchHttp(port, "GetResult", PageInput(query, 0));
            times.ok = count.ok && page.ok && count.result.value("errno").toInt() == 0;
            times.count = OutputOf(count).value("count").toInt();
            times.http.push_back(count.ms + page.ms);
        }
    });
}

// Every hit's path, paged through over HTTP, sorted.
QStringList PagedPaths(quint16 port, const HttpQuery& query) {
    QStringList paths;
    RunBeside([&] {
        for (int offset = 0;; offset += kSdkMaxPageRows) {
            const BenchHttpReply page = CallBenchHttp(port, "GetResult", PageInput(query, offset));
            const QVariantList rows = OutputOf(page).value("files").toList();
            for (const QVariant& row : rows) {
                paths << row.toStringList().value(3);
            }
            if (!page.ok || rows.size() < kSdkMaxPageRows) {
                return;
            }
        }
    });
    paths.sort();
    return paths;
}

void PrintQuery(const HttpQuery& query, const HttpTimes& times, const QStringList* paths) {
    const double direct = Percentile(times.direct, 0.5);
    const double http = Percentile(times.http, 0.5);
    std::fprintf(BenchOut(),
                 "{\"pattern\": %s, \"count\": %d, \"direct_ms_p50\": %.2f, "
                 "\"http_ms_p50\": %.2f, \"http_ms_p95\": %.2f, \"overhead_ms_p50\": %.2f",
                 JsonString(query.pattern).constData(), times.count, direct, http,
                 Percentile(times.http, 0.95), http - direct);
    EndQueryLine(paths);
}

bool RunQueries(CSdkBackEnd& backEnd, quint16 port, const std::vector<HttpQuery>& queries,
                bool withPaths) {
    for (const HttpQuery& query : queries) {
        HttpTimes times;
        TimeDirect(backEnd, query, times);
        TimeHttp(port, query, times);
        if (!times.ok) {
            Fail(QStringLiteral("no answer for '%1' under %2").arg(query.pattern, query.filterDir));
            return false;
        }
        const QStringList paths = withPaths ? PagedPaths(port, query) : QStringList();
        PrintQuery(query, times, withPaths ? &paths : nullptr);
    }
    return true;
}

// One client: every query's two requests, kRounds times; false on a failed call.
bool ClientLoop(quint16 port, const std::vector<HttpQuery>& queries, std::vector<double>& ms) {
    bool ok = true;
    for (int round = 0; round < kRounds; ++round) {
        for (const HttpQuery& query : queries) {
            const BenchHttpReply count = CallBenchHttp(port, "Search", SearchInput(query));
            const BenchHttpReply page = CallBenchHttp(port, "GetResult", PageInput(query, 0));
            ok = ok && count.ok && page.ok;
            ms.push_back(count.ms);
            ms.push_back(page.ms);
        }
    }
    return ok;
}

// clients threads run ClientLoop at once.
bool RunClients(quint16 port, const std::vector<HttpQuery>& queries, int clients) {
    std::vector<std::vector<double>> latencies(static_cast<size_t>(clients));
    std::atomic<bool> ok{true};
    QElapsedTimer clock;
    clock.start();
    RunBeside([&] {
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c) {
            threads.emplace_back([&, c] {
                if (!ClientLoop(port, queries, latencies[size_t(c)])) {
                    ok = false;
                }
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
    });
    const double seconds = clock.nsecsElapsed() / 1e9;
    std::vector<double> all;
    for (const auto& one : latencies) {
        all.insert(all.end(), one.begin(), one.end());
    }
    std::fprintf(BenchOut(),
                 "{\"clients\": %d, \"requests\": %zu, \"req_per_s\": %.1f, "
                 "\"http_ms_p95\": %.2f}\n",
                 clients, all.size(), all.size() / seconds, Percentile(all, 0.95));
    std::fflush(BenchOut());
    return ok;
}

// The calls of every query against a search program that serves on port already.
int MeasureRunning(const HttpOptions& options, const std::vector<HttpQuery>& queries) {
    for (const HttpQuery& query : queries) {
        HttpTimes times;
        TimeHttp(options.port, query, times);
        if (!times.ok) {
            Fail(QStringLiteral("no answer for '%1' on port %2")
                     .arg(query.pattern)
                     .arg(options.port));
            return 1;
        }
        std::fprintf(BenchOut(),
                     "{\"pattern\": %s, \"count\": %d, \"http_ms_p50\": %.2f, "
                     "\"http_ms_p95\": %.2f}\n",
                     JsonString(query.pattern).constData(), times.count,
                     Percentile(times.http, 0.5), Percentile(times.http, 0.95));
        std::fflush(BenchOut());
    }
    const bool ok =
        RunClients(options.port, queries, 1) && RunClients(options.port, queries, options.clients);
    return ok ? 0 : 1;
}

quint16 FreePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Serves the data root's indexes through the search manager (its drive map, its
// cached per-file lookups and its back ends) and runs the measurements.
int ServeAndMeasure(const HttpOptions& options, const std::vector<HttpQuery>& queries) {
    TimingCallBack owner(0, TimingCallBack::Clock::now());
    CSearchMgr* mgr = CSearchMgr::Instance();
    for (auto& search : LoadDataRootSearches(&owner, Fail)) {
        std::fprintf(stderr, "serlix-bench http: %s (%s)\n", qPrintable(search->GetIndexFile()),
                     qPrintable(search->GetDrive()));
        const QString drive = search->GetDrive();
        mgr->DriveIndexes().Insert(drive, QSharedPointer<CSearch>(search.release()));
    }
    if (mgr->DriveIndexes().IsEmpty()) {
        Fail(QStringLiteral("no index database loads in %1").arg(options.dataRoot));
        mgr->Release();
        return 1;
    }
    CSdkBackEnd& backEnd = mgr->SdkBackEnd();
    bool ok = false;
    {
        CRpcServerSDK sdk;
        const quint16 port = FreePort();
        ok = sdk.Start(&backEnd, port) && RunQueries(backEnd, port, queries, options.paths) &&
             RunClients(port, queries, 1) && RunClients(port, queries, options.clients);
    }
    mgr->Release();
    return ok ? 0 : 1;
}

// Points this process at the data root, before the application exists; false
// (reported) when it holds none and no folder is given to fill it from.
bool ChooseDataRoot(const HttpOptions& options, bool& fill) {
    fill = !IsBenchDataRoot(options.dataRoot);
    if (!fill) {
        return UseBenchDataRoot(options.dataRoot, Fail);
    }
    if (options.folder.isEmpty()) {
        Fail(QStringLiteral("%1 holds no data root: give --folder to index").arg(options.dataRoot));
        return false;
    }
    return CBenchService::UseNewDataRoot(options.dataRoot, kCommitMs);
}

}  // namespace

int RunHttpBench(int argc, char** argv) {
    HttpOptions options;
    std::vector<BenchQuery> queries;
    bool fill = false;
    if (!ParseOptions(argc, argv, options) || !ReadBenchQueries(options.queryFile, queries, Fail)) {
        return 2;
    }
    const QString filterDir = options.folder.isEmpty() ? QStringLiteral("/") : options.folder;
    if (options.port != 0) {
        int appArgc = 1;
        QCoreApplication app(appArgc, argv);
        return MeasureRunning(options, InterfaceQueries(queries, filterDir));
    }
    if (!ChooseDataRoot(options, fill)) {
        return 2;
    }
    int appArgc = 1;
    QCoreApplication app(appArgc, argv);
    if (fill && !IndexFolder(options.dataRoot, options.folder)) {
        return 1;
    }
    if (!HasInstallationKey(options.dataRoot, Fail)) {
        return 1;
    }
    InitSettings();
    return ServeAndMeasure(options, InterfaceQueries(queries, filterDir));
}
