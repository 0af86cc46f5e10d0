// The drives the indexer keeps an index for: the device text of every mounted
// volume worth indexing (GetMountedVolumes), in mount order, each once, decoded as
// GetPathDevice decodes it so that the drive map's keys match the drive keys of
// work items. Tests replace the source with drives of their own. Any thread.
#pragma once

#include <QStringList>
#include <functional>

QStringList GetMountedDrives();

// Replaces the source used from now on; an empty function restores the system's.
void SetMountedDriveSource(const std::function<QStringList()>& source);
