// Reads /proc/meminfo directly: the figures are polled every few seconds by the
// indexer, so no child process is started for them.
#include "system/MemoryProbe.h"

#include <QFile>
#include <QRegularExpression>

namespace {

QString ReadMeminfo() {
    QFile file("/proc/meminfo");
    if (!file.open(QIODevice::ReadOnly)) {
        return QString();
    }
    QByteArray bytes = file.readAll();
    const int nul = bytes.indexOf('\0');
    return QString::fromLatin1(nul < 0 ? bytes : bytes.left(nul));
}

// The figure of a "Name:   1234 kB" line in kB, or -1 when the line is missing.
qint64 FieldKb(const QString& meminfo, const char* name) {
    const QRegularExpression pattern(QString("%1:\\s+(\\d+)\\s+kB").arg(QLatin1String(name)));
    const QRegularExpressionMatch match = pattern.match(meminfo);
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

}  // namespace

qint64 AvailableMemoryFrom(const QString& meminfo) {
    const qint64 available = FieldKb(meminfo, "MemAvailable");
    return available < 0 ? kUnknownMemory : available * 1024;
}

qint64 UsedMemoryFrom(const QString& meminfo) {
    const qint64 total = FieldKb(meminfo, "MemTotal");
    if (total < 0) {
        return kUnknownMemory;
    }
    // MemAvailable counts on every machine: treating all memory of a small machine
    // as used would make the indexer flush its work every status tick.
    const qint64 available = qMax<qint64>(FieldKb(meminfo, "MemAvailable"), 0);
    return available < total ? (total - available) * 1024 : kUnknownMemory;
}

qint64 GetAvailableMemory() {
    return AvailableMemoryFrom(ReadMeminfo());
}

qint64 GetUsedMemory() {
    return UsedMemoryFrom(ReadMeminfo());
}

void ReleaseFreeMemory() {}

bool GrantFullAccess(const QString&) {
    return true;
}
