// "recoll": writes a Recoll configuration folder DIR2 whose only setting is
// topdirs = DIR (every other setting Recoll's default), runs "recollindex" on it
// (RECOLL_CONFDIR = DIR2) to its end, timed, while the peak memory of every
// process carrying that RECOLL_CONFDIR (the indexer and its filters) is sampled
// every 100 ms as "index" samples the service; then asks "recollq" for every
// document below DIR. Prints one IndexRunFigures line: files are the documents
// the query returns (archive members and other sub-documents included, folders
// not), bytes
// the sizes of the distinct files on disk they came from, index bytes the size of
// DIR2 without its configuration file. Its CPU time is that of recollindex and of
// every process it started (its filters), each counted once (ProcessTreeCpu.h),
// until recollindex has ended and every filter it left has ended too; the load
// averages are read just before the start and when recollindex has ended.
// recollindex's own output goes to "bench-recollindex.out" in DIR2.
//
// Usage: recoll --root DIR --conf DIR2 [--cpus LIST] (DIR2 new or empty;
// recollindex and recollq are found on PATH; with --cpus recollindex runs under
// "taskset -c LIST", its filters inheriting the affinity: CpuList.h). Main
// thread; the sampler has a thread of its own.
#include "RecollBench.h"

#include "CpuList.h"
#include "IndexRunFigures.h"
#include "ProcessSampler.h"
#include "ProcessTreeCpu.h"

#include <sys/stat.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kIndexingMs = 4 * 3600 * 1000;
constexpr int kQueryMs = 600000;
// Filters left running by recollindex end once their input closes.
constexpr int kReapMs = 10000;
const char kConfigName[] = "recoll.conf";

struct RecollOptions {
    QString root;
    QString confDir;
    QString cpus;
};

void Fail(const QString& message) {
    std::fprintf(stderr, "serlix-bench recoll: %s\n", message.toUtf8().constData());
}

bool ParseOptions(int argc, char** argv, RecollOptions& options) {
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--root") == 0 && hasValue) {
            options.root = QFileInfo(QFile::decodeName(argv[++i])).canonicalFilePath();
        } else if (std::strcmp(argv[i], "--conf") == 0 && hasValue) {
            options.confDir = QDir(QFile::decodeName(argv[++i])).absolutePath();
        } else if (std::strcmp(argv[i], "--cpus") == 0 && hasValue && *argv[i + 1] != '\0') {
            options.cpus = QString::fromLocal8Bit(argv[++i]);
        } else {
            Fail(QStringLiteral("unexpected argument '%1'").arg(QFile::decodeName(argv[i])));
            return false;
        }
    }
    if (options.root.isEmpty() || options.confDir.isEmpty()) {
        Fail(QStringLiteral("usage: recoll --root DIR --conf DIR2 [--cpus LIST] (DIR must exist)"));
        return false;
    }
    const QString badCpus = options.cpus.isEmpty() ? QString() : CheckCpuList(options.cpus);
    if (!badCpus.isEmpty()) {
        Fail(badCpus);
        return false;
    }
    const QDir conf(options.confDir);
    if (conf.exists() && !conf.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        Fail(QStringLiteral("%1 is not empty: give a new folder").arg(options.confDir));
        return false;
    }
    return true;
}

bool WriteConfig(const RecollOptions& options) {
    umask(077);
    QFile config(QDir(options.confDir).filePath(QLatin1String(kConfigName)));
    if (!QDir().mkpath(options.confDir) || !config.open(QIODevice::WriteOnly)) {
        Fail(QStringLiteral("cannot write %1").arg(config.fileName()));
        return false;
    }
    QString quoted = options.root;
    quoted.replace('"', "\\\"");
    config.write("topdirs = \"" + quoted.toUtf8() + "\"\n");
    return true;
}

QProcessEnvironment RecollEnvironment(const QString& confDir) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("RECOLL_CONFDIR"), confDir);
    return environment;
}

// Runs recollindex to its end; false (reported) when it could not or failed.
bool RunIndexer(const RecollOptions& options, const QString& program) {
    QProcess indexer;
    indexer.setProcessEnvironment(RecollEnvironment(options.confDir));
    indexer.setProcessChannelMode(QProcess::MergedChannels);
    indexer.setStandardOutputFile(QDir(options.confDir).filePath("bench-recollindex.out"));
    QString launched = program;
    QStringList arguments;
    RunOnCpus(options.cpus, launched, arguments);
    indexer.start(launched, arguments);
    if (!indexer.waitForFinished(kIndexingMs) || indexer.exitStatus() != QProcess::NormalExit ||
        indexer.exitCode() != 0) {
        Fail(QStringLiteral("recollindex failed (see bench-recollindex.out)"));
        return false;
    }
    return true;
}

// Documents below the root and the sizes of their distinct files; -1 on failure.
QPair<qint64, qint64> CountIndexed(const RecollOptions& options) {
    const QString recollq = QStandardPaths::findExecutable(QStringLiteral("recollq"));
    QProcess query;
    query.setProcessEnvironment(RecollEnvironment(options.confDir));
    query.start(recollq, {QStringLiteral("-n"), QStringLiteral("0"), QStringLiteral("-b"),
                          QStringLiteral("dir:\"%1\"").arg(options.root)});
    if (recollq.isEmpty() || !query.waitForFinished(kQueryMs) || query.exitCode() != 0) {
        Fail(QStringLiteral("recollq failed: %1")
                 .arg(QString::fromUtf8(query.readAllStandardError())));
        return qMakePair(qint64(-1), qint64(-1));
    }
    qint64 documents = 0;
    QSet<QString> files;
    const QByteArray prefix = "file://";
    for (const QByteArray& line : query.readAllStandardOutput().split('\n')) {
        const QString path = QString::fromUtf8(line.mid(prefix.size()));
        // Recoll keeps a document per folder too; the index service does not.
        if (line.startsWith(prefix) && !QFileInfo(path).isDir()) {
            ++documents;
            files.insert(path);
        }
    }
    qint64 bytes = 0;
    for (const QString& file : files) {
        bytes += QFileInfo(file).size();
    }
    return qMakePair(documents, bytes);
}

}  // namespace

int RunRecollBench(int argc, char** argv) {
    RecollOptions options;
    if (!ParseOptions(argc, argv, options)) {
        return 2;
    }
    int appArgc = 1;
    QCoreApplication app(appArgc, argv);
    const QString program = QStandardPaths::findExecutable(QStringLiteral("recollindex"));
    if (program.isEmpty()) {
        Fail(QStringLiteral("recollindex is not installed (Debian package recollcmd)"));
        return 1;
    }
    if (!WriteConfig(options)) {
        return 1;
    }
    CProcessSampler sampler("RECOLL_CONFDIR=" + QFile::encodeName(options.confDir));
    IndexRunFigures figures;
    figures.loadBefore = OneMinuteLoad();
    CProcessTreeCpu cpu;
    cpu.Start();
    QElapsedTimer clock;
    clock.start();
    sampler.Start();
    const bool indexed = RunIndexer(options, program);
    figures.seconds = clock.nsecsElapsed() / 1e9;
    figures.loadAfter = OneMinuteLoad();
    sampler.Stop();
    // Before recollq starts: its time is not the indexer's.
    cpu.Finish(kReapMs);
    figures.cpuSeconds = cpu.Seconds();
    figures.peakRss = sampler.PeakBytes();
    figures.peakPss = sampler.ProportionalPeakBytes();
    const QPair<qint64, qint64> counts = indexed ? CountIndexed(options) : qMakePair(-1LL, -1LL);
    if (counts.first < 0) {
        return 1;
    }
    figures.files = counts.first;
    figures.bytes = counts.second;
    figures.indexBytes = FolderBytes(options.confDir) -
                         QFileInfo(QDir(options.confDir).filePath(kConfigName)).size() -
                         QFileInfo(QDir(options.confDir).filePath("bench-recollindex.out")).size();
    PrintIndexRunLine(figures);
    return 0;
}
