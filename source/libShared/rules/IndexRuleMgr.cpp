// The process-wide rule manager: rules from the settings store, indexed devices
// and the prefix lists of directory pruning.
//
// Indexed devices: a volume is indexed unless the type-2 rules of all file types
// exclude its root. When no rule has type 2, only volumes holding a type-1 path
// (or lying below one) stay, whatever type-0 rules there are: a file type that
// indexes every path does not widen another type's folder list to whole volumes.
// An empty result means every volume, except when type-2 rules excluded them all:
// then no volume is indexed.
#include "rules/IndexRuleMgr.h"

#include <QDir>
#include <QMutex>
#include <QReadLocker>
#include <QWriteLocker>
#include <boost/make_shared.hpp>

#include <algorithm>

#include "core/AppPath.h"
#include "core/PathDeviceCache.h"
#include "log/Logger.h"
#include "settings/SettingAccess.h"
#include "system/SystemUtil.h"

namespace {

QMutex g_sourceMutex;
SRuleVolumeSource g_source;  // guarded by g_sourceMutex; empty: the system's

QList<SRuleVolume> SystemVolumes() {
    QList<SRuleVolume> volumes;
    for (const QStorageInfo& info : GetMountedVolumes()) {
        // The device text ends at its first NUL, as the platform hands it over.
        volumes.append(
            {QDir::cleanPath(info.rootPath()), QString::fromUtf8(info.device().constData())});
    }
    return volumes;
}

SRuleVolumeSource VolumeSource() {
    QMutexLocker lock(&g_sourceMutex);
    if (g_source.mountedVolumes && g_source.pathDevice) {
        return g_source;
    }
    return {SystemVolumes, CPathDeviceCache::CachedPathDevice};
}

// "/" stays "/", "/media/disk" becomes "/media/disk/".
QString WithSeparator(const QString& path) {
    return path.endsWith('/') ? path : path + '/';
}

// Whether a type-1 rule lists a folder at or below dir (which ends with "/"), so
// that a walk or a watch of dir leads to indexed files.
bool ListsFolderBelow(const CIndexRule& rule, const QString& dir) {
    if (rule.GetType() != IndexRuleInclude) {
        return false;
    }
    const QStringList& paths = rule.GetPaths();
    return std::any_of(paths.cbegin(), paths.cend(), [&dir](const QString& listed) {
        return IsPathPrefix(dir, WithSeparator(listed), Qt::CaseInsensitive);
    });
}

QString ExtKey(const QString& ext) {
    return ext.startsWith('.') ? ext : '.' + ext;
}

// What the rules say about the mounted volumes.
struct SVolumeReach {
    QHash<QString, int> excludedBy;  // root -> file types whose rule excludes it whole
    QSet<QString> includeDevices;    // devices a type-1 rule reaches
    bool sawExclude = false;
};

SVolumeReach CollectReach(const QHash<QString, boost::shared_ptr<CIndexRule>>& rules,
                          const QList<SRuleVolume>& volumes, const SRuleVolumeSource& source) {
    SVolumeReach reach;
    for (const auto& rule : rules) {
        if (rule->GetType() == IndexRuleExclude) {
            reach.sawExclude = true;
            for (const SRuleVolume& volume : volumes) {
                if (!rule->Matches(WithSeparator(volume.qstrRootPath))) {
                    ++reach.excludedBy[volume.qstrRootPath];
                }
            }
        } else if (rule->GetType() == IndexRuleInclude) {
            for (const QString& path : rule->GetPaths()) {
                reach.includeDevices.insert(source.pathDevice(path));
            }
            for (const SRuleVolume& volume : volumes) {
                if (rule->Matches(WithSeparator(volume.qstrRootPath))) {
                    reach.includeDevices.insert(volume.qstrDevice);
                }
            }
        }
    }
    return reach;
}

}  // namespace

CIndexRuleMgr::CIndexRuleMgr() {
    Reload();
}

void CIndexRuleMgr::SetVolumeSource(const SRuleVolumeSource& source) {
    QMutexLocker lock(&g_sourceMutex);
    g_source = source;
}

SRuleVolumeSource CIndexRuleMgr::GetVolumeSource() {
    return VolumeSource();
}

void CIndexRuleMgr::Reload() {
    {
        QWriteLocker lock(&m_lockRules);
        m_qslExts.clear();
        m_hashRules.clear();
        m_setDevices.clear();
        LoadRules();
        if (!m_bRulesMissing) {
            m_setDevices = IndexedDevices(VolumeSource());
        }
    }
    QWriteLocker lock(&m_lockPaths);
    m_qslIncludePaths = BuildIncludePaths();
    m_qslExcludePaths = BuildExcludePaths();
}

// Under the write lock of m_lockRules. An unreadable rule text leaves type 0;
// missing rules leave no rule at all.
void CIndexRuleMgr::LoadRules() {
    if (!ReloadSettings()) {
        SX_LOG(QString("Index rules are rebuilt from the settings read before: reload failed."));
    }
    const bool missing = AreIndexRulesMissing();
    if (missing && !m_bRulesMissing) {
        SX_LOG(
            QString("The index rules are missing from the settings store: nothing is walked, "
                    "watched or indexed and no index entry is removed until they are set "
                    "again."));
    } else if (!missing && m_bRulesMissing) {
        SX_LOG(QString("The index rules are in force again."));
    }
    m_bRulesMissing = missing;
    if (missing) {
        return;
    }
    GetFileTypeList(m_qslExts, false, false);
    for (const QString& ext : qAsConst(m_qslExts)) {
        CIndexRule rule;
        rule.FromXml(GetFileTypeRule(ext));
        m_hashRules.insert(ext, boost::make_shared<CIndexRule>(rule));
    }
}

// Under the write lock of m_lockRules.
QSet<QString> CIndexRuleMgr::IndexedDevices(const SRuleVolumeSource& source) const {
    const QList<SRuleVolume> volumes = source.mountedVolumes();
    const SVolumeReach reach = CollectReach(m_hashRules, volumes, source);
    QSet<QString> all;
    QSet<QString> indexed;
    for (const SRuleVolume& volume : volumes) {
        all.insert(volume.qstrDevice);
        const bool excluded = reach.excludedBy.value(volume.qstrRootPath) >= m_hashRules.size();
        const bool reached = reach.sawExclude || reach.includeDevices.contains(volume.qstrDevice);
        if (!excluded && reached) {
            indexed.insert(volume.qstrDevice);
        }
    }
    if (!indexed.isEmpty() || volumes.isEmpty()) {
        return indexed;
    }
    if (reach.sawExclude) {
        SX_LOG(QString("No volume is indexed: the index rules exclude every volume."));
        return indexed;
    }
    return all;
}

// Under the write lock of m_lockPaths.
QStringList CIndexRuleMgr::BuildIncludePaths() {
    QReadLocker lock(&m_lockRules);
    QStringList paths;
    for (const auto& rule : qAsConst(m_hashRules)) {
        if (rule->GetType() == IndexRuleInclude) {
            paths += rule->GetPaths();
        }
    }
    paths.removeDuplicates();
    return paths;
}

// Under the write lock of m_lockPaths: the paths every type-2 rule lists, when
// at least two rules exist and none indexes every path.
QStringList CIndexRuleMgr::BuildExcludePaths() {
    QReadLocker lock(&m_lockRules);
    if (m_hashRules.size() < 2) {
        return {};
    }
    QSet<QString> common;
    bool first = true;
    for (const auto& rule : qAsConst(m_hashRules)) {
        if (rule->GetType() == IndexRuleAll) {
            return {};
        }
        if (rule->GetType() != IndexRuleExclude) {
            continue;
        }
        const QStringList& paths = rule->GetPaths();
        const QSet<QString> listed(paths.cbegin(), paths.cend());
        if (first) {
            common = listed;
        } else {
            common.intersect(listed);
        }
        first = false;
    }
    return common.values();
}

boost::shared_ptr<CIndexRule> CIndexRuleMgr::FindRule(const QString& ext) {
    if (ext.isEmpty()) {
        return {};
    }
    QReadLocker lock(&m_lockRules);
    return m_hashRules.value(ExtKey(ext));
}

bool CIndexRuleMgr::IsExtensionLimited(const QString& ext) {
    const boost::shared_ptr<CIndexRule> rule = FindRule(ext);
    return rule && (rule->GetType() == IndexRuleInclude || rule->GetType() == IndexRuleNone);
}

bool CIndexRuleMgr::IsFileIndexed(const QString& ext, const QString& path) {
    const boost::shared_ptr<CIndexRule> rule = FindRule(ext);
    return rule && rule->Matches(path);
}

bool CIndexRuleMgr::IsVolumeIndexed(const QString& device) {
    QReadLocker lock(&m_lockRules);
    return !m_bRulesMissing && (device.isEmpty() || m_setDevices.contains(device));
}

bool CIndexRuleMgr::AreRulesMissing() {
    QReadLocker lock(&m_lockRules);
    return m_bRulesMissing;
}

// Takes and releases the read lock of m_lockRules (through the device test).
QString CIndexRuleMgr::FolderOnIndexedVolume(const QString& dir) {
    if (AreRulesMissing()) {
        return QString();
    }
    const QString path = WithSeparator(QDir::toNativeSeparators(QDir::cleanPath(dir)));
    const QString device = VolumeSource().pathDevice(path);
    return !device.isEmpty() && !IsVolumeIndexed(device) ? QString() : path;
}

// Pruning only saves work: a directory on an indexed volume is skipped only when
// every type-2 rule excludes it and no type-1 path lies at or below it (the
// include test ignores case so it never skips what a rule could match).
bool CIndexRuleMgr::IsPathIncluded(const QString& dir) {
    const QString path = FolderOnIndexedVolume(dir);
    if (path.isEmpty()) {
        return false;
    }
    QReadLocker lock(&m_lockPaths);
    for (const QString& include : qAsConst(m_qslIncludePaths)) {
        if (IsPathPrefix(include, path, Qt::CaseInsensitive) ||
            IsPathPrefix(path, include, Qt::CaseInsensitive)) {
            return true;
        }
    }
    for (const QString& exclude : qAsConst(m_qslExcludePaths)) {
        if (IsPathPrefix(exclude, path)) {
            return false;
        }
    }
    return true;
}

bool CIndexRuleMgr::IsFolderIndexed(const QString& dir) {
    const QString path = FolderOnIndexedVolume(dir);
    if (path.isEmpty()) {
        return false;
    }
    QReadLocker lock(&m_lockRules);
    for (const auto& rule : qAsConst(m_hashRules)) {
        if (rule->Matches(path) || ListsFolderBelow(*rule, path)) {
            return true;
        }
    }
    return false;
}

bool CIndexRuleMgr::IncludeFolder(const QString& folder) {
    bool changed = false;
    bool stored = true;
    {
        QReadLocker lock(&m_lockRules);
        QStringList exts;
        GetFileTypeList(exts, false, false);
        for (const QString& ext : qAsConst(exts)) {
            CIndexRule rule;
            rule.FromXml(GetFileTypeRule(ext));
            if (rule.Matches(folder)) {
                continue;
            }
            const QStringList before = rule.GetPaths();
            rule.IncludeFolder(folder);
            if (rule.GetPaths() == before) {
                continue;
            }
            if (SetFileTypeRule(ext, rule.ToXml())) {
                changed = true;
            } else {
                SX_LOG(QString("Failed to store the index rule of %1.").arg(ext));
                stored = false;
            }
        }
    }
    if (changed) {
        Reload();
    }
    return stored;
}
