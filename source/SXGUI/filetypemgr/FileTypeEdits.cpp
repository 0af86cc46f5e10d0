// The file-type manager's loaded and edited states and rules (see FileTypeEdits.h).
#include "filetypemgr/FileTypeEdits.h"

#include "FileTypeExt.h"
#include "settings/SettingAccess.h"

namespace {

// Keeps each type's state and rule twice, as loaded and as edited, and treats any difference
// between the two as work still to store. The setters touch the edited maps alone. Write compares
// the pairs, sends the differences to the settings store and copies each stored value into the
// loaded map, so a repeated Write finds nothing more to do for it. States are written before
// rules, and the rule pass leaves out types whose state failed.
constexpr int kStateChanged = 3;
constexpr int kStateRemoved = 5;

}  // namespace

void CFileTypeEdits::Load(const QString& ext, int state, const QString& rule) {
    m_loadedStates.insert(ext, state);
    m_editedStates.insert(ext, state);
    m_loadedRules.insert(ext, rule);
    m_editedRules.insert(ext, rule);
}

void CFileTypeEdits::Clear() {
    m_editedStates.clear();
    m_loadedStates.clear();
    m_editedRules.clear();
    m_loadedRules.clear();
}

void CFileTypeEdits::SetEdited(const QString& ext, int state, const QString& rule) {
    m_editedStates.insert(ext, state);
    m_editedRules.insert(ext, rule);
}

void CFileTypeEdits::SetEditedState(const QString& ext, int state) {
    m_editedStates.insert(ext, state);
}

void CFileTypeEdits::SetEditedRule(const QString& ext, const QString& rule) {
    m_editedRules.insert(ext, rule);
}

void CFileTypeEdits::Remove(const QString& ext) {
    // A stored type keeps its edited rule and only changes state: loaded as 3, it becomes 5 here
    // and Write sees 5 against 3.
    if (m_loadedStates.contains(ext)) {
        m_editedStates.insert(ext, kStateRemoved);
        return;
    }
    m_editedStates.remove(ext);
    m_editedRules.remove(ext);
}

bool CFileTypeEdits::RuleDiffers(const QString& ext) const {
    // The key is looked up first because value() gives an empty string for a missing key; an empty
    // edited rule without a loaded one thus still counts as a difference.
    return m_editedRules.contains(ext) &&
           (!m_loadedRules.contains(ext) || m_loadedRules.value(ext) != m_editedRules.value(ext));
}

QStringList CFileTypeEdits::ChangedImageTypes() const {
    QStringList images;
    for (auto it = m_editedStates.cbegin(); it != m_editedStates.cend(); ++it) {
        const bool differs = !m_loadedStates.contains(it.key()) ||
                             m_loadedStates.value(it.key()) != it.value() || RuleDiffers(it.key());
        // A type loaded as 3 and left alone is not listed; the same type with a new rule text is.
        if (it.value() == kStateChanged && differs && IsImageSuffix(it.key())) {
            images.append(it.key());
        }
    }
    return images;
}

bool CFileTypeEdits::WriteState(const QString& ext, int state, WriteResult& result) {
    const bool isNew = !m_loadedStates.contains(ext);
    // The state is set only once a new type's row was added; for a stored type AddFileType is not
    // called.
    if ((isNew && !AddFileType(ext)) || !SetFileTypeStat(ext, state)) {
        result.failed.append(ext);
        return false;
    }
    m_loadedStates.insert(ext, state);
    if (isNew) {
        result.added.append(ext);
    }
    result.wroteAny = true;
    return true;
}

CFileTypeEdits::WriteResult CFileTypeEdits::Write(const QStringList& leftOut) {
    WriteResult result;
    for (auto it = m_editedStates.cbegin(); it != m_editedStates.cend(); ++it) {
        const bool same =
            m_loadedStates.contains(it.key()) && m_loadedStates.value(it.key()) == it.value();
        if (!same && !leftOut.contains(it.key())) {
            WriteState(it.key(), it.value(), result);
        }
    }
    for (auto it = m_editedRules.cbegin(); it != m_editedRules.cend(); ++it) {
        const QString& ext = it.key();
        if (!RuleDiffers(ext) || leftOut.contains(ext) || result.failed.contains(ext)) {
            continue;
        }
        if (!SetFileTypeRule(ext, it.value())) {
            result.failed.append(ext);
            continue;
        }
        m_loadedRules.insert(ext, it.value());
        result.wroteAny = true;
    }
    // Both passes append here, so a state failure of ".xyz" can precede a rule failure of ".abc"
    // until this sort.
    result.failed.sort();
    return result;
}
