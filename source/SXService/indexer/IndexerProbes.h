// The two measurements the indexer's status loop takes on every working pass:
// this process's resident memory and the space left on the volume of a folder.
// Both read the kernel directly (no child process), from any thread. Tests
// replace the free-space figure through SetAvailableBytesSource.
#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>

// Resident set size of this process in bytes (/proc/self/statm); 0 when unknown.
qint64 GetResidentMemory();

// Bytes available to this user on the volume that holds folder; -1 when unknown.
qint64 GetAvailableBytes(const QString& folder);
// Replaces the source of GetAvailableBytes; an empty function restores the
// system's figure. For tests.
void SetAvailableBytesSource(std::function<qint64(const QString&)> source);
