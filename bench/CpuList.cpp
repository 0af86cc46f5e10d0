// The "--cpus" option: taskset's CPU lists (see CpuList.h).
#include "CpuList.h"

#include <sched.h>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace {

// Large enough for any machine this runs on; a bigger number is refused.
constexpr int kMaxCpu = CPU_SETSIZE - 1;

// Appends first..last step stride; false when the range is backwards or too large.
bool AddRange(int first, int last, int stride, QList<int>& cpus) {
    if (first > last || last > kMaxCpu || stride < 1) {
        return false;
    }
    for (int cpu = first; cpu <= last; cpu += stride) {
        cpus << cpu;
    }
    return true;
}

}  // namespace

QList<int> ParseCpuList(const QString& list) {
    static const QRegularExpression item(
        QStringLiteral("^(\\d{1,5})(?:-(\\d{1,5})(?::(\\d{1,5}))?)?$"));
    QList<int> cpus;
    for (const QString& part : list.split(QLatin1Char(','))) {
        const QRegularExpressionMatch match = item.match(part);
        if (!match.hasMatch()) {
            return {};
        }
        const int first = match.captured(1).toInt();
        const int last = match.captured(2).isEmpty() ? first : match.captured(2).toInt();
        const int stride = match.captured(3).isEmpty() ? 1 : match.captured(3).toInt();
        if (!AddRange(first, last, stride, cpus)) {
            return {};
        }
    }
    std::sort(cpus.begin(), cpus.end());
    cpus.erase(std::unique(cpus.begin(), cpus.end()), cpus.end());
    return cpus;
}

QString CheckCpuList(const QString& list) {
    const QList<int> cpus = ParseCpuList(list);
    if (cpus.isEmpty()) {
        return QStringLiteral("--cpus '%1' is no CPU list (e.g. 0-3 or 0,2,4)").arg(list);
    }
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0) {
        return QStringLiteral("cannot read this process's CPU affinity");
    }
    for (const int cpu : cpus) {
        if (!CPU_ISSET(cpu, &allowed)) {
            return QStringLiteral("--cpus '%1': CPU %2 is not available here").arg(list).arg(cpu);
        }
    }
    return QString();
}

void RunOnCpus(const QString& cpus, QString& program, QStringList& arguments) {
    if (cpus.isEmpty()) {
        return;
    }
    // An absolute path: taskset takes no "--" and would read a leading "-" as an option.
    arguments =
        QStringList{QStringLiteral("-c"), cpus, QFileInfo(program).absoluteFilePath()} + arguments;
    program = QStringLiteral("taskset");
}
