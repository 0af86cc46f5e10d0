// What the file-type manager holds between loads: each listed type's state and
// rule text as last read from the settings store ("loaded") and as the user has
// changed them ("edited"). After a load both pairs are equal; their difference is
// exactly what Write stores. States: 3 added or changed here, 5 removed (the
// store keeps a removed type's row). User-interface thread.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

class CFileTypeEdits {
public:
    struct WriteResult {
        bool wroteAny = false;
        QStringList added;   // new types now in the store, in ascending order
        QStringList failed;  // types of which a write failed, in ascending order
    };

    // Takes one stored type's state and rule as both loaded and edited.
    void Load(const QString& ext, int state, const QString& rule);
    void Clear();

    // A type added in the dialog, or one whose rule or state changed.
    void SetEdited(const QString& ext, int state, const QString& rule);
    void SetEditedState(const QString& ext, int state);
    void SetEditedRule(const QString& ext, const QString& rule);
    // A removed row: a stored type becomes 5, one added in the dialog leaves no trace.
    void Remove(const QString& ext);

    bool StatesDiffer() const { return m_editedStates != m_loadedStates; }
    bool RulesDiffer() const { return m_editedRules != m_loadedRules; }
    bool HasEditedState(const QString& ext) const { return m_editedStates.contains(ext); }
    int EditedState(const QString& ext) const { return m_editedStates.value(ext); }
    const QMap<QString, int>& EditedStates() const { return m_editedStates; }
    const QMap<QString, QString>& EditedRules() const { return m_editedRules; }
    bool IsStored(const QString& ext) const { return m_loadedStates.contains(ext); }

    // Image types set to 3 whose state or rule differs from the store, ascending.
    QStringList ChangedImageTypes() const;

    // Stores every difference except those of leftOut: new types (added, then
    // their state), changed and removed states, then changed rules. A type whose
    // write fails keeps its edits and none of its later writes are tried; what was
    // written becomes the loaded state.
    WriteResult Write(const QStringList& leftOut);

private:
    bool WriteState(const QString& ext, int state, WriteResult& result);
    bool RuleDiffers(const QString& ext) const;

    QMap<QString, int> m_editedStates;
    QMap<QString, int> m_loadedStates;
    QMap<QString, QString> m_editedRules;
    QMap<QString, QString> m_loadedRules;
};
