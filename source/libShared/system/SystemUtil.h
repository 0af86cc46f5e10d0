// Small platform helpers shared by the index service, the search program and the
// OCR helper: the desktop autostart entry, the flatpak test, flushing file-system
// buffers, the worker-count base, finding processes by name (only this user's;
// none is ever ended by name), the current user, running a command, the volumes
// worth indexing, the machine identity and two checks whose answer is fixed on
// Linux.
// Stateless free functions; any thread may call them. Each blocks its caller while
// the command it starts runs, always within a time limit.
//
// Autostart entry: "<autostart folder>/<app id>.desktop", mode 0600, three lines:
//   [Desktop Entry]
//   Exec=<launch command, each word quoted> <arguments>
//   Type=Application
// The words are quoted and escaped as the Desktop Entry rules require, so a path
// with blanks, quotes, backslashes, "$", backticks or "%" starts the same program.
// Outside a sandbox the launch command is the program's absolute path; inside a
// flatpak sandbox it is "flatpak run <id>" (three words, so a launcher can start it).
//
// Machine identity: lower-case hex MD4 of the Latin-1 text "MAC\n" followed, for each
// network interface in the platform's order, by its hardware address and "\n".
#pragma once

#include <QByteArray>
#include <QList>
#include <QStorageInfo>
#include <QString>
#include <QStringList>

// Drive types callers compare with; Linux only ever reports a fixed drive.
inline constexpr int kDriveFixed = 3;
inline constexpr int kDriveRemote = 4;

QString GetAutostartDir();
bool IsFlatpak();
QString GetLaunchCommand();
QString GetAppId();

// Removes the entry; with enable true writes it anew. Failures are logged only.
void WriteAutostartEntry(bool enable, const QString& arguments);

// Asked before a file goes to OCR; nothing is excluded on Linux.
bool IsOcrExcludedPath(const QString& path);

// Flushes a regular file (fsync) or the file system holding a folder (syncfs);
// anything else flushes every file system.
void SyncToDisk(const QString& path);

// max(max(QThread::idealThreadCount(), 4), hardware threads): never below 4.
int GetCoreCount();

// Whether a process of this user has exactly this name (pgrep -x -u <uid>, at most
// 30 s). Linux keeps only the first 15 bytes of a process name.
bool IsProcessRunning(const QString& name);

// whoami's trimmed output (at most 1 s); empty when it gave nothing.
QString GetCurrentUserName();

// Runs program with exactly these arguments (never through a shell or split),
// waits up to timeoutMs to start and again up to timeoutMs to end, and returns
// what it wrote to standard output. A process still running then is ended.
QByteArray RunProcess(const QString& program, const QStringList& arguments, int timeoutMs);

// What became of a command run by RunCommand.
struct ProcessOutcome {
    bool finished = false;    // ended by itself within the time limit
    bool normalExit = false;  // and was not ended by a signal
    int exitCode = -1;        // meaningful when normalExit
    QByteArray output;        // standard output, also what came before a time-out
};

// As RunProcess (standard input and error are /dev/null), telling how the command
// ended; a start failure and a time-out are logged.
ProcessOutcome RunCommand(const QString& program, const QStringList& arguments, int timeoutMs);

QString GetMachineId();

// The mounted volumes worth indexing, one per device (see SelectIndexableVolumes).
QList<QStorageInfo> GetMountedVolumes();

// kDriveFixed for every path.
int GetDriveType(const QString& path);

// ---- Pure parts of the functions above, kept apart so tests can feed them data.

// What GetMountedVolumes looks at of one mounted volume.
struct VolumeFacts {
    QByteArray device;
    QString rootPath;
    QByteArray subvolume;
    bool valid = false;
    bool ready = false;
    QByteArray fileSystemType;
};

// The facts of each volume, in the list's order.
QList<VolumeFacts> DescribeVolumes(const QList<QStorageInfo>& mounted);

// Indices of the volumes to keep, in order: non-empty root, no sub-volume, valid,
// ready, neither device nor type ending in "tmpfs", type not "squashfs" (any
// case), and only the first passing volume of each device (cut at the first NUL).
QList<int> SelectIndexableVolumes(const QList<VolumeFacts>& volumes);

// The sandbox test: infoFile is a regular file and flatpakId is not empty.
bool IsFlatpakSandbox(const QString& infoFile, const QString& flatpakId);

// App id and launch words for the given sandbox state, id and executable path.
struct LaunchIdentity {
    QString appId;
    QStringList launchWords;
};
LaunchIdentity DescribeLaunch(bool sandboxed, const QString& flatpakId,
                              const QString& executablePath);

// One word of an Exec line: double-quoted, with the quoting and string escapes.
QString QuoteExecWord(const QString& word);
// A key-file string value: backslash, line feed, tab and carriage return escaped,
// so a value can never end its line or start another key.
QString EscapeKeyFileString(const QString& text);

// The desktop product name in lower case: QSysInfo's pretty product name, or
// SX_PRODUCT_NAME when set (tests play any desktop); read afresh on every call.
QString GetLowerProductName();

// The whole entry file, UTF-8.
QByteArray FormatAutostartEntry(const QStringList& launchWords, const QString& arguments);
