// The file-type manager's folder scan (see FolderTypeScan.h).
#include "filetypemgr/FolderTypeScan.h"

#include <algorithm>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include "DocFile.h"
#include "filetypemgr/RuleDescription.h"
#include "settings/SettingAccess.h"

namespace {

// Run walks the folder tree and passes each file of fitting size and with a suffix to ScanFile,
// which ignores types already settled, widens the rule of a listed type or tests a new one by
// getting text from the file. The member maps and sets are updated along with the signals, so
// later files of the same type see the earlier result and do not report it again.
constexpr int kStateChanged = 3;
constexpr int kStateRemoved = 5;
// Files this small hold no document; larger ones are not worth a test.
constexpr qint64 kMinScanSize = 2;
constexpr qint64 kMaxScanSize = 1073741824;
// A file without text above this size says its type has none.
constexpr qint64 kUnparsableVerdictSize = 512;

}  // namespace

CFolderTypeScan::CFolderTypeScan(const QString& folder, const QMap<QString, int>& states,
                                 const QMap<QString, QString>& rules, const QStringList& unparsable)
    : m_qstrFolder(folder), m_states(states), m_rules(rules), m_qslUnparsable(unparsable) {
    GetDiscoveredExtensions(m_discovered);
}

void CFolderTypeScan::Run() {
    QDirIterator files(m_qstrFolder, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (files.hasNext() && !m_bStop.load()) {
        files.next();
        const QFileInfo info = files.fileInfo();
        // A 2-byte file is passed over and a 3-byte one goes on; a file of exactly 1073741824
        // bytes is still scanned.
        if (info.size() <= kMinScanSize || info.size() > kMaxScanSize || info.suffix().isEmpty()) {
            continue;
        }
        ScanFile(info.absoluteFilePath(), info.size(), '.' + info.suffix().toLower());
    }
}

bool CFolderTypeScan::Skipped(const QString& ext) const {
    // This also holds for listed types, whose rule is then not widened. Of the discovered types,
    // those marked false are skipped and those marked true go on.
    return m_qslUnparsable.contains(ext, Qt::CaseInsensitive) || m_proposed.contains(ext) ||
           (m_discovered.contains(ext) && !m_discovered.value(ext));
}

void CFolderTypeScan::ScanFile(const QString& path, qint64 size, const QString& ext) {
    if (Skipped(ext)) {
        return;
    }
    // A removed type is handled like an unknown one, so the scan can propose it again.
    if (m_states.contains(ext) && m_states.value(ext) != kStateRemoved) {
        WidenListedType(ext);
    } else {
        TryNewType(path, size, ext);
    }
}

void CFolderTypeScan::WidenListedType(const QString& ext) {
    if (m_states.value(ext) != kStateChanged) {
        m_states.insert(ext, kStateChanged);
        m_bChanged = true;
        emit stateSet(ext, kStateChanged);
    }
    CIndexRule rule = ReadRule(m_rules.value(ext));
    QStringList paths = rule.GetPaths();
    bool widened = false;
    // This case comes first because ReadRule returns a rule even for a missing text. A stored rule
    // that is neither include nor exclude is left as it is.
    if (!m_rules.contains(ext)) {
        rule.Set(IndexRuleInclude, {m_qstrFolder});
        widened = true;
    } else if (rule.GetType() == IndexRuleInclude && !rule.Matches(m_qstrFolder)) {
        rule.Set(IndexRuleInclude, paths << m_qstrFolder);
        widened = true;
    } else if (rule.GetType() == IndexRuleExclude) {
        const QDir folder(m_qstrFolder);
        const auto kept =
            std::remove_if(paths.begin(), paths.end(),
                           [&folder](const QString& listed) { return QDir(listed) == folder; });
        // The comparison must precede the erase, which invalidates kept. Excluding /a and /a/b and
        // scanning /a/b leaves /a, so the rule is widened and the type is reported too.
        widened = kept != paths.end();
        paths.erase(kept, paths.end());
        rule.Set(IndexRuleExclude, paths);
        ReportIfExcluded(rule, ext);
    }
    if (widened) {
        const QString text = rule.ToXml();
        m_rules.insert(ext, text);
        m_bChanged = true;
        emit ruleReplaced(ext, text);
    }
}

void CFolderTypeScan::ReportIfExcluded(const CIndexRule& rule, const QString& ext) {
    if (!rule.Matches(m_qstrFolder) && !m_reported.contains(ext)) {
        m_reported.insert(ext);
        m_bChanged = true;
        emit stillExcluded(ext);
    }
}

void CFolderTypeScan::TryNewType(const QString& path, qint64 size, const QString& ext) {
    // A type discovered as readable is proposed without opening the file.
    bool readable = m_discovered.value(ext, false);
    if (!readable) {
        CDocFile document(QDir::toNativeSeparators(path));
        readable = document.IsParsable() || document.ExtractText(false) != 0;
    }
    if (readable) {
        m_proposed.insert(ext);
        m_bChanged = true;
        emit proposed(ext, m_qstrFolder, ++m_nProposals);
        return;
    }
    // Without a verdict the type stays open and its next file is tried; once appended, Skipped
    // passes over the rest.
    if (size > kUnparsableVerdictSize) {
        m_qslUnparsable.append(ext);
        emit unparsableFound(ext);
    }
}
