// The archive-member extraction's placeholder; see the header.
#include "desktop/ArchiveItem.h"

namespace UtilGui {

QString ExtractArchiveItem(qint64, bool, qint64) {
    return QString();
}

}  // namespace UtilGui
