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
// Start and Stop from one thread; PeakBytes from any thread.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

class CProcessSampler {
public:
    explicit CProcessSampler(const QByteArray& environmentEntry, int intervalMs = 100);
    ~CProcessSampler();
    CProcessSampler(const CProcessSampler&) = delete;
    CProcessSampler& operator=(const CProcessSampler&) = delete;

    // Takes one sample at once, then one per interval until Stop.
    void Start();
    // Ends the sampling, joins the thread and takes a last sample; nothing when
    // not started.
    void Stop();
    qint64 PeakBytes() const { return m_peak.load(); }

    // The live processes other than this one whose environment holds entry.
    static QList<qint64> MatchingProcesses(const QByteArray& entry);

private:
    // Whether pid's environment holds the entry; verdicts are kept per process
    // start time, so a reused pid is looked at again.
    bool Matches(qint64 pid, const QByteArray& startTime);
    // Called by one thread at a time: Start's, then the sampler's, then Stop's.
    void Sample();
    void Run();

    QByteArray m_entry;
    int m_intervalMs;
    std::atomic<qint64> m_peak{0};
    QHash<qint64, QPair<QByteArray, bool>> m_verdicts;  // sampler thread only
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;  // under m_mutex
    std::thread m_thread;
};
