// Saving what still reads of a damaged history file, and setting the file aside.
// Stateless free functions; user-interface thread (the history store's).
#pragma once

#include <QString>

#include "MyTrack/DatabaseOperator.h"

// The history rows of path that can still be read, in ascending ID order: a
// forward and a backward scan, so a damaged page in the middle costs only its own
// rows. Empty for a file that is no database at all.
HistoryRows ReadReadableHistory(const QString& path);

// Renames path (and its rollback journal, when there is one) to
// "<path>.broken-<yyyyMMdd-hhmmss>"; the new name, or empty when the rename failed.
QString SetAsideDamagedFile(const QString& path);
