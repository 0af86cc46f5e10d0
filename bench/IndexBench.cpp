// "index": runs the built index service over a folder DIR with a new, empty data
// root DIR2, as CBenchService does (see BenchService.h for the run's index rules,
// settings and sampling), and waits until the sync of DIR is indexed; then counts
// what the index holds and ends every process of the data root by PID. The peak
// is the largest sum of the high-water marks of the processes of that data root
// (the service, its extractors and the OCR helper; ProcessSampler.h), sampled
// every 100 ms from the service's start and a last time just before the processes
// are ended, so a short run has its peak too. Prints one IndexRunFigures line;
// its CPU time is that of the service and of every process it started, from the
// service's start until all have ended, each counted once (ProcessTreeCpu.h: this
// program waits for the service, and for every helper the service left behind);
// the load averages are read just before the start and when the indexing is
// done. The service's CPU seconds (its own and its waited-for children's, when
// the indexing is done) and its busiest threads go to standard error.
//
// The writer commits every 10 s, so the counts are read 13 s after the end (not
// timed), once the service is ended. DIR2 is kept for "query".
//
// Usage: index --root DIR --data DIR2 [--service PROGRAM] [--cpus LIST] (default:
// "sxservice" in the build's "bin" folder beside this program's folder; with
// --cpus the service runs under "taskset -c LIST", its helpers inheriting the
// affinity: CpuList.h).
// Main thread; the sampler has a thread of its own.
#include "IndexBench.h"

#include "BenchService.h"
#include "CpuList.h"
#include "IndexRunFigures.h"
#include "IndexedCount.h"
#include "ProcessTreeCpu.h"

#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kIndexingMs = 4 * 3600 * 1000;
// The writer commits on a timer; the end is announced before the last commit.
constexpr int kCommitMs = 10000;
// Helpers killed with the service end at once; this bounds the wait for them.
constexpr int kReapMs = 10000;

struct IndexOptions {
    QString root;
    QString dataRoot;
    QString service;
    QString cpus;
};

void Fail(const QString& message) {
    std::fprintf(stderr, "serlix-bench index: %s\n", message.toUtf8().constData());
}

bool CheckOptions(IndexOptions& options) {
    if (options.root.isEmpty() || options.dataRoot.isEmpty()) {
        Fail(QStringLiteral(
            "usage: index --root DIR --data DIR2 [--service PROGRAM] [--cpus LIST]"));
        return false;
    }
    const QString badCpus = options.cpus.isEmpty() ? QString() : CheckCpuList(options.cpus);
    if (!badCpus.isEmpty()) {
        Fail(badCpus);
        return false;
    }
    const QFileInfo root(options.root);
    if (!root.isDir()) {
        Fail(QStringLiteral("%1 is no folder").arg(options.root));
        return false;
    }
    options.root = root.canonicalFilePath();
    const QDir data(options.dataRoot);
    if (data.exists() && !data.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        Fail(QStringLiteral("%1 is not empty: give a new folder, so the run starts from no index")
                 .arg(options.dataRoot));
        return false;
    }
    return true;
}

// False (reported) when an argument is missing or unknown, or a folder unusable.
bool ParseOptions(int argc, char** argv, IndexOptions& options) {
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--root") == 0 && hasValue) {
            options.root = QFile::decodeName(argv[++i]);
        } else if (std::strcmp(argv[i], "--data") == 0 && hasValue) {
            options.dataRoot = QDir(QFile::decodeName(argv[++i])).absolutePath();
        } else if (std::strcmp(argv[i], "--service") == 0 && hasValue) {
            options.service = QFile::decodeName(argv[++i]);
        } else if (std::strcmp(argv[i], "--cpus") == 0 && hasValue && *argv[i + 1] != '\0') {
            options.cpus = QString::fromLocal8Bit(argv[++i]);
        } else {
            Fail(QStringLiteral("unexpected argument '%1'").arg(QFile::decodeName(argv[i])));
            return false;
        }
    }
    return CheckOptions(options);
}

// Clock ticks of a /proc stat file's fields 14-17 (utime, stime, cutime, cstime).
qint64 CpuTicks(const QString& statFile, bool withChildren) {
    QFile file(statFile);
    const QByteArray stat = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 15) {
        return 0;
    }
    qint64 ticks = fields[11].toLongLong() + fields[12].toLongLong();
    return withChildren ? ticks + fields[13].toLongLong() + fields[14].toLongLong() : ticks;
}

QString ThreadName(const QString& taskDir) {
    QFile file(taskDir + "/comm");
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll().trimmed()) : QString();
}

// How many cores the service kept busy, and its busiest threads by name.
void ReportCpu(qint64 pid, double seconds) {
    const double tick = double(sysconf(_SC_CLK_TCK));
    const QString proc = QStringLiteral("/proc/%1").arg(pid);
    const double cpu = CpuTicks(proc + "/stat", true) / tick;
    std::fprintf(
        stderr,
        "serlix-bench index: service CPU %.1f s (with waited children) in %.1f s: %.2f cores\n",
        cpu, seconds, seconds > 0 ? cpu / seconds : 0.0);
    QHash<QString, QPair<int, double>> byName;  // name -> threads, CPU seconds
    const QDir tasks(proc + "/task");
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        auto& entry = byName[ThreadName(tasks.filePath(task))];
        entry.first += 1;
        entry.second += CpuTicks(tasks.filePath(task) + "/stat", false) / tick;
    }
    for (auto it = byName.constBegin(); it != byName.constEnd(); ++it) {
        if (it.value().second >= 0.5) {
            std::fprintf(stderr, "serlix-bench index: threads \"%s\" x%d: %.1f CPU s\n",
                         it.key().toUtf8().constData(), it.value().first, it.value().second);
        }
    }
}

}  // namespace

int RunIndexBench(int argc, char** argv) {
    IndexOptions options;
    if (!ParseOptions(argc, argv, options) ||
        !CBenchService::UseNewDataRoot(options.dataRoot, kCommitMs)) {
        return 2;
    }
    int appArgc = 1;
    QCoreApplication app(appArgc, argv);
    const QString program = CBenchService::Program(options.service);
    const QString indexDir =
        program.isEmpty() ? QString() : CBenchService::WriteIndexRules(options.root);
    if (indexDir.isEmpty()) {
        return 1;
    }
    CBenchService service(options.dataRoot, kCommitMs);
    IndexRunFigures figures;
    figures.loadBefore = OneMinuteLoad();
    CProcessTreeCpu cpu;
    cpu.Start();
    QElapsedTimer clock;
    clock.start();
    const bool done =
        service.Start(program, options.cpus) && service.IndexFolder(options.root, kIndexingMs);
    figures.seconds = clock.nsecsElapsed() / 1e9;
    figures.loadAfter = OneMinuteLoad();
    if (done) {
        ReportCpu(service.ProcessId(), figures.seconds);
        // Nothing may read the index while the service writes it: only after
        // its last commit and its end are the documents counted.
        service.WaitForLastCommit();
    }
    service.End();
    cpu.Finish(kReapMs);
    figures.cpuSeconds = cpu.Seconds();
    figures.peakRss = service.Sampler().PeakBytes();
    figures.peakPss = service.Sampler().ProportionalPeakBytes();
    const QPair<qint64, qint64> counts =
        done ? CountIndexed(indexDir, Fail) : qMakePair(-1LL, -1LL);
    if (counts.first < 0) {
        return 1;
    }
    figures.files = counts.first;
    figures.bytes = counts.second;
    figures.indexBytes = FolderBytes(indexDir);
    PrintIndexRunLine(figures);
    return 0;
}
