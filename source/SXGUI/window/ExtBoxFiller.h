// Fills the main window's extension box: the all entry (checked when the box is
// first filled) and the further-types action entry stay; between them come the
// type groups (reverse order of their titles) and one entry per extension that
// has indexed files. The entries are touched only when the set of extensions with
// files changed since this filler last looked (a swap of equal count is a
// change), so the box keeps its check states while nothing changed.
// User-interface thread.
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

class QCheckableComboBox;

class CExtBoxFiller {
public:
    explicit CExtBoxFiller(QCheckableComboBox* box);

    // Re-reads the settings store and applies its file types; whether the box's
    // type entries changed.
    bool Reload();
    // allTypes: the types that are not excluded; kept: those of them with files.
    bool Apply(const QStringList& allTypes, const QStringList& kept);

private:
    void AddFixedEntries();
    void InsertExtensions(const QStringList& kept);
    void RemoveStale(const QStringList& kept);
    void InsertGroups(const QStringList& allTypes);

    QCheckableComboBox* m_box;
    QSet<QString> m_seen;
};
