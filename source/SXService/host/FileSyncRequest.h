// What the index manager does with one path of a request to update a list of
// files: a path that does not exist is removed from the index; a regular file
// (not a link) of 3 bytes to 1 GiB with a valid modification time is handed to the
// enumerator like a file a walk found; anything else (a folder, a link, a file too
// small or too large, a time that is invalid or before 1970) is left alone.
// Any thread.
#pragma once

#include <QString>

#include "indexer/FileSearchCallback.h"

enum class FileSyncAction { Remove, HandOn, Skip };

// For HandOn, entry receives the path as given, its suffix, size and modification
// time (seconds since the epoch, 64-bit).
FileSyncAction DecideFileSync(const QString& path, FileSearchEntry& entry);
