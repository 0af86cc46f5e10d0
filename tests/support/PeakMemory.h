// The peak resident memory of a process (VmHWM in /proc/<pid>/status), for tests
// that hold a program to a memory bound while it reads a hostile file.
#pragma once

#include <QtGlobal>

namespace sxtest {

// The process's peak resident memory in MiB; -1 when it cannot be read. 0 is this
// process.
qint64 PeakResidentMb(qint64 pid = 0);

}  // namespace sxtest
