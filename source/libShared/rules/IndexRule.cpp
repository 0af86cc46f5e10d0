// One file type's index rule: matching, defaults and the stored text.
#include "rules/IndexRule.h"

#include <algorithm>

#include "core/AppPath.h"
#include "rules/IndexRuleXml.h"

namespace {

// System folders that hold no user documents, left out by the default rule.
const QStringList kDefaultExcludedPaths = {"/tmp",  "/dev",      "/sys",     "/run",
                                           "/boot", "/recovery", "/usr/tmp", "/boot/efi"};
const QStringList kDefaultIncludedPaths = {"/home", "/usr", "/data"};

// Whether a listed path covers path (equal or an ancestor), case ignored. The
// listed path's trailing separators are dropped, so "/data/x/" covers "/data/x".
bool Covers(const QString& listed, const QString& path) {
    QString prefix = listed;
    while (prefix.size() > 1 && prefix.endsWith('/')) {
        prefix.chop(1);
    }
    return IsPathPrefix(prefix, path, Qt::CaseInsensitive);
}

}  // namespace

bool CIndexRule::Matches(const QString& path) const {
    const auto covered = [&path](const QString& listed) { return Covers(listed, path); };
    switch (m_ruleType) {
        case IndexRuleAll:
            return true;
        case IndexRuleInclude:
            return std::any_of(m_qslPaths.cbegin(), m_qslPaths.cend(), covered);
        case IndexRuleExclude:
            return std::none_of(m_qslPaths.cbegin(), m_qslPaths.cend(), covered);
        default:
            return false;
    }
}

void CIndexRule::SetDefault(const int& type) {
    m_ruleType = type;
    m_qslPaths.clear();
    if (type == IndexRuleExclude) {
        m_qslPaths = kDefaultExcludedPaths;
    } else if (type == IndexRuleInclude) {
        m_qslPaths = kDefaultIncludedPaths;
    }
    Normalise();
}

QString CIndexRule::ToXml() const {
    return WriteIndexRuleXml(m_ruleType, m_qslPaths);
}

bool CIndexRule::FromXml(const QString& text) {
    if (!ReadIndexRuleXml(text, m_ruleType, m_qslPaths)) {
        return false;
    }
    Normalise();
    return true;
}

void CIndexRule::Set(const int& type, const QStringList& paths) {
    m_ruleType = type;
    m_qslPaths.clear();
    for (const QString& path : paths) {
        const QString trimmed = path.trimmed();
        if (!trimmed.isEmpty()) {
            m_qslPaths.append(trimmed);
        }
    }
    Normalise();
}

void CIndexRule::IncludeFolder(const QString& folder) {
    if (folder.isEmpty()) {
        return;
    }
    const QString path = folder.endsWith('/') ? folder : folder + '/';
    if (Matches(path)) {
        return;
    }
    if (m_ruleType == IndexRuleInclude) {
        m_qslPaths.append(path);
        Normalise();
    } else if (m_ruleType == IndexRuleExclude) {
        // Every covering path goes: removing only one could leave the folder excluded.
        m_qslPaths.erase(
            std::remove_if(m_qslPaths.begin(), m_qslPaths.end(),
                           [&path](const QString& listed) { return Covers(listed, path); }),
            m_qslPaths.end());
    }
}

void CIndexRule::Normalise() {
    m_qslPaths.removeDuplicates();
    std::sort(m_qslPaths.begin(), m_qslPaths.end());
}
