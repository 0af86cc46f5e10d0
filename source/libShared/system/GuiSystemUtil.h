// System helpers of the search program (and of the service framework, which starts
// its service detached): moving, copying and trashing
// files for the main window's file actions, starting a program detached, the
// machine's name and local IPv4 address for remote search, and mapping a folder
// reached through a bind or subvolume mount to its device's main mount point.
// Stateless free functions; any thread. The file operations block their caller
// while their commands run (each at most 30 s), so callers run them off the
// user-interface thread.
//
// File operations run "gio trash", "mv" and "cp" found on the search path, with
// an argument list (never a shell) and the paths made absolute after "--", so any
// name reaches them as one path and never as an option. They never overwrite: a path whose name is
// already taken in the destination is left where it is and counts as not done. A folder is copied
// with everything in it. Each result counts the paths that were really trashed,
// moved or copied, checked on the file system after the command; failures are
// logged.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QNetworkInterface>
#include <QString>
#include <QStringList>

#include "system/SystemUtil.h"

// Operation codes of FileOperation.
enum FileOperationCode { FileOperationMove = 1, FileOperationCopy = 2, FileOperationTrash = 3 };

// Moves the existing paths to the user's trash (gio trash); returns how many of
// them went there. Paths that do not exist (a dangling link included) are skipped.
int MoveToTrash(const QStringList& paths);

// Moves or copies the existing paths into the destination folder (created with
// its missing parents, owner-only), or trashes them (the destination unused).
// Returns how many paths were done; 0 for an unknown code, an empty destination
// or one that is not a folder and cannot be made.
int FileOperation(int operation, const QStringList& paths, const QString& destination);

// Starts the program detached with exactly these arguments: in a session of its
// own, with standard input, output and error on /dev/null, so it holds neither the
// starter's terminal nor the pipes a caller reads the starter's output through
// (a script's "$(sxservice)" ends when the starter ends). It runs in workingDir
// (the current folder when empty); pid, when given, receives its process id.
// False (logged) when it could not be started.
bool StartDetached(const QString& program, const QStringList& arguments,
                   const QString& workingDir = QString(), qint64* pid = nullptr);

// The machine's host name.
QString GetLocalHostName();

// The first IPv4 address (not 127.0.0.1 or 0.0.0.0) of the first interface that is
// valid and running, neither loopback nor point-to-point, and whose name does not
// contain "VM" (virtual machine adapters); the host name when there is none.
QString GetLocalIp();

// For a path reached through a bind or subvolume mount, the same place below its
// device's main mount point (where the index service finds it); otherwise the path
// unchanged. See MapToMainMount.
QString GetMainMountPath(const QString& path);

// ---- Pure parts of the functions above, kept apart so tests can feed them data.

// What GetLocalIp looks at of one network interface.
struct InterfaceFacts {
    QString name;
    bool valid = false;
    QNetworkInterface::InterfaceFlags flags;
    QList<QHostAddress> addresses;
};

// The address GetLocalIp picks, in dotted decimal; empty when none fits.
QString PickLocalIp(const QList<InterfaceFacts>& interfaces);

// Maps path, which lies on device (as GetPathDevice gives it), by the mount list:
// the device's main mount point is the root of its first volume that
// SelectIndexableVolumes keeps (a whole file system, not tmpfs or squashfs). Of the
// device's volumes that mount a part of it (a subvolume) at a root that holds the
// path on a whole-component boundary, the one with the longest root is taken, and
// the result is main mount point + subvolume + the rest of the path, with single
// separators between them. Without such a volume, or without a main mount point,
// the path comes back unchanged.
QString MapToMainMount(const QString& path, const QString& device,
                       const QList<VolumeFacts>& volumes);
