// "recollq": runs "recollq -c CONF -b -n 300 QUERY" (found on PATH) for every
// query of FILE, a new process each time, 5 times per query (--repeat N), and
// prints per query {"query","hits","ms_p50","ms_p95"}: hits are the documents the
// first run printed (one URL a line, so at most 300), the times go from the start
// of the process to its end.
//
// Query file: UTF-8, one query a line; a line holding a tab gives our operator
// pattern before the tab and the same query in Recoll's language after it (the
// acceptance run's query file), and only the part after the tab is used; a line
// without a tab is used whole. Blank lines are skipped.
//
// Usage: recollq --conf DIR --queries FILE [--repeat N]. Main thread.
#include "RecollQueryBench.h"

#include "BenchOutput.h"
#include "SearchTiming.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kPageRows = 300;
constexpr int kQueryMs = 120000;

struct RecollQueryOptions {
    QString conf;
    QString queryFile;
    int repeat = 5;
};

void Fail(const QString& message) {
    std::fprintf(stderr, "serlix-bench recollq: %s\n", message.toUtf8().constData());
}

bool ParseOptions(int argc, char** argv, RecollQueryOptions& options) {
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--conf") == 0 && hasValue) {
            options.conf = QDir(QFile::decodeName(argv[++i])).absolutePath();
        } else if (std::strcmp(argv[i], "--queries") == 0 && hasValue) {
            options.queryFile = QFile::decodeName(argv[++i]);
        } else if (std::strcmp(argv[i], "--repeat") == 0 && hasValue) {
            options.repeat = qMax(1, std::atoi(argv[++i]));
        } else {
            Fail(QStringLiteral("unexpected argument '%1'").arg(QFile::decodeName(argv[i])));
            return false;
        }
    }
    if (options.conf.isEmpty() || options.queryFile.isEmpty()) {
        Fail("usage: recollq --conf DIR --queries FILE [--repeat N]");
        return false;
    }
    return true;
}

// Recoll's side of each line of the query file.
bool ReadRecollQueries(const QString& path, QStringList& queries) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Fail(QStringLiteral("cannot read %1").arg(path));
        return false;
    }
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n')) {
        const int tab = line.indexOf('\t');
        const QString query = (tab < 0 ? line : line.mid(tab + 1)).trimmed();
        if (!query.isEmpty()) {
            queries << query;
        }
    }
    return true;
}

// One run of recollq; the URLs it printed, or false when it did not end well.
bool RunOnce(const QString& program, const QString& conf, const QString& query, double& ms,
             int& hits) {
    QProcess recollq;
    recollq.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer clock;
    clock.start();
    recollq.start(program, {"-c", conf, "-b", "-n", QString::number(kPageRows), query});
    if (!recollq.waitForFinished(kQueryMs)) {
        recollq.kill();
        recollq.waitForFinished(kQueryMs);
        return false;
    }
    ms = clock.nsecsElapsed() / 1e6;
    hits = 0;
    for (const QByteArray& line : recollq.readAllStandardOutput().split('\n')) {
        hits += line.startsWith("file://") ? 1 : 0;
    }
    return recollq.exitStatus() == QProcess::NormalExit && recollq.exitCode() == 0;
}

bool TimeQuery(const QString& program, const RecollQueryOptions& options, const QString& query) {
    std::vector<double> times;
    int hits = -1;
    for (int i = 0; i < options.repeat; ++i) {
        double ms = 0;
        int printed = 0;
        if (!RunOnce(program, options.conf, query, ms, printed)) {
            Fail(QStringLiteral("recollq failed on '%1'").arg(query));
            return false;
        }
        hits = hits < 0 ? printed : hits;
        times.push_back(ms);
    }
    std::fprintf(BenchOut(), "{\"query\": %s, \"hits\": %d, \"ms_p50\": %.2f, \"ms_p95\": %.2f}\n",
                 JsonString(query).constData(), hits, Percentile(times, 0.5),
                 Percentile(times, 0.95));
    std::fflush(BenchOut());
    return true;
}

}  // namespace

int RunRecollQueryBench(int argc, char** argv) {
    RecollQueryOptions options;
    QStringList queries;
    if (!ParseOptions(argc, argv, options) || !ReadRecollQueries(options.queryFile, queries)) {
        return 2;
    }
    int appArgc = 1;
    QCoreApplication app(appArgc, argv);
    const QString program = QStandardPaths::findExecutable("recollq");
    if (program.isEmpty()) {
        Fail("recollq is not installed (apt-get install recollcmd)");
        return 1;
    }
    for (const QString& query : queries) {
        if (!TimeQuery(program, options, query)) {
            return 1;
        }
    }
    return 0;
}
