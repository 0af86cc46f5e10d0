// "index": runs the built index service ("sxservice -exec_debug") with a new,
// empty data root DIR2 (its XDG_DATA_HOME) whose index rules index, only below
// DIR, every file type that document text access reads (its own list,
// CFileClassifier::ReadSuffixes), every type the store knows to yield text and
// the default types, and exclude "/" for ".tmp" (a type without text), so that
// the walk enters only DIR and its ancestors. These rules are the run's own: the
// product's default types are not changed. It asks the service to sync DIR and
// waits until that indexing is done (IndexingDone.h, on a status block of this
// run's own); then counts what the index holds and ends every process of the
// data root by PID. The peak is the largest sum of the high-water marks of the
// processes of that data root (the service, its extractors and the OCR helper;
// ProcessSampler.h), sampled once the service has started, every 100 ms, and a
// last time just before the processes are ended, so a short run has its peak
// too. Prints one IndexRunFigures line; the
// service's CPU seconds (its own and its waited-for children's) and its busiest
// threads go to standard error.
//
// The status pass runs every 250 ms instead of 2 s, so the end is seen promptly,
// and the writer commits every 10 s (the default draws 5-15 s), so the counts
// are read 13 s after the end (not timed), once the service is ended; every
// other setting is the service's default. The service's output goes to
// "bench-service.out" in DIR2; DIR2 is kept for "query".
//
// Usage: index --root DIR --data DIR2 [--service PROGRAM] (default: "sxservice"
// in the build's "bin" folder beside this program's folder).
// Main thread; the sampler has a thread of its own.
#include "IndexBench.h"

#include "IndexRunFigures.h"
#include "IndexingDone.h"
#include "ProcessSampler.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonValue>
#include <QLocalSocket>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "FileClassifier.h"
#include "QJsonRpcSocket.h"
#include "client/LocalServiceNames.h"
#include "client/RpcCall.h"
#include "client/RpcClientSxService.h"
#include "rules/IndexRule.h"
#include "settings/SettingAccess.h"
#include "store/IdxSQLite3DB.h"
#include "store/IdxSQLite3Exception.h"
#include "store/IndexFormat.h"

namespace {

constexpr int kServiceStartMs = 60000;
constexpr int kIndexingMs = 4 * 3600 * 1000;
// The writer commits on a timer; the end is announced before the last commit.
constexpr int kCommitMs = 10000;
constexpr int kCommitWaitMs = kCommitMs + 3000;
// A type that yields no text, whose rule fences the walk in.
const QString kWalkFence = QStringLiteral(".tmp");

struct IndexOptions {
    QString root;
    QString dataRoot;
    QString service;
};

void Fail(const QString& message) {
    std::fprintf(stderr, "serlix-bench index: %s\n", message.toUtf8().constData());
}

bool CheckOptions(IndexOptions& options) {
    if (options.root.isEmpty() || options.dataRoot.isEmpty()) {
        Fail(QStringLiteral("usage: index --root DIR --data DIR2 [--service PROGRAM]"));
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
        } else {
            Fail(QStringLiteral("unexpected argument '%1'").arg(QFile::decodeName(argv[i])));
            return false;
        }
    }
    return CheckOptions(options);
}

QByteArray StatusBlockName() {
    return "serlix-bench." + QByteArray::number(qint64(getpid()));
}

// Points this process and the service at the data root and at a status block of
// this run's own; before anything resolves a path.
bool UseNewDataRoot(const QString& dataRoot) {
    umask(077);
    if (!QDir().mkpath(dataRoot)) {
        Fail(QStringLiteral("cannot make %1").arg(dataRoot));
        return false;
    }
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataRoot));
    qputenv("SX_INDEX_STAT_NAME", StatusBlockName());
    qputenv("SX_INDEXER_STATUS_MS", "250");
    qputenv("SX_INDEX_COMMIT_MS", QByteArray::number(kCommitMs));
    return true;
}

// Every type document text access reads, the types the store knows to yield
// text (archives among them) and the default types, with their leading point.
QStringList ReadableTypes() {
    QStringList types;
    for (const QString& suffix : CFileClassifier::ReadSuffixes()) {
        types << QLatin1Char('.') + suffix;
    }
    QHash<QString, bool> discovered;
    GetDiscoveredExtensions(discovered);
    for (auto it = discovered.constBegin(); it != discovered.constEnd(); ++it) {
        if (it.value()) {
            types << it.key();
        }
    }
    GetFileTypeList(types, false, true);
    types.removeDuplicates();
    return types;
}

// Every readable type is indexed below root; one more type's rule excludes "/",
// which keeps the walk out of every folder not on the way to root.
// The index folder; empty (reported) when a rule could not be stored.
QString WriteIndexRules(const QString& root) {
    InitSettings();
    const QStringList types = ReadableTypes();
    CIndexRule below;
    below.Set(IndexRuleInclude, {root});
    CIndexRule nowhere;
    nowhere.Set(IndexRuleExclude, {QStringLiteral("/")});
    for (const QString& ext : types) {
        if (!AddFileType(ext) || !SetFileTypeRule(ext, below.ToXml())) {
            Fail(QStringLiteral("cannot store the rule of %1").arg(ext));
            return QString();
        }
    }
    if (!AddFileType(kWalkFence) || !SetFileTypeRule(kWalkFence, nowhere.ToXml())) {
        Fail(QStringLiteral("cannot store the rule of %1").arg(kWalkFence));
        return QString();
    }
    std::fprintf(stderr, "serlix-bench index: %d file types indexed below %s\n", int(types.size()),
                 root.toUtf8().constData());
    const QString indexDir = GetIndexFolder();
    ReleaseSettings();
    return indexDir;
}

QString ServiceProgram(const IndexOptions& options) {
    const QString program =
        options.service.isEmpty()
            ? QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../bin/sxservice")
            : options.service;
    if (!QFileInfo(program).isExecutable()) {
        Fail(QStringLiteral("no service program at %1 (give --service)").arg(program));
        return QString();
    }
    return program;
}

bool ServiceInited() {
    QLocalSocket device;
    device.connectToServer(IndexerSocketPath());
    if (!device.waitForConnected(1000)) {
        return false;
    }
    QJsonRpcSocket rpc(&device);
    const RpcCallResult call =
        CallAndWait(rpc, device, QStringLiteral("%1.IsInited").arg(kIndexerServiceName), {}, 5000);
    return call.status == ERpcCallStatus::Ok && call.answer.result().toBool();
}

bool WaitUntilInited(const QProcess& service) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < kServiceStartMs) {
        if (service.state() == QProcess::NotRunning) {
            Fail(QStringLiteral("the service ended early (see bench-service.out)"));
            return false;
        }
        if (ServiceInited()) {
            return true;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
    Fail(QStringLiteral("the service did not start serving"));
    return false;
}

bool IndexFolder(const QString& root) {
    CRpcClientSxService client;
    const bool done = SyncAndWaitUntilIndexed([&] { return client.SyncIndexByFolder(root); },
                                              [&] { return client.GetProgress(); }, kIndexingMs);
    if (!done) {
        Fail(QStringLiteral("the sync was refused or did not end"));
    }
    return done;
}

// {count of present documents, sizes of the files on disk they came from} of
// every index database of the data root; {-1, -1} on a database error.
QPair<qint64, qint64> CountIndexed(const QString& indexDir) {
    const QString pattern = "*" + QString::fromLatin1(kIndexFileSuffix);
    QPair<qint64, qint64> sums(0, 0);
    for (const QString& file : QDir(indexDir).entryList({pattern}, QDir::Files)) {
        try {
            CIdxSQLite3DB db;
            OpenIndexDatabase(db, QDir(indexDir).filePath(file), true, false);
            CIdxSQLite3Query row = db.Query(
                "SELECT count(*), total(CASE WHEN parent IS NULL THEN size ELSE 0 END) "
                "FROM FileStat WHERE present = 1");
            sums.first += row.IsDone() ? 0 : row.Int64Value(0);
            sums.second += row.IsDone() ? 0 : qint64(row.DoubleValue(1));
        } catch (const CIdxSQLite3Exception& e) {
            Fail(QStringLiteral("%1: %2").arg(file, QString::fromUtf8(e.Message())));
            return qMakePair(qint64(-1), qint64(-1));
        }
    }
    return sums;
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

// Ends every process of the data root (the service and what it started) by PID.
void EndDataRootProcesses(const QByteArray& marker, QProcess& service) {
    for (const qint64 pid : CProcessSampler::MatchingProcesses(marker)) {
        ::kill(pid_t(pid), SIGKILL);
    }
    service.waitForFinished(10000);
}

}  // namespace

int RunIndexBench(int argc, char** argv) {
    IndexOptions options;
    if (!ParseOptions(argc, argv, options) || !UseNewDataRoot(options.dataRoot)) {
        return 2;
    }
    int appArgc = 1;
    QCoreApplication app(appArgc, argv);
    const QString program = ServiceProgram(options);
    const QString indexDir = program.isEmpty() ? QString() : WriteIndexRules(options.root);
    if (indexDir.isEmpty()) {
        return 1;
    }
    const QByteArray marker = "XDG_DATA_HOME=" + QFile::encodeName(options.dataRoot);
    CProcessSampler sampler(marker);
    QProcess service;
    service.setProcessChannelMode(QProcess::MergedChannels);
    service.setStandardOutputFile(QDir(options.dataRoot).filePath("bench-service.out"));
    QElapsedTimer clock;
    clock.start();
    service.start(program, {QStringLiteral("-exec_debug")});
    service.waitForStarted(kServiceStartMs);
    sampler.Start();
    const bool done = WaitUntilInited(service) && IndexFolder(options.root);
    IndexRunFigures figures;
    figures.seconds = clock.nsecsElapsed() / 1e9;
    if (done) {
        ReportCpu(service.processId(), figures.seconds);
        // Nothing may read the index while the service writes it: only after
        // its last commit and its end are the documents counted.
        QThread::msleep(kCommitWaitMs);
    }
    // The last sample, while the processes live and their high-water marks can be read.
    sampler.Stop();
    figures.peakRss = sampler.PeakBytes();
    EndDataRootProcesses(marker, service);
    shm_unlink(("/" + StatusBlockName()).constData());
    const QPair<qint64, qint64> counts = done ? CountIndexed(indexDir) : qMakePair(-1LL, -1LL);
    if (counts.first < 0) {
        return 1;
    }
    figures.files = counts.first;
    figures.bytes = counts.second;
    figures.indexBytes = FolderBytes(indexDir);
    PrintIndexRunLine(figures);
    return 0;
}
