// What the index manager does with one path of a request to update a list of
// files: a path that does not exist is removed from the index; a regular file
// (not a link) of 3 bytes to 1 GiB with a valid modification time is handed to the
// enumerator like a file a walk found; anything else (a folder, a link, a file too
// small or too large, a time that is invalid or before 1970, a path that cannot be
// resolved) is left alone.
//
// Every path of a request is made canonical first (links, "." and ".." resolved),
// so the index rules judge, and the index stores, the file where it really is: a
// request cannot reach a folder outside what the rules index through ".." or a
// link. Walks list no links, so what they find is canonical already.
// Any thread.
#pragma once

#include <QString>

#include "indexer/FileSearchCallback.h"

enum class FileSyncAction { Remove, HandOn, Skip };

// The canonical form of an absolute path. For a path that does not exist: the
// canonical form of its nearest existing ancestor followed by the missing names.
// Empty for a relative path and for a missing part holding "." or "..", which the
// system would not resolve either.
QString CanonicalRequestPath(const QString& path);

// For Remove, entry.path receives the canonical path; for HandOn, entry receives
// the canonical path, its suffix, size and modification time (seconds since the
// epoch, 64-bit).
FileSyncAction DecideFileSync(const QString& path, FileSearchEntry& entry);
