// Memory figures of the machine from the kernel's meminfo, and two platform hooks
// that other platforms need and Linux does not. Stateless; any thread may call.
// A figure that cannot be read is reported as 2 GiB.
#pragma once

#include <QString>
#include <QtGlobal>

inline constexpr qint64 kUnknownMemory = 2147483648LL;

// MemAvailable in bytes.
qint64 GetAvailableMemory();
// MemTotal minus MemAvailable in bytes.
qint64 GetUsedMemory();

// The same rules over a meminfo text, for callers that already hold one.
qint64 AvailableMemoryFrom(const QString& meminfo);
qint64 UsedMemoryFrom(const QString& meminfo);

// Hooks kept so callers mark the points; no work on Linux.
void ReleaseFreeMemory();
bool GrantFullAccess(const QString& path);
