// Placeholder of the archive-member extraction until the real one lands: it
// extracts nothing. Main thread.
#pragma once

#include <QString>

namespace UtilGui {

// The path of a temporary copy of the archive member fileId; empty when none was made.
QString ExtractArchiveItem(qint64 fileId, bool nestedInMemoryOnly, qint64 memoryLimit);

}  // namespace UtilGui
