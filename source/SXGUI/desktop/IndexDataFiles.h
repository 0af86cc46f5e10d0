// The index databases' files directly in an index folder: every regular file (no
// link, not recursive, hidden names included: the root volume's index is ".sxi")
// whose name ends, in any letter case, in ".sxi" (database), ".sxc" (its log),
// ".sxi-shm" (the log's index) or ".dbi". Only ever touched while the index
// service is stopped and this program has closed its indexes. Any thread.
#pragma once

#include <QString>
#include <QStringList>

// Absolute paths, in name order; none for an empty or missing folder.
QStringList IndexDataFiles(const QString& folder);
// Removes them (each removal logged); the number removed.
int RemoveIndexDataFiles(const QString& folder);
