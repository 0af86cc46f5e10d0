// One run of the built index service for the benchmarks (see BenchService.h).
#include "BenchService.h"

#include "CpuList.h"
#include "IndexingDone.h"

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
#include <QThread>
#include <cstdio>

#include "FileClassifier.h"
#include "QJsonRpcSocket.h"
#include "client/LocalServiceNames.h"
#include "client/RpcCall.h"
#include "client/RpcClientSxService.h"
#include "rules/IndexRule.h"
#include "settings/SettingAccess.h"
#include "store/IndexFormat.h"

namespace {

// Prepares a data root, runs the index service on it as a child process and cleans up after it.
// UseNewDataRoot comes first, since the later steps and the child take the root from this
// process's environment; WriteIndexRules then stores what to index before Start launches the
// service. IndexFolder syncs and waits, WaitForLastCommit lets the writer finish, and End stops
// the sampling and kills the processes. The data root's environment entry is the marker by which
// the sampler and EndProcesses find them.
constexpr int kServiceStartMs = 60000;
// The writer's last commit may come this long after its interval.
constexpr int kCommitSlackMs = 3000;
// A type that yields no text, whose rule fences the walk in.
const QString kWalkFence = QStringLiteral(".tmp");

void Fail(const QString& message) {
    std::fprintf(stderr, "serlix-bench: %s\n", message.toUtf8().constData());
}

QByteArray StatusBlockName() {
    // The process ID keeps runs side by side apart. End builds the name again to remove the block,
    // so it must stay the same throughout the run.
    return "serlix-bench." + QByteArray::number(qint64(getpid()));
}

// Every type document text access reads, the types the store knows to yield
// text (archives among them) and the default types, with their leading point.
QStringList ReadableTypes() {
    QStringList types;
    for (const QString& suffix : CFileClassifier::ReadSuffixes()) {
        // The suffixes come without a point and get one here; the discovered types below are taken
        // as they are.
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
    // The three sources can name the same type, and each type should be stored and counted once.
    types.removeDuplicates();
    return types;
}

bool ServiceInited() {
    QLocalSocket device;
    device.connectToServer(IndexerSocketPath());
    // A failed connection means "not yet" to WaitUntilInited, which tries again, so nothing is
    // reported here.
    if (!device.waitForConnected(1000)) {
        return false;
    }
    QJsonRpcSocket rpc(&device);
    const RpcCallResult call =
        CallAndWait(rpc, device, QStringLiteral("%1.IsInited").arg(kIndexerServiceName), {}, 5000);
    return call.status == ERpcCallStatus::Ok && call.answer.result().toBool();
}

}  // namespace

bool CBenchService::UseNewDataRoot(const QString& dataRoot, int commitMs) {
    umask(077);
    if (!QDir().mkpath(dataRoot)) {
        Fail(QStringLiteral("cannot make %1").arg(dataRoot));
        return false;
    }
    // Set in this process's own environment, which QProcess hands on to the service, so both use
    // the same root and status block.
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataRoot));
    qputenv("SX_INDEX_STAT_NAME", StatusBlockName());
    qputenv("SX_INDEXER_STATUS_MS", "250");
    qputenv("SX_INDEX_COMMIT_MS", QByteArray::number(commitMs));
    return true;
}

QString CBenchService::Program(const QString& given) {
    const QString program =
        given.isEmpty()
            ? QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../bin/sxservice")
            : given;
    if (!QFileInfo(program).isExecutable()) {
        Fail(QStringLiteral("no service program at %1 (give --service)").arg(program));
        return QString();
    }
    return program;
}

// Every readable type is indexed below root; one more type's rule excludes "/",
// which keeps the walk out of every folder not on the way to root.
QString CBenchService::WriteIndexRules(const QString& root) {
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
    std::fprintf(stderr, "serlix-bench: %d file types indexed below %s\n", int(types.size()),
                 root.toUtf8().constData());
    const QString indexDir = GetIndexFolder();
    ReleaseSettings();
    return indexDir;
}

// The marker must equal the entry UseNewDataRoot put in the environment, so both need the same
// dataRoot. m_marker is declared before m_sampler because the sampler is built from it.
CBenchService::CBenchService(const QString& dataRoot, int commitMs)
    : m_dataRoot(dataRoot),
      m_commitMs(commitMs),
      m_marker("XDG_DATA_HOME=" + QFile::encodeName(dataRoot)),
      m_sampler(m_marker) {}

CBenchService::~CBenchService() {
    End();
}

bool CBenchService::Start(const QString& program, const QString& cpus) {
    // Merging sends standard error into the same file as standard output, so one file tells why a
    // service ended early.
    m_service.setProcessChannelMode(QProcess::MergedChannels);
    m_service.setStandardOutputFile(QDir(m_dataRoot).filePath("bench-service.out"));
    QString launched = program;
    QStringList arguments{QStringLiteral("-exec_debug")};
    // With a CPU list this turns the command into "taskset -c LIST program -exec_debug"; without
    // one it changes nothing. taskset replaces itself with the program, so the process ID below is
    // the service's either way.
    RunOnCpus(cpus, launched, arguments);
    m_service.start(launched, arguments);
    if (!m_service.waitForStarted(kServiceStartMs)) {
        Fail(QStringLiteral("cannot start %1").arg(program));
        return false;
    }
    // The ID is known only once the process has started, and the sampler needs it before its first
    // sample.
    m_sampler.SetLeadProcess(m_service.processId());
    m_sampler.Start();
    return WaitUntilInited();
}

bool CBenchService::WaitUntilInited() {
    QElapsedTimer clock;
    clock.start();
    // The limit is checked between tries, so a try begun just before it can run past it by its own
    // connection and call timeouts.
    while (clock.elapsed() < kServiceStartMs) {
        if (!Running()) {
            Fail(QStringLiteral("the service ended early (see bench-service.out)"));
            return false;
        }
        if (ServiceInited()) {
            return true;
        }
        // Running() reads the QProcess state, which changes as events are handled; this keeps it
        // current while the loop blocks the main thread.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
    Fail(QStringLiteral("the service did not start serving"));
    return false;
}

bool CBenchService::IndexFolder(const QString& root, int timeoutMs) {
    CRpcClientSxService client;
    // The last function ends the wait early when the service is gone or the sampler's limit is
    // passed, so a dead service does not use up timeoutMs.
    const bool done = SyncAndWaitUntilIndexed(
        [&] { return client.SyncIndexByFolder(root); }, [&] { return client.GetProgress(); },
        timeoutMs, [&] { return !Running() || m_sampler.LimitPassed(); });
    if (!done) {
        Fail(QStringLiteral("the sync was refused or did not end"));
    }
    return done;
}

void CBenchService::WaitForLastCommit() const {
    // With commitMs 5000 this sleeps 8000 ms: one full interval and the slack.
    QThread::msleep(m_commitMs + kCommitSlackMs);
}

void CBenchService::End() {
    // The destructor calls End as well, so an explicit call before it must not stop the sampler or
    // kill processes twice.
    if (m_ended) {
        return;
    }
    m_ended = true;
    // The last sample, while the processes live and their high-water marks can be read.
    m_sampler.Stop();
    // Killing by marker also reaches the service's helper processes, which ending m_service alone
    // would leave running. The wait below then collects the killed child.
    EndProcesses(m_marker);
    m_service.waitForFinished(10000);
    // The POSIX name of a shared memory object starts with a slash, which StatusBlockName leaves
    // out.
    shm_unlink(("/" + StatusBlockName()).constData());
}

void CBenchService::EndProcesses(const QByteArray& marker) {
    for (const qint64 pid : CProcessSampler::MatchingProcesses(marker)) {
        ::kill(pid_t(pid), SIGKILL);
    }
}
