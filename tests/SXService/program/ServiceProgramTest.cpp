// Fixture of the index service program's tests (see ServiceProgramTest.h).
#include "ServiceProgramTest.h"
#include "ChildProcess.h"

#include <signal.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QLocalSocket>

#include "IndexingDone.h"
#include "OcrHelperProcess.h"
#include "QJsonRpcSocket.h"
#include "TestEnvironment.h"
#include "TreeRules.h"
#include "client/LocalServiceNames.h"
#include "core/AppPath.h"
#include "host/InstanceLock.h"
#include "settings/SettingAccess.h"
#include "store/IdxSQLite3DB.h"
#include "store/IdxSQLite3Exception.h"
#include "store/IndexFormat.h"

namespace {

// Intervals shortened so the service reacts within a test's patience.
const char* const kShortIntervals[][2] = {
    {"SX_INDEXER_STATUS_MS", "200"}, {"SX_INDEX_COMMIT_MS", "500"},
    {"SX_INDEX_MERGE_MS", "1000"},   {"SX_CHANGE_COMMIT_MS", "300"},
    {"SX_CHANGE_QUIET_MS", "300"},   {"SX_SERVICE_COMMAND_WAIT_MS", "5000"},
    {"SX_SCHEDULE_RETRY_MS", "300"},
};

// Returns an empty array when the process has ended or its file may not be read, so a process that
// vanishes during a scan simply matches nothing.
QByteArray ProcFile(qint64 pid, const char* name) {
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// The folders must exist before the rules are written, because the rules name m_tree. m_env is
// only prepared here: a test may still add to it, as long as it does so before starting a program.
void CServiceProgramTest::SetUp() {
    // The status block and the settings store are the test process's own.
    SX_RUN_IN_OWN_PROCESS();
    m_tree = sxtest::MakeTempDir(QStringLiteral("tree"));
    m_outside = sxtest::MakeTempDir(QStringLiteral("outside"));
    m_outputDir = sxtest::MakeTempDir(QStringLiteral("output"));
    IndexOnlyTextFilesBelowTree();
    m_env = QProcessEnvironment::systemEnvironment();
    // A value inherited from the test's own environment would otherwise be handed to each program
    // started with m_env.
    m_env.remove(QStringLiteral("QTSERVICE_RUN"));
    for (const auto& seam : kShortIntervals) {
        m_env.insert(QLatin1String(seam[0]), QLatin1String(seam[1]));
    }
}

void CServiceProgramTest::IndexOnlyTextFilesBelowTree() const {
    sxtest::IndexOnlyTextFilesBelow(m_tree);
}

void CServiceProgramTest::IndexTypesBelowTree(const QStringList& suffixes) const {
    for (const QString& ext : suffixes) {
        sxtest::IndexTypeBelow(ext, m_tree);
    }
}

// Finds processes by their environment, not through a QProcess, so a detached service is stopped
// too. SIGKILL gives them no chance to clean up, and it is sent before the settings are released.
void CServiceProgramTest::TearDown() {
    for (qint64 pid : TestProcesses()) {
        ::kill(pid_t(pid), SIGKILL);
    }
    ReleaseSettings();
}

// The canonical path has its links resolved, which ServicePids() needs: it compares this text with
// the target of /proc/<pid>/exe, which the kernel gives resolved as well.
QString CServiceProgramTest::ServiceProgram() {
    return QFileInfo(QStringLiteral(SX_SERVICE_BUILT)).canonicalFilePath();
}

RunResult CServiceProgramTest::Run(const QStringList& args, int timeoutMs) {
    return RunProgram(ServiceProgram(), args, timeoutMs);
}

RunResult CServiceProgramTest::RunProgram(const QString& program, const QStringList& args,
                                          int timeoutMs) {
    // Counts over all runs in this process, so each run gets its own pair of files (run1.out,
    // run1.err, then run2.out) and earlier output is kept.
    static int runs = 0;
    const QString base = QStringLiteral("%1/run%2").arg(m_outputDir).arg(++runs);
    QProcess process;
    process.setProcessEnvironment(m_env);
    process.setStandardOutputFile(base + ".out");
    process.setStandardErrorFile(base + ".err");
    process.start(program, args);
    RunResult result;
    // The test's own servers keep answering while the program runs.
    result.finished = sxtest::WaitUntil(
        [&process] { return process.state() == QProcess::NotRunning; }, timeoutMs);
    // The wait after the kill lets QProcess record the end as a crash, which turns the exit code
    // below into -1. Normal exit codes lie between 0 and 255, so -1 can't be mistaken for one.
    if (!result.finished) {
        process.kill();
        process.waitForFinished();
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = sxtest::ReadFile(base + ".out");
    result.err = sxtest::ReadFile(base + ".err");
    return result;
}

// The caller must keep the returned pointer for as long as the service is needed, since destroying
// a running QProcess kills it. The checks are EXPECT, not ASSERT, because ASSERT can't be used in
// a function that returns a value; the process is therefore returned even when the service did not
// answer.
std::unique_ptr<QProcess> CServiceProgramTest::StartForeground(const QString& program) {
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(m_env);
    process->setStandardOutputFile(m_outputDir + "/foreground.out");
    process->setStandardErrorFile(m_outputDir + "/foreground.err");
    process->start(program.isEmpty() ? ServiceProgram() : program, {QStringLiteral("-exec_debug")});
    EXPECT_TRUE(process->waitForStarted());
    EXPECT_TRUE(WaitForRpc());
    return process;
}

// The program run here is the launcher, which exits while the service lives on. Waiting for the
// lock as well as for an answer lets callers read LockPid() straight afterwards.
bool CServiceProgramTest::LaunchService() {
    const RunResult launch = Run({});
    EXPECT_TRUE(launch.finished);
    EXPECT_EQ(launch.exitCode, 0) << launch.err.toStdString();
    return WaitForRpc() && sxtest::WaitUntil([this] { return LockPid() != 0; });
}

// Gives 0 for a missing file, for a first line that is no number, and for a pid left behind by a
// dead process, so nonzero means a living holder.
qint64 CServiceProgramTest::LockPid() const {
    QFile file(CInstanceLock::Path());
    if (!file.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const qint64 pid = file.readLine().trimmed().toLongLong();
    return IsPidAlive(pid) ? pid : 0;
}

// Recognises processes by the XDG_DATA_HOME they inherited, so that folder must belong to this
// test alone: TearDown() kills whatever is listed. Whole entries are compared, so "/tmp/a" does
// not match "/tmp/ab".
QList<qint64> CServiceProgramTest::TestProcesses() const {
    const QByteArray marker = "XDG_DATA_HOME=" + qgetenv("XDG_DATA_HOME");
    QList<qint64> pids;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        // This process may carry the same variable; without the getpid() check TearDown() would
        // kill the test itself.
        if (!numeric || pid == getpid() || !IsPidAlive(pid)) {
            continue;
        }
        if (ProcFile(pid, "environ").split('\0').contains(marker)) {
            pids << pid;
        }
    }
    return pids;
}

// Narrower than TestProcesses(): a service run from a copy, or whose program file was deleted, has
// another link target and is left out.
QList<qint64> CServiceProgramTest::ServicePids() const {
    QList<qint64> pids;
    for (qint64 pid : TestProcesses()) {
        const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
        if (exe == ServiceProgram()) {
            pids << pid;
        }
    }
    return pids;
}

// Waits for every process of the test to go, helpers included, not just those ServicePids() would
// list.
bool CServiceProgramTest::WaitForNoServiceLeft(int timeoutMs) const {
    return sxtest::WaitUntil([this] { return TestProcesses().isEmpty(); }, timeoutMs);
}

// Opens a new connection for each call. The timeout applies to connecting and to the answer
// separately, so a call can take about twice timeoutMs. Parameters that are neither object nor
// array are sent as an empty array.
QJsonRpcMessage CServiceProgramTest::Call(const QString& method, const QJsonValue& params,
                                          int timeoutMs) const {
    QLocalSocket device;
    device.connectToServer(IndexerSocketPath());
    if (!device.waitForConnected(timeoutMs)) {
        return QJsonRpcMessage();
    }
    QJsonRpcSocket rpc(&device);
    const QString name = QStringLiteral("%1.%2").arg(QLatin1String(kIndexerServiceName), method);
    const QJsonRpcMessage request = params.isObject()
                                        ? QJsonRpcMessage::createRequest(name, params.toObject())
                                        : QJsonRpcMessage::createRequest(name, params.toArray());
    return rpc.sendMessageBlocking(request, timeoutMs);
}

// An error answer and a failed connection both become Undefined, which equals neither true nor
// false nor null. Use Call() where the difference matters.
QJsonValue CServiceProgramTest::Result(const QString& method, const QJsonValue& params) const {
    const QJsonRpcMessage answer = Call(method, params);
    if (answer.type() != QJsonRpcMessage::Response) {
        return QJsonValue(QJsonValue::Undefined);
    }
    return answer.result();
}

bool CServiceProgramTest::WaitForRpc(int timeoutMs) const {
    return sxtest::WaitUntil([this] { return Result(QStringLiteral("IsInited")) == true; },
                             timeoutMs);
}

// The -1 keeps a failed GetProgress call apart from a real progress of 0.
bool CServiceProgramTest::SyncFolderAndWait(const QString& folder, int timeoutMs) const {
    const QJsonObject params{{QStringLiteral("qstrFolder"), folder}};
    return SyncAndWaitUntilIndexed(
        [&] { return Result(QStringLiteral("SyncIndexByFolder"), params) == true; },
        [this] { return Result(QStringLiteral("GetProgress")).toInt(-1); }, timeoutMs);
}

// Maps path to text over all index files, read in name order; if two files hold the same path, the
// later one wins. Rows not marked present, or without a text row, are left out. One unreadable
// file discards the whole result, so callers never see half of it.
QHash<QString, QString> CServiceProgramTest::IndexedTexts() const {
    const QDir folder(GetIndexFolder());
    const QString pattern = "*" + QString::fromLatin1(kIndexFileSuffix);
    QHash<QString, QString> texts;
    try {
        for (const QString& name : folder.entryList({pattern}, QDir::Files, QDir::Name)) {
            CIdxSQLite3DB db;
            OpenIndexDatabase(db, folder.filePath(name), true, false);
            for (CIdxSQLite3Query row =
                     db.Query("SELECT s.path, t.content FROM FileStat s JOIN FileText t "
                              "ON t.docid = s.id WHERE s.present = 1");
                 !row.IsDone(); row.Step()) {
                texts.insert(QString::fromUtf8(row.TextValue(0, "")),
                             QString::fromUtf8(row.TextValue(1, "")));
            }
        }
    } catch (const CIdxSQLite3Exception&) {
        return {};  // not readable yet (being created): the callers poll
    }
    return texts;
}

// The pid is padded to seven digits: 1234 gives "SXSM0001234". Linux pids have at most seven, so
// the trailing wildcard can't match another process's pid.
QStringList CServiceProgramTest::SegmentsOf(qint64 pid) {
    const QString prefix = QStringLiteral("SXSM%1").arg(pid, 7, 10, QLatin1Char('0'));
    return QDir(QStringLiteral("/dev/shm")).entryList({prefix + "*"}, QDir::System | QDir::Files);
}

// Joins the logs of every process that wrote to the folder, so lines from before a restart still
// count.
QString CServiceProgramTest::LogText() const {
    QDir folder(GetLogPath());
    QString text;
    for (const QString& name :
         folder.entryList({QStringLiteral("*.log")}, QDir::Files, QDir::Name)) {
        // Two processes that start within the same second share a file name; the
        // later one's truncation leaves zero bytes before the earlier one's lines.
        text += QString::fromUtf8(sxtest::ReadFile(folder.filePath(name)).replace('\0', ""));
    }
    return text;
}

// Counts occurrences, not lines, and is case-sensitive; a text that is part of a longer message is
// counted there too.
int CServiceProgramTest::LogCount(const QString& text) const {
    return LogText().count(text);
}
