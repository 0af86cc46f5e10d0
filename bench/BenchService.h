// One run of the built index service ("sxservice -exec_debug") for the benchmarks
// that index a folder: a new, empty data root (its XDG_DATA_HOME) whose index
// rules index, only below the folder, every file type that document text access
// reads (its own list, CFileClassifier::ReadSuffixes), every type the store knows
// to yield text and the default types, and exclude "/" for ".tmp" (a type without
// text), so that the walk enters only the folder and its ancestors. These rules
// are the run's own: the product's default types are not changed. A sync of the
// folder is asked for and waited on until its indexing is done (IndexingDone.h, on
// a status block of this run's own). The processes of the data root (the service,
// its extractors and the OCR helper) are sampled by a CProcessSampler from the
// service's start, the service being its lead process, and are ended by PID.
//
// The status pass runs every 250 ms instead of 2 s, so the end is seen promptly;
// the writer commits every commitMs (the default draws 5-15 s), so the index is
// complete commitMs + 3 s after the end. Every other setting is the service's
// default. The service's output goes to "bench-service.out" in the data root.
// Main thread; the sampler has a thread of its own.
#pragma once

#include "ProcessSampler.h"

#include <QByteArray>
#include <QProcess>
#include <QString>

class CBenchService {
public:
    // Points this process and the service at the data root and at a status block
    // of this run's own; before anything resolves a path. False (reported) when
    // the folder cannot be made.
    static bool UseNewDataRoot(const QString& dataRoot, int commitMs);
    // The given program, or "sxservice" in the build's "bin" folder beside this
    // program's folder; empty (reported) when it is no executable.
    static QString Program(const QString& given);
    // Stores the run's index rules for root; the index folder, empty (reported)
    // when a rule could not be stored.
    static QString WriteIndexRules(const QString& root);

    CBenchService(const QString& dataRoot, int commitMs);
    ~CBenchService();
    CBenchService(const CBenchService&) = delete;
    CBenchService& operator=(const CBenchService&) = delete;

    // Set up the sampler (limit, watched folder) before Start.
    CProcessSampler& Sampler() { return m_sampler; }
    const CProcessSampler& Sampler() const { return m_sampler; }
    // Starts the service (under "taskset -c cpus" when cpus is not empty; see
    // CpuList.h) and the sampling, and waits until it serves; false (reported)
    // when it did not start or ended early.
    bool Start(const QString& program, const QString& cpus = QString());
    // Syncs root and waits until its indexing is done, at most timeoutMs and no
    // longer than the service runs and the sampler's limit is not passed.
    bool IndexFolder(const QString& root, int timeoutMs);
    // Waits until the writer's last commit is surely on disk.
    void WaitForLastCommit() const;
    // Takes the sampler's last sample, then ends every process of the data root
    // and removes the status block. Nothing happens a second time.
    void End();
    bool Running() const { return m_service.state() != QProcess::NotRunning; }
    qint64 ProcessId() const { return m_service.processId(); }
    // The entry of the environment that marks the data root's processes.
    QByteArray Marker() const { return m_marker; }

    // Ends every process whose environment holds marker, by PID.
    static void EndProcesses(const QByteArray& marker);

private:
    bool WaitUntilInited();

    QString m_dataRoot;
    int m_commitMs;
    QByteArray m_marker;
    CProcessSampler m_sampler;
    QProcess m_service;
    bool m_ended = false;
};
