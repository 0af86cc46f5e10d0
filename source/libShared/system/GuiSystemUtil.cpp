// The search program's system helpers; see the header for the contract.
#include "system/GuiSystemUtil.h"

#include <QDir>
#include <QFileInfo>
#include <QHostInfo>
#include <QProcess>
#include <QStorageInfo>

#include "core/AppPath.h"
#include "log/Logger.h"

namespace {

// The most one file command may take; a command still running then is ended.
constexpr int kFileCommandTimeoutMs = 30000;

// Whether anything is at path, a dangling link included.
bool IsTaken(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// The paths that exist, absolute and cleaned. An absolute path never looks like an
// option or (to gio) like a URI; gio also keeps a "--" that precedes an operand
// beginning with "-" and takes it for a file name.
QStringList ExistingPaths(const QStringList& paths) {
    QStringList existing;
    for (const QString& path : paths) {
        if (QFileInfo::exists(path)) {
            existing.append(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
        }
    }
    return existing;
}

bool Succeeded(const ProcessOutcome& outcome) {
    return outcome.finished && outcome.normalExit && outcome.exitCode == 0;
}

// Creates the destination folder with its missing parents; false (logged) when it
// is empty or is not a folder afterwards.
bool MakeDestination(const QString& destination) {
    if (destination.isEmpty()) {
        SX_LOG("No destination folder given: nothing is moved or copied.");
        return false;
    }
    JoinPath(destination, QString(), true);
    if (!QFileInfo(destination).isDir()) {
        SX_LOG(QString("%1 is not a folder and cannot be made one.").arg(destination));
        return false;
    }
    return true;
}

// Moves or copies one path into the destination folder; true when its copy is
// there (and, for a move, the source is gone). A taken name is never overwritten.
bool MoveOrCopyOne(int operation, const QString& source, const QString& destination) {
    const QString target = QDir(destination).filePath(QFileInfo(source).fileName());
    if (IsTaken(target)) {
        SX_LOG(QString("%1 is not overwritten by %2.").arg(target, source));
        return false;
    }
    const bool move = operation == FileOperationMove;
    // -n: a name taken meanwhile is still not overwritten; cp -R -H copies folders
    // whole and copies a listed link's target, links inside folders as links.
    const QStringList arguments =
        move ? QStringList{"-n", "--", source, destination + "/"}
             : QStringList{"-R", "-H", "-n", "--", source, destination + "/"};
    const ProcessOutcome outcome = RunCommand(move ? "mv" : "cp", arguments, kFileCommandTimeoutMs);
    const bool done = Succeeded(outcome) && IsTaken(target) && (!move || !IsTaken(source));
    if (!done) {
        SX_LOG(QString("%1 of %2 into %3 failed (exit code %4).")
                   .arg(move ? "Move" : "Copy", source, destination)
                   .arg(outcome.finished ? outcome.exitCode : -1));
    }
    return done;
}

// Joins two parts of a path with exactly one separator between them.
QString JoinParts(const QString& first, const QString& second) {
    if (second.isEmpty()) {
        return first;
    }
    const bool slashFirst = first.endsWith('/');
    const bool slashSecond = second.startsWith('/');
    if (slashFirst && slashSecond) {
        return first + second.mid(1);
    }
    return slashFirst || slashSecond ? first + second : first + '/' + second;
}

QString DeviceText(const QByteArray& device) {
    const int nul = device.indexOf('\0');
    return QString::fromUtf8(nul < 0 ? device : device.left(nul));
}

QString MainMountPoint(const QString& device, const QList<VolumeFacts>& volumes) {
    for (int index : SelectIndexableVolumes(volumes)) {
        if (DeviceText(volumes.at(index).device) == device) {
            return volumes.at(index).rootPath;
        }
    }
    return QString();
}

bool IsUsableAddress(const QHostAddress& address) {
    return address.protocol() == QAbstractSocket::IPv4Protocol &&
           address != QHostAddress(QHostAddress::LocalHost) &&
           address != QHostAddress(QHostAddress::AnyIPv4);
}

bool IsUsableInterface(const InterfaceFacts& facts) {
    return facts.valid && facts.flags.testFlag(QNetworkInterface::IsRunning) &&
           !facts.flags.testFlag(QNetworkInterface::IsLoopBack) &&
           !facts.flags.testFlag(QNetworkInterface::IsPointToPoint) && !facts.name.contains("VM");
}

}  // namespace

int MoveToTrash(const QStringList& paths) {
    const QStringList existing = ExistingPaths(paths);
    if (existing.isEmpty()) {
        return 0;
    }
    const ProcessOutcome outcome =
        RunCommand("gio", QStringList{"trash", "--"} + existing, kFileCommandTimeoutMs);
    // gio goes on after a path it cannot trash: what is gone went to the trash.
    int trashed = 0;
    for (const QString& path : existing) {
        trashed += IsTaken(path) ? 0 : 1;
    }
    if (trashed < existing.size() || !Succeeded(outcome)) {
        SX_LOG(QString("%1 of %2 paths were not moved to the trash (gio exit code %3).")
                   .arg(existing.size() - trashed)
                   .arg(existing.size())
                   .arg(outcome.finished ? outcome.exitCode : -1));
    }
    return trashed;
}

int FileOperation(int operation, const QStringList& paths, const QString& destination) {
    if (operation == FileOperationTrash) {
        return MoveToTrash(paths);
    }
    if (operation != FileOperationMove && operation != FileOperationCopy) {
        return 0;
    }
    if (!MakeDestination(destination)) {
        return 0;
    }
    int done = 0;
    for (const QString& path : ExistingPaths(paths)) {
        done += MoveOrCopyOne(operation, path, destination) ? 1 : 0;
    }
    return done;
}

bool StartDetached(const QString& program, const QStringList& arguments, const QString& workingDir,
                   qint64* pid) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(workingDir);
    // Qt starts a detached process in a new session (setsid) and applies these
    // redirections to it; without them it inherits the starter's streams.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    if (!process.startDetached(pid)) {
        SX_LOG(QString("Cannot start %1.").arg(program));
        return false;
    }
    return true;
}

QString GetLocalHostName() {
    return QHostInfo::localHostName();
}

QString GetLocalIp() {
    QList<InterfaceFacts> interfaces;
    for (const QNetworkInterface& networkInterface : QNetworkInterface::allInterfaces()) {
        InterfaceFacts facts{
            networkInterface.name(), networkInterface.isValid(), networkInterface.flags(), {}};
        for (const QNetworkAddressEntry& entry : networkInterface.addressEntries()) {
            facts.addresses.append(entry.ip());
        }
        interfaces.append(facts);
    }
    const QString address = PickLocalIp(interfaces);
    return address.isEmpty() ? GetLocalHostName() : address;
}

QString PickLocalIp(const QList<InterfaceFacts>& interfaces) {
    for (const InterfaceFacts& facts : interfaces) {
        if (!IsUsableInterface(facts)) {
            continue;
        }
        for (const QHostAddress& address : facts.addresses) {
            if (IsUsableAddress(address)) {
                return address.toString();
            }
        }
    }
    return QString();
}

QString GetMainMountPath(const QString& path) {
    return MapToMainMount(path, GetPathDevice(path),
                          DescribeVolumes(QStorageInfo::mountedVolumes()));
}

QString MapToMainMount(const QString& path, const QString& device,
                       const QList<VolumeFacts>& volumes) {
    const QString mainMount = MainMountPoint(device, volumes);
    if (mainMount.isEmpty()) {
        return path;
    }
    const VolumeFacts* holder = nullptr;
    for (const VolumeFacts& volume : volumes) {
        if (DeviceText(volume.device) == device && !volume.subvolume.isEmpty() &&
            IsPathPrefix(volume.rootPath, path) &&
            (holder == nullptr || volume.rootPath.size() > holder->rootPath.size())) {
            holder = &volume;
        }
    }
    if (holder == nullptr) {
        return path;
    }
    const QString subvolume = QString::fromUtf8(holder->subvolume);
    return JoinParts(JoinParts(mainMount, subvolume), path.mid(holder->rootPath.size()));
}
