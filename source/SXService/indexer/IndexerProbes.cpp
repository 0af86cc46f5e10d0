// Resident memory from /proc/self/statm (second field, in pages) and available
// disk space through QStorageInfo; see IndexerProbes.h.
#include "indexer/IndexerProbes.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QList>
#include <QStorageInfo>
#include <mutex>

namespace {

std::mutex g_sourceLock;
std::function<qint64(const QString&)> g_source;  // under g_sourceLock

}  // namespace

qint64 GetResidentMemory() {
    QFile file(QStringLiteral("/proc/self/statm"));
    if (!file.open(QIODevice::ReadOnly)) {
        return 0;
    }
    // The trailing newline goes with simplified(), so a line "5000 1200 300" splits cleanly; with
    // 4096-byte pages its second field gives 1200 * 4096 = 4915200 bytes.
    const QList<QByteArray> fields = file.readLine(256).simplified().split(' ');
    bool ok = false;
    // With fewer than two fields ok stays false, so an empty read ends as 0, like a failed open.
    const qint64 pages = fields.size() > 1 ? fields.at(1).toLongLong(&ok) : 0;
    const long pageSize = sysconf(_SC_PAGESIZE);
    return ok && pageSize > 0 ? pages * pageSize : 0;
}

qint64 GetAvailableBytes(const QString& folder) {
    {
        std::lock_guard<std::mutex> lock(g_sourceLock);
        if (g_source) {
            // Runs with the lock held: a replacement waits for this call to return, and a source
            // that itself called SetAvailableBytesSource would deadlock.
            return g_source(folder);
        }
    }
    return QStorageInfo(QDir(folder).absolutePath()).bytesAvailable();
}

void SetAvailableBytesSource(std::function<qint64(const QString&)> source) {
    std::lock_guard<std::mutex> lock(g_sourceLock);
    g_source = std::move(source);
}
