// Deletes a configured index folder's files for "/di": every regular file (links
// skipped, not recursive) named "*.sxi", "*.sxc" or "*.sxi-shm" in any letter case,
// and "*.db" whose base name is one character; then the folder when it is empty.
// A folder setting that is empty or relative names no index folder (it would
// resolve against the program folder), so nothing is deleted. Each removal, done
// or failed, is written to standard output ("Remove index file: %1."). Any thread.
#pragma once

#include <QString>

// Removes the index files of folder as above; the number of files removed.
int DeleteIndexFolderFiles(const QString& folder);
