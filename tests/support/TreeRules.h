// Index rules for tests that run the real index service: every file type kept out
// of "/" except the given types inside one test folder, so that the service
// indexes the test's files and nothing of the machine. Opens this process's
// settings store. Test thread only.
#pragma once

#include <QString>

namespace sxtest {

// Files of type ext (".txt") inside tree are indexed.
void IndexTypeBelow(const QString& ext, const QString& tree);
// Every file type is kept out of "/" except ".txt" inside the tree.
void IndexOnlyTextFilesBelow(const QString& tree);

}  // namespace sxtest
