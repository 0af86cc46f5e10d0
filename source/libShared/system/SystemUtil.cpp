// Platform helpers: autostart entry, sandbox test, disk sync, processes, volumes.
// Commands always get an argument list and never a shell; every wait on a child
// process is bounded, and a child still running when its wait ends is killed.
#include "system/SystemUtil.h"

#include "core/AppPath.h"
#include "log/Logger.h"
#include "system/OwnerOnlyFile.h"

#include <fcntl.h>
#include <unistd.h>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QNetworkInterface>
#include <QProcess>
#include <QSet>
#include <QSysInfo>
#include <QThread>
#include <algorithm>
#include <thread>

namespace {

// pgrep scans /proc; 30 s is the most a caller may be held.
constexpr int kProcessToolTimeoutMs = 30000;
// RunCommand applies its limit to the start and again to the end, so whoami can hold a caller for
// two of these plus the grace waits in EndProcess.
constexpr int kWhoamiTimeoutMs = 1000;
// Time a child gets to end after SIGTERM before it is killed.
constexpr int kTerminateGraceMs = 1000;

// Asks with SIGTERM first and sends SIGKILL only after the grace time, so a child that cleans up
// on SIGTERM gets the chance. It runs before the QProcess goes out of scope, because the
// destructor would kill a running child outright.
void EndProcess(QProcess& process) {
    // A program that could not be started is already in this state, so nothing is signalled or
    // waited for.
    if (process.state() == QProcess::NotRunning) {
        return;
    }
    process.terminate();
    if (!process.waitForFinished(kTerminateGraceMs)) {
        process.kill();
        process.waitForFinished(kTerminateGraceMs);
    }
}

// The number rather than the name, so pgrep needs no lookup in the user database.
QString CurrentUid() {
    return QString::number(::getuid());
}

// Makes device names comparable: "/dev/sda1" with and without a trailing NUL give the same key.
// Bytes without a NUL come back unchanged.
QByteArray CutAtNul(const QByteArray& bytes) {
    const int nul = bytes.indexOf('\0');
    return nul < 0 ? bytes : bytes.left(nul);
}

// Reads the environment and the sandbox file again on each call; the app id and the launch words
// thus come from the same answer.
LaunchIdentity CurrentLaunch() {
    return DescribeLaunch(IsFlatpak(), qEnvironmentVariable("FLATPAK_ID"), GetProgramFilePath());
}

// Creates a new owner-only file (it must not exist) and writes bytes into it.
bool WriteNewPrivateFile(const QString& path, const QByteArray& bytes) {
    const CUniqueFd fd = CreateOwnerOnlyFile(QFile::encodeName(path).constData());
    return fd.Get() >= 0 &&
           WriteAllBytes(fd.Get(), bytes.constData(), static_cast<size_t>(bytes.size()));
}

// fsync for a regular file, syncfs for a folder; false when neither could be done.
bool SyncPath(const QString& path) {
    // Tested before open(), because opening a FIFO for reading would block until a writer came.
    // Symbolic links are followed, so a link to a folder counts as a folder.
    const QFileInfo info(path);
    const bool folder = info.isDir();
    if (!folder && !info.isFile()) {
        return false;
    }
    const QByteArray local = QFile::encodeName(path);
    // O_DIRECTORY makes open() fail if the path stopped being a folder after the test above.
    const int flags = O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0);
    CUniqueFd fd(::open(local.constData(), flags));
    if (fd.Get() < 0) {
        return false;
    }
    // fsync on a folder would flush only the folder itself, not the files below it; syncfs covers
    // the whole file system.
    return (folder ? ::syncfs(fd.Get()) : ::fsync(fd.Get())) == 0;
}

// Only text is lowered, so suffix must be given in lower case. "DevTmpfs" ends in "tmpfs" here.
bool EndsWithIgnoringCase(const QByteArray& text, const char* suffix) {
    return text.toLower().endsWith(suffix);
}

// device must already be cut at its NUL, otherwise "tmpfs" followed by a NUL would not match the
// suffix.
bool IsVolumeWorthIndexing(const VolumeFacts& volume, const QByteArray& device) {
    return !volume.rootPath.isEmpty() && volume.subvolume.isEmpty() && volume.valid &&
           volume.ready && !EndsWithIgnoringCase(device, "tmpfs") &&
           !EndsWithIgnoringCase(volume.fileSystemType, "tmpfs") &&
           volume.fileSystemType.toLower() != "squashfs";
}

// Inside a quoted Exec argument '"', '`', '$' and '\' take a backslash; '%' is
// doubled so that no field code is seen.
QString EscapeInsideQuotes(const QString& word) {
    QString escaped;
    for (const QChar ch : word) {
        // Doubled instead of backslashed: "100%" becomes "100%%". The continue keeps the character
        // from being appended a third time.
        if (ch == '%') {
            escaped += "%%";
            continue;
        }
        if (ch == '"' || ch == '`' || ch == '$' || ch == '\\') {
            escaped += '\\';
        }
        escaped += ch;
    }
    return escaped;
}

}  // namespace

ProcessOutcome RunCommand(const QString& program, const QStringList& arguments, int timeoutMs) {
    ProcessOutcome outcome;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(QIODevice::ReadOnly);
    // False for a missing program as well as for a time-out. The outcome then keeps its defaults:
    // not finished, exit code -1, no output.
    if (!process.waitForStarted(timeoutMs)) {
        SX_LOG(QString("Cannot start %1: %2").arg(program, process.errorString()));
        EndProcess(process);
        return outcome;
    }
    // Waiting here also drains the child's standard output into the QProcess, so a child that
    // writes a lot does not stall on a full pipe.
    outcome.finished = process.waitForFinished(timeoutMs);
    if (!outcome.finished) {
        SX_LOG(QString("%1 did not end within %2 ms; it is stopped.").arg(program).arg(timeoutMs));
        EndProcess(process);
    }
    // Also read after a time-out: a child that answers SIGTERM by exiting gives normalExit true
    // with finished false, so callers have to look at both.
    outcome.normalExit = process.exitStatus() == QProcess::NormalExit;
    outcome.exitCode = process.exitCode();
    outcome.output = process.readAllStandardOutput();
    return outcome;
}

QString GetAutostartDir() {
    const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A value that names no existing folder is ignored in favour of ~/.config. A relative one is
    // made absolute, and "/home/u/cfg/" gives "/home/u/cfg/autostart".
    if (!configHome.isEmpty() && QFileInfo(configHome).isDir()) {
        return QDir::cleanPath(QFileInfo(configHome).absoluteFilePath() + "/autostart");
    }
    return QDir::homePath() + "/.config/autostart";
}

bool IsFlatpak() {
    return IsFlatpakSandbox("/.flatpak-info", qEnvironmentVariable("FLATPAK_ID"));
}

// The words are joined without quoting, so a path with a blank cannot be split again;
// FormatAutostartEntry works from the word list instead.
QString GetLaunchCommand() {
    return CurrentLaunch().launchWords.join(' ');
}

QString GetAppId() {
    return CurrentLaunch().appId;
}

void WriteAutostartEntry(bool enable, const QString& arguments) {
    const LaunchIdentity launch = CurrentLaunch();
    const QString folder = GetAutostartDir();
    const QString path = folder + '/' + launch.appId + ".desktop";
    // Comes first in both cases: disabling needs nothing more, and enabling needs the name free
    // because WriteNewPrivateFile takes only a file that does not exist yet.
    QFile::remove(path);
    if (!enable) {
        return;
    }
    JoinPath(folder, QString(), true);
    if (!WriteNewPrivateFile(path, FormatAutostartEntry(launch.launchWords, arguments))) {
        SX_LOG(QString("Cannot write the autostart entry %1.").arg(path));
    }
}

bool IsOcrExcludedPath(const QString& /*path*/) {
    return false;
}

void SyncToDisk(const QString& path) {
    // A failed open, fsync or syncfs also falls through, so a failure widens the flush to
    // everything instead of being reported.
    if (!path.isEmpty() && SyncPath(path)) {
        return;
    }
    ::sync();
}

int GetCoreCount() {
    const int ideal = std::max(QThread::idealThreadCount(), 4);
    // hardware_concurrency() may return 0 when the count is unknown; the maximum absorbs that. An
    // ideal count of 2 with 0 here gives 4.
    return std::max(ideal, static_cast<int>(std::thread::hardware_concurrency()));
}

bool IsProcessRunning(const QString& name) {
    // The "--" ends pgrep's options, so a name starting with "-" is still taken as the name.
    const ProcessOutcome outcome =
        RunCommand("pgrep", {"-x", "-u", CurrentUid(), "--", name}, kProcessToolTimeoutMs);
    // Judged by the printed PIDs: pgrep prints nothing when no process matches.
    return outcome.finished && outcome.normalExit && !outcome.output.trimmed().isEmpty();
}

QString GetCurrentUserName() {
    const ProcessOutcome outcome = RunCommand("whoami", {}, kWhoamiTimeoutMs);
    return outcome.finished ? QString::fromUtf8(outcome.output).trimmed() : QString();
}

QByteArray RunProcess(const QString& program, const QStringList& arguments, int timeoutMs) {
    return RunCommand(program, arguments, timeoutMs).output;
}

// The result depends on the exact bytes and on the interface order, so any change to the text, or
// an added network adapter, gives a different identity.
QString GetMachineId() {
    QByteArray text = "MAC\n";
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& networkInterface : interfaces) {
        // An interface without a hardware address still adds its line feed.
        text += networkInterface.hardwareAddress().toLatin1() + '\n';
    }
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Md4).toHex());
}

QList<VolumeFacts> DescribeVolumes(const QList<QStorageInfo>& mounted) {
    QList<VolumeFacts> facts;
    facts.reserve(mounted.size());
    for (const QStorageInfo& volume : mounted) {
        // Filled by position: the order must follow the fields of VolumeFacts. Swapping the two
        // flags would still compile.
        facts.append({volume.device(), volume.rootPath(), volume.subvolume(), volume.isValid(),
                      volume.isReady(), volume.fileSystemType()});
    }
    return facts;
}

QList<QStorageInfo> GetMountedVolumes() {
    const QList<QStorageInfo> mounted = QStorageInfo::mountedVolumes();
    QList<QStorageInfo> result;
    // The indices fit mounted because DescribeVolumes returns one entry per volume in the same
    // order; both must come from this one list.
    for (int index : SelectIndexableVolumes(DescribeVolumes(mounted))) {
        result.append(mounted.at(index));
    }
    return result;
}

int GetDriveType(const QString& /*path*/) {
    return kDriveFixed;
}

QList<int> SelectIndexableVolumes(const QList<VolumeFacts>& volumes) {
    QList<int> kept;
    QSet<QByteArray> takenDevices;
    for (int index = 0; index < volumes.size(); ++index) {
        const VolumeFacts& volume = volumes.at(index);
        const QByteArray device = CutAtNul(volume.device);
        if (takenDevices.contains(device) || !IsVolumeWorthIndexing(volume, device)) {
            continue;
        }
        // Claimed only after the volume has passed. If "/dev/sda2" appears first with a sub-volume
        // and then without, the second is kept; two passing mounts of it keep only the first.
        takenDevices.insert(device);
        kept.append(index);
    }
    return kept;
}

// The id is required because DescribeLaunch uses it as the app id and as the argument of "flatpak
// run".
bool IsFlatpakSandbox(const QString& infoFile, const QString& flatpakId) {
    return !flatpakId.isEmpty() && QFileInfo(infoFile).isFile();
}

LaunchIdentity DescribeLaunch(bool sandboxed, const QString& flatpakId,
                              const QString& executablePath) {
    if (sandboxed) {
        return {flatpakId, {"flatpak", "run", flatpakId}};
    }
    // "/opt/x/tool" gives the app id "tool" and one launch word, the path itself, even when it
    // contains blanks.
    return {QFileInfo(executablePath).fileName(), {executablePath}};
}

// Desktop-entry readers undo these escapes before they split an Exec value.
QString EscapeKeyFileString(const QString& text) {
    QString escaped;
    for (const QChar ch : text) {
        // One pass over the input, so the backslashes added for line feeds and tabs are not
        // doubled again.
        if (ch == '\\') {
            escaped += "\\\\";
        } else if (ch == '\n') {
            escaped += "\\n";
        } else if (ch == '\t') {
            escaped += "\\t";
        } else if (ch == '\r') {
            escaped += "\\r";
        } else {
            escaped += ch;
        }
    }
    return escaped;
}

QString GetLowerProductName() {
    // A variable set to nothing counts as unset.
    const QByteArray injected = qgetenv("SX_PRODUCT_NAME");
    const QString name =
        injected.isEmpty() ? QSysInfo::prettyProductName() : QString::fromUtf8(injected);
    return name.toLower();
}

QString QuoteExecWord(const QString& word) {
    // The order matters, as readers undo the string escapes first and the quoting second. The word
    // a$b becomes "a\$b" with its quotes, then "a\\$b"; one backslash in a path ends up as four.
    return EscapeKeyFileString('"' + EscapeInsideQuotes(word) + '"');
}

QByteArray FormatAutostartEntry(const QStringList& launchWords, const QString& arguments) {
    QStringList quotedWords;
    for (const QString& word : launchWords) {
        quotedWords.append(QuoteExecWord(word));
    }
    // arguments goes in as given, so it must already be in Exec form. The word "/opt/my app/x"
    // with -h gives Exec="/opt/my app/x" -h.
    const QString text =
        "[Desktop Entry]\nExec=" + quotedWords.join(' ') + ' ' + arguments + "\nType=Application\n";
    return text.toUtf8();
}
