// Peak memory of a group of processes (see ProcessSampler.h). Reads
// /proc/<pid>/stat (start time, field 22), /proc/<pid>/environ (NUL-separated
// entries), /proc/<pid>/status (the line "VmHWM:  <n> kB") and /proc/<pid>/statm
// (resident pages, field 2), /proc/<pid>/smaps_rollup (the line "Pss:  <n> kB");
// a watched folder's size is its files' summed sizes
// (FolderBytes).
#include "ProcessSampler.h"

#include "IndexRunFigures.h"

#include <linux/kcmp.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <algorithm>
#include <chrono>

namespace {

QByteArray ProcFile(qint64 pid, const char* name) {
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The start time of pid (clock ticks since boot, as text); empty when it is gone.
QByteArray StartTime(qint64 pid) {
    const QByteArray stat = ProcFile(pid, "stat");
    // The command name may hold spaces and parentheses: fields count after the last ')'.
    const int end = stat.lastIndexOf(')');
    if (end < 0) {
        return QByteArray();
    }
    // Field 3 (state) is the first after the name; the start time is field 22.
    const QList<QByteArray> fields = stat.mid(end + 2).split(' ');
    return fields.size() > 19 ? fields[19] : QByteArray();
}

qint64 ResidentBytes(qint64 pid) {
    const QList<QByteArray> fields = ProcFile(pid, "statm").split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

// The value of a "<key>  <n> kB" line of a /proc file, in bytes; -1 when absent.
qint64 KilobyteField(const QByteArray& content, const QByteArray& key) {
    for (const QByteArray& line : content.split('\n')) {
        if (line.startsWith(key)) {
            // "VmHWM:\t  1234 kB"
            return line.mid(key.size()).simplified().split(' ').value(0).toLongLong() * 1024;
        }
    }
    return -1;
}

// The process's own peak resident size; its resident size when the kernel gives
// no high-water mark; 0 when it is gone.
qint64 HighWaterBytes(qint64 pid) {
    const qint64 bytes = KilobyteField(ProcFile(pid, "status"), "VmHWM:");
    return bytes >= 0 ? bytes : ResidentBytes(pid);
}

// The process's proportional set size; 0 when it is gone or the kernel gives none.
qint64 ProportionalBytes(qint64 pid) {
    return qMax<qint64>(0, KilobyteField(ProcFile(pid, "smaps_rollup"), "Pss:"));
}

// Whether the two processes run in one address space.
bool SharesAddressSpace(qint64 a, qint64 b) {
    return syscall(SYS_kcmp, pid_t(a), pid_t(b), KCMP_VM, 0, 0) == 0;
}

// The summed proportional set sizes of pids, each address space counted once.
qint64 DistinctProportionalBytes(const QList<qint64>& pids) {
    qint64 sum = 0;
    QList<qint64> counted;
    for (const qint64 pid : pids) {
        const bool shared = std::any_of(counted.cbegin(), counted.cend(), [pid](qint64 other) {
            return SharesAddressSpace(pid, other);
        });
        if (!shared) {
            counted << pid;
            sum += ProportionalBytes(pid);
        }
    }
    return sum;
}

bool EnvironmentHolds(qint64 pid, const QByteArray& entry) {
    return ProcFile(pid, "environ").split('\0').contains(entry);
}

// Every numeric entry of /proc but this process.
QList<qint64> OtherProcesses() {
    QList<qint64> pids;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (numeric && pid != getpid()) {
            pids << pid;
        }
    }
    return pids;
}

}  // namespace

CProcessSampler::CProcessSampler(const QByteArray& environmentEntry, int intervalMs)
    : m_entry(environmentEntry), m_intervalMs(intervalMs) {}

CProcessSampler::~CProcessSampler() {
    Stop();
}

void CProcessSampler::SetLimit(qint64 bytes, std::function<void()> onPassed) {
    m_limit = bytes;
    m_onLimit = std::move(onPassed);
}

void CProcessSampler::Start() {
    m_stop = false;
    m_folderBase = m_folder.isEmpty() ? 0 : FolderBytes(m_folder);
    Sample();
    m_thread = std::thread([this] { Run(); });
}

void CProcessSampler::Stop() {
    if (!m_thread.joinable()) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
    Sample();
}

QList<qint64> CProcessSampler::MatchingProcesses(const QByteArray& entry) {
    QList<qint64> pids;
    for (const qint64 pid : OtherProcesses()) {
        if (EnvironmentHolds(pid, entry)) {
            pids << pid;
        }
    }
    return pids;
}

bool CProcessSampler::Matches(qint64 pid, const QByteArray& startTime) {
    const auto known = m_verdicts.constFind(pid);
    if (known != m_verdicts.constEnd() && known->first == startTime) {
        return known->second;
    }
    const bool matches = EnvironmentHolds(pid, m_entry);
    m_verdicts.insert(pid, qMakePair(startTime, matches));
    return matches;
}

void CProcessSampler::Raise(std::atomic<qint64>& peak, qint64 value) {
    if (value > peak.load()) {
        peak.store(value);
    }
}

void CProcessSampler::Sample() {
    qint64 lead = 0;
    qint64 others = 0;
    QList<qint64> group;
    for (const qint64 pid : OtherProcesses()) {
        const QByteArray startTime = StartTime(pid);
        if (!startTime.isEmpty() && Matches(pid, startTime)) {
            (pid == m_leadPid ? lead : others) += HighWaterBytes(pid);
            group << pid;
        }
    }
    Raise(m_pssPeak, DistinctProportionalBytes(group));
    Raise(m_peak, lead + others);
    Raise(m_leadPeak, lead);
    Raise(m_othersPeak, others);
    SampleFolder();
    CheckLimit(lead + others);
}

void CProcessSampler::SampleFolder() {
    if (!m_folder.isEmpty()) {
        Raise(m_folderPeak, FolderBytes(m_folder) - m_folderBase);
    }
}

void CProcessSampler::CheckLimit(qint64 sum) {
    if (m_limit > 0 && sum > m_limit && !m_limitPassed.exchange(true) && m_onLimit) {
        m_onLimit();
    }
}

void CProcessSampler::Run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_wake.wait_for(lock, std::chrono::milliseconds(m_intervalMs),
                            [this] { return m_stop; })) {
        lock.unlock();
        Sample();
        lock.lock();
    }
}
