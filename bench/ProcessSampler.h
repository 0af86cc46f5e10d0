// Peak memory of a group of processes: the live processes (other than this one)
// whose environment holds one given entry ("XDG_DATA_HOME=/x": a program and every
// helper it starts, children or not, inherit it). A sample sums, over the group,
// each process's own high-water mark of resident memory (VmHWM in
// /proc/<pid>/status, which also holds the peaks between samples; the resident
// size where the kernel gives none); the peak is the largest sum. That is an upper
// bound of the group's true peak, since its processes may peak at different times.
// Samples are taken at Start, every interval on a thread of its own, and at Stop,
// so even a run shorter than the interval is measured: stop the sampler before the
// group ends, while the high-water marks can still be read.
// Beside it, each sample also sums the processes' proportional set sizes (Pss in
// /proc/<pid>/smaps_rollup: a page mapped by n processes counts 1/n in each),
// counting once the processes that share one address space (a child between its
// spawn and its exec runs in its parent's; kcmp tells). The high-water sum counts
// such a child at its parent's size again, and shared pages in every process that
// maps them; the proportional sum does not, but it is the size at the sample's
// moment only, so a peak between samples is missed.
// Optionally, set before Start: a lead process (the service) whose peak is kept
// apart from the others' (its helpers'), a folder whose growth over its size at
// Start is sampled too (the summed sizes of its files), and a limit on the sum
// whose first crossing calls a function on the sampler's thread (to end the group
// before it takes the machine's memory).
// Start and Stop from one thread; the peaks from any thread.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class CProcessSampler {
public:
    explicit CProcessSampler(const QByteArray& environmentEntry, int intervalMs = 100);
    ~CProcessSampler();
    CProcessSampler(const CProcessSampler&) = delete;
    CProcessSampler& operator=(const CProcessSampler&) = delete;

    void SetLeadProcess(qint64 pid) { m_leadPid = pid; }
    void WatchFolder(const QString& folder) { m_folder = folder; }
    void SetLimit(qint64 bytes, std::function<void()> onPassed);

    // Takes one sample at once, then one per interval until Stop.
    void Start();
    // Ends the sampling, joins the thread and takes a last sample; nothing when
    // not started.
    void Stop();
    qint64 PeakBytes() const { return m_peak.load(); }
    // The lead process's own high-water mark.
    qint64 LeadPeakBytes() const { return m_leadPeak.load(); }
    // The largest sum, over one sample, of the other processes' high-water marks.
    qint64 OthersPeakBytes() const { return m_othersPeak.load(); }
    // The largest sum, over one sample, of the proportional set sizes of the
    // group's distinct address spaces.
    qint64 ProportionalPeakBytes() const { return m_pssPeak.load(); }
    // The largest growth of the watched folder over its size at Start.
    qint64 FolderPeakBytes() const { return m_folderPeak.load(); }
    bool LimitPassed() const { return m_limitPassed.load(); }

    // The live processes other than this one whose environment holds entry.
    static QList<qint64> MatchingProcesses(const QByteArray& entry);

private:
    // Whether pid's environment holds the entry; verdicts are kept per process
    // start time, so a reused pid is looked at again.
    bool Matches(qint64 pid, const QByteArray& startTime);
    // Called by one thread at a time: Start's, then the sampler's, then Stop's.
    void Sample();
    void SampleFolder();
    void CheckLimit(qint64 sum);
    void Run();
    static void Raise(std::atomic<qint64>& peak, qint64 value);

    QByteArray m_entry;
    int m_intervalMs;
    qint64 m_leadPid = 0;
    QString m_folder;
    qint64 m_folderBase = 0;
    qint64 m_limit = 0;  // 0: none
    std::function<void()> m_onLimit;
    std::atomic<bool> m_limitPassed{false};
    std::atomic<qint64> m_peak{0};
    std::atomic<qint64> m_leadPeak{0};
    std::atomic<qint64> m_othersPeak{0};
    std::atomic<qint64> m_pssPeak{0};
    std::atomic<qint64> m_folderPeak{0};
    QHash<qint64, QPair<QByteArray, bool>> m_verdicts;  // sampler thread only
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;  // under m_mutex
    std::thread m_thread;
};
