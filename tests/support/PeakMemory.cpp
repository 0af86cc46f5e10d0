// Peak resident memory of a process (see PeakMemory.h).
#include "PeakMemory.h"

#include <QFile>
#include <QRegularExpression>
#include <QString>

namespace sxtest {

qint64 PeakResidentMb(qint64 pid) {
    QFile status(pid == 0 ? QStringLiteral("/proc/self/status")
                          : QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    static const QRegularExpression hwm(QStringLiteral("VmHWM:\\s+(\\d+) kB"));
    const QRegularExpressionMatch match = hwm.match(QString::fromLatin1(status.readAll()));
    return match.hasMatch() ? match.captured(1).toLongLong() / 1024 : -1;
}

}  // namespace sxtest
