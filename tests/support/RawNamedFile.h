// Files under names that are not valid UTF-8, which Qt cannot give to the system:
// made with ::open on the raw bytes. Any thread.
#pragma once

#include <QByteArray>
#include <QString>

namespace sxtest {

// Writes bytes to the file that path's bytes name; returns the path as Qt decodes
// it (empty on failure).
QString WriteRawNamedFile(const QByteArray& path, const QByteArray& bytes);

}  // namespace sxtest
