// The per-user data root and its sub-folders, path joining, and small path and
// size helpers shared by every program. Folders are created on demand, owner-only
// (0700); every path is returned with native separators. Any thread may call in
// once the first GetDataDir() call (made on the main thread at start) is done.
//
// Layout below the data root: "log", "data", the configuration folder, the private
// folder, "temp", "rpc" (local sockets) and "lock" ("<name>.lock" files).
#pragma once

#include <QString>
#include <QtGlobal>

// Build-time names of the folders below the generic data location.
inline constexpr const char kDataFolderName[] = "serlix";
inline constexpr const char kConfigFolderName[] = "config";
inline constexpr const char kPrivateFolderName[] = "private";

const QString& GetDataDir();
QString JoinPath(const QString& dir, const QString& name, bool create);
QString GetAppDataSubPath(const QString& subFolder, const QString& fileName = QString());
QString GetLogPath(const QString& fileName = QString());
QString GetDataDirPath(const QString& fileName = QString());
QString GetConfigPath(const QString& fileName = QString());
QString GetPrivatePath(const QString& fileName = QString());
QString GetRpcPath(const QString& fileName = QString());
// The temp folder, or a name inside it; empty when the name leads out of it
// ("../x", an absolute path).
QString GetTempPath(const QString& name = QString());
QString GetLockPath(const QString& name = QString());

// Deletes a file below the temp folder and the folders it leaves empty; paths
// outside the temp folder are left alone.
void RemoveTempFile(const QString& path, bool remove);

// The device of the volume holding the nearest existing ancestor of path.
QString GetPathDevice(const QString& path);

bool IsArchiveExt(const QString& ext);

// "0.00 KB", "1.50 KB", "1.00 MB"...: always at least KB, two decimals.
QString formatByteSize(const qint64& bytes);

// True when path is prefix itself or lies below it on a whole path component
// ("/dev" covers "/dev/sda" but not "/devel"). Both are compared as given.
bool IsPathPrefix(const QString& prefix, const QString& path,
                  Qt::CaseSensitivity cs = Qt::CaseSensitive);

// The folder of the running program (also before QCoreApplication exists).
QString GetProgramDir();
// The running program's file (also before QCoreApplication exists).
QString GetProgramFilePath();

// Finds a data file shipped with the programs: "<program folder>/<relativePath>",
// then "<program folder>/../<relativePath>", then buildPath (the build tree, for
// tests and benchmarks). Returns the first that exists, else buildPath.
QString FindInstalledFile(const QString& relativePath, const QString& buildPath);
