// The indexer's view of the mounted drives (see MountedDrives.h).
#include "indexer/MountedDrives.h"

#include <QStorageInfo>
#include <mutex>

#include "system/SystemUtil.h"

namespace {

std::mutex g_sourceLock;
std::function<QStringList()> g_source;  // under g_sourceLock

QStringList SystemDrives() {
    QStringList drives;
    for (const QStorageInfo& volume : GetMountedVolumes()) {
        QByteArray device = volume.device();
        // Cuts at the first NUL, so "/dev/sda1\0" and "/dev/sda1" give the same key.
        const int nul = device.indexOf('\0');
        if (nul >= 0) {
            device.truncate(nul);
        }
        const QString drive = QString::fromUtf8(device);
        // A device mounted at two places is listed once, at its first position; a volume without
        // device text is skipped.
        if (!drive.isEmpty() && !drives.contains(drive)) {
            drives << drive;
        }
    }
    return drives;
}

}  // namespace

QStringList GetMountedDrives() {
    std::function<QStringList()> source;
    {
        std::lock_guard<std::mutex> lock(g_sourceLock);
        // Copied so that the call below runs unlocked: a source may replace itself, but one just
        // replaced can still run once more.
        source = g_source;
    }
    return source ? source() : SystemDrives();
}

void SetMountedDriveSource(const std::function<QStringList()>& source) {
    std::lock_guard<std::mutex> lock(g_sourceLock);
    g_source = source;
}
