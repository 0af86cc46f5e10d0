// The process-wide view of every file type's index rule, rebuilt from the settings
// store: whether a file is indexed, whether a file type is limited to listed
// folders, whether a directory is worth walking and which volumes are indexed.
// Queries come from any thread (enumerator, walkers, indexer workers, watcher,
// main) under read locks; Reload runs on its caller's thread under write locks.
// Lock order: m_lockRules before the store's locks; m_lockPaths before read locks
// of m_lockRules; IsPathIncluded never holds both. Between reloads the store is
// not watched.
//
// While the store cannot tell the rules (AreIndexRulesMissing: it could not be
// loaded, or was re-created without any readable rule) the manager holds no rule
// and no volume, and every question is answered "no": nothing is walked, watched
// or indexed. A store that cannot be loaded never means "walk everything".
#pragma once

#include <QHash>
#include <QList>
#include <QReadWriteLock>
#include <QSet>
#include <QString>
#include <QStringList>
#include <boost/shared_ptr.hpp>
#include <functional>

#include "core/Singleton.h"
#include "rules/IndexRule.h"

// A mounted volume as the rule manager needs it.
struct SRuleVolume {
    QString qstrRootPath;  // cleaned, "/" separators
    QString qstrDevice;    // QStorageInfo::device() as text
};

// Where the manager learns about volumes. The default asks the system
// (GetMountedVolumes, and GetPathDevice through its cache, PathDeviceCache.h);
// tests supply volumes of their own.
struct SRuleVolumeSource {
    std::function<QList<SRuleVolume>()> mountedVolumes;
    std::function<QString(const QString& path)> pathDevice;
};

class CIndexRuleMgr : public CSingleton<CIndexRuleMgr> {
    friend class CSingleton<CIndexRuleMgr>;

public:
    ~CIndexRuleMgr() override = default;

    // Rebuilds rules, indexed devices and pruning prefixes from the store.
    void Reload();
    // Whether the last reload found the index rules missing (see above).
    bool AreRulesMissing();

    // Extensions come lower-case, with or without the leading ".".
    bool IsExtensionLimited(const QString& ext);
    bool IsFileIndexed(const QString& ext, const QString& path);
    // True for an empty device name.
    bool IsVolumeIndexed(const QString& device);
    // False when the directory can be skipped as a whole.
    bool IsPathIncluded(const QString& dir);
    // Whether some file type's rule indexes files in dir or below it, or lists a
    // folder below it; the stricter test that decides which folders are watched.
    bool IsFolderIndexed(const QString& dir);

    // Widens every indexed file type's stored rule to cover folder and reloads
    // when one changed. False when a rule could not be stored (logged).
    bool IncludeFolder(const QString& folder);

    // Replaces the volume source used from now on; a source with an empty
    // function restores the system's.
    static void SetVolumeSource(const SRuleVolumeSource& source);
    // The source in use: the system's unless one was set.
    static SRuleVolumeSource GetVolumeSource();

private:
    CIndexRuleMgr();

    boost::shared_ptr<CIndexRule> FindRule(const QString& ext);
    // dir cleaned and ending with "/"; empty when its volume is not indexed.
    QString FolderOnIndexedVolume(const QString& dir);
    void LoadRules();
    QSet<QString> IndexedDevices(const SRuleVolumeSource& source) const;
    QStringList BuildIncludePaths();
    QStringList BuildExcludePaths();

    QReadWriteLock m_lockRules;  // guards the next four fields
    QStringList m_qslExts;
    QHash<QString, boost::shared_ptr<CIndexRule>> m_hashRules;
    QSet<QString> m_setDevices;
    bool m_bRulesMissing = false;

    QReadWriteLock m_lockPaths;  // guards the next two fields
    QStringList m_qslIncludePaths;
    QStringList m_qslExcludePaths;
};
