// Finds the files the index should hold and hands them to the indexer. Two ways,
// each on a thread of its own: a full enumeration walks the root of every mounted
// volume the index rules accept and then writes the number of files found per
// type to the settings store; an enumeration by path walks one folder and then
// brings the indexer's stored file list for that folder up to date. Files of a
// type the rules do not index teach, once per extension, whether such files yield
// text at all.
//
// Threads: Start, StartByPath, Stop and ReloadCfg come from the index manager's
// thread, the main thread or a detached sync thread; each enumeration runs on its
// own thread with its starter's priority; the walkers' pool threads call the
// IFileSearchCallback operations concurrently. m_mtxCounts, m_mtxDiscovered and
// m_mtxEnuming are never held together. Every enumeration thread is kept until it
// has finished: Stop and the destructor wait for all of them.
#pragma once

#include <QHash>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "indexer/FileSearchCallback.h"
#include "rules/IndexRuleMgr.h"

class CIndexRenewStatAuto;
class CIndexer;

class CEnumer : public IFileSearchCallback {
public:
    explicit CEnumer(CIndexer* indexer);
    ~CEnumer() override;
    CEnumer(const CEnumer&) = delete;
    CEnumer& operator=(const CEnumer&) = delete;

    void LoadConfig();
    bool Start();
    // pending (may be empty) is the renew the request opened when it was taken:
    // it closes once this walk has ended.
    void StartByPath(const QString& path, std::shared_ptr<CIndexRenewStatAuto> pending = {});
    bool Stop();
    // mode: the force flag copied into every archive work item from now on.
    void ReloadCfg(int mode);

    // IFileSearchCallback
    void OnFile(const FileSearchEntry& entry, bool front) override;
    bool IsStopped() override;
    bool IsExtensionLimited(const QString& ext) override;
    bool IsPathIncluded(const QString& dir) override;
    bool IsFileIndexed(const QString& path) override;
    bool IsNewExtension(const QString& ext) override;

    // The volumes a full enumeration walks; an empty function restores the
    // system's (GetMountedVolumes). Tests walk trees of their own.
    static void SetVolumeSource(const std::function<QList<SRuleVolume>()>& source);

    // Counts are compared with the stored totals at the 50th counted file of the
    // process and every 500 counted files after it.
    static constexpr int kFlushEvery = 500;
    static constexpr int kFirstFlush = 50;

private:
    bool EnumAll();
    bool EnumVolumes();
    bool EnumPath(const QString& path);
    void WriteTypeTotals();
    void WalkVolume(const SRuleVolume& volume);
    void WalkPath(const QString& path);
    // Under m_mtxEnuming: false when root is being walked already, else inserts it.
    bool BeginWalk(const QString& root);
    void EndWalk(const QString& root);
    void HandOver(const FileSearchEntry& entry, bool front);
    void LearnExtension(const FileSearchEntry& entry, const QString& ext);
    // Called with m_mtxCounts held, once per counted file.
    void FlushTypeCounts();
    void StartThread(std::function<void()> run);
    void WaitForThreads();

    CIndexer* m_pIndexer;
    QMutex m_mtxCounts;
    std::atomic<bool> m_bForce{false};
    QStringList m_qslTypes;
    QHash<QString, int> m_hashCounts;  // under m_mtxCounts
    QMutex m_mtxDiscovered;
    QHash<QString, bool> m_hashDiscovered;  // under m_mtxDiscovered
    std::atomic<bool> m_bStop{false};
    QMutex m_mtxThreads;
    std::vector<std::shared_ptr<QThread>> m_threads;  // under m_mtxThreads
    QMutex m_mtxEnuming;
    QSet<QString> m_setEnuming;  // under m_mtxEnuming

    // Tests start the process-wide count anew.
    friend class CEnumerTestAccess;

    // Process-wide, under m_mtxCounts (one enumerator per process).
    static qint64 s_flushCounter;
    static QHash<QString, int> s_flushSnapshot;
};
