// The OCR helper seen as a process: starting it detached, finding the process a
// local connection leads to, telling whether a process still runs, and ending one
// that this program started. Processes are only ever ended by PID, and only after
// /proc confirms the PID still runs the helper (a reused PID is left alone).
// Stateless free functions; any thread.
#pragma once

#include <QString>
#include <QtGlobal>

// Starts program detached, without arguments, from its own folder, with the
// environment inherited; its PID, or 0 when it could not be started.
qint64 StartDetachedHelper(const QString& program);

// The PID of the process at the other end of a connected local socket; 0 unknown.
qint64 LocalPeerPid(qintptr descriptor);

// True while pid names a process that has not ended (a zombie has ended).
bool IsPidAlive(qint64 pid);

// SIGKILL to pid when it still runs program (compared by the kernel's process
// name, the first 15 bytes of the file name); true when it was sent.
bool EndHelperProcess(qint64 pid, const QString& program);
