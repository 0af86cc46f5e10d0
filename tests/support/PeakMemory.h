// The peak resident memory of a process (VmHWM of /proc/<pid>/status), and a
// fresh start of this process's peak, for tests that bound what an operation costs.
// Stateless; any thread.
#pragma once

#include <QtGlobal>

namespace sxtest {

// The peak resident size of pid (0: this process) in bytes; -1 when unknown.
qint64 PeakResidentBytes(qint64 pid = 0);

// The same in MiB; -1 when unknown.
qint64 PeakResidentMb(qint64 pid = 0);

// Sets this process's peak back to its current resident size (clear_refs "5");
// false when the kernel refuses.
bool ResetPeakResident();

}  // namespace sxtest
