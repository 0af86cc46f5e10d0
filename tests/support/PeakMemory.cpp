// Peak resident memory from /proc; see PeakMemory.h.
#include "PeakMemory.h"

#include <QFile>
#include <QRegularExpression>
#include <QString>

namespace sxtest {

// Reads the VmHWM line and turns its kB into bytes: "VmHWM:    2048 kB" gives 2097152. A file that
// cannot be opened and a missing line both give -1.
qint64 PeakResidentBytes(qint64 pid) {
    QFile status(pid == 0 ? QStringLiteral("/proc/self/status")
                          : QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QRegularExpression hwm(QStringLiteral("VmHWM:\\s+(\\d+) kB"));
    const auto match = hwm.match(QString::fromLatin1(status.readAll()));
    return match.hasMatch() ? match.captured(1).toLongLong() * 1024 : -1;
}

qint64 PeakResidentMb(qint64 pid) {
    const qint64 bytes = PeakResidentBytes(pid);
    // The -1 is passed on by hand, since dividing it would give 0. The division rounds down, so
    // 1.9 MiB counts as 1.
    return bytes < 0 ? -1 : bytes / (1024 * 1024);
}

bool ResetPeakResident() {
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

}  // namespace sxtest
