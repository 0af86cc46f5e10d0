// The extension box's entries; see the header.
#include "window/ExtBoxFiller.h"

#include <QLineEdit>
#include <QSignalBlocker>

#include "filetypes/CustomComboItem.h"
#include "filetypes/FileIconHelper.h"
#include "filetypes/FileTypeGroup.h"
#include "filetypes/ListTexts.h"
#include "filetypes/QCheckableComboBox.h"
#include "settings/SettingAccess.h"

// Keeps the type entries of a checkable box in step with the extensions that have files. Reload
// reads the settings, counts the files per type and passes both lists to Apply, which compares the
// set with m_seen and leaves the type entries alone when it is equal. Otherwise it inserts missing
// extensions, removes stale rows and adds the groups, in that order. These steps work between the
// first row and the last, so the two fixed entries have to be there before them. The box is used,
// not owned, and must outlive the filler.
CExtBoxFiller::CExtBoxFiller(QCheckableComboBox* box) : m_box(box) {}

bool CExtBoxFiller::Reload() {
    ReloadSettings();
    QStringList allTypes;
    GetFileTypeList(allTypes, false, false);
    QStringList kept;
    for (const QString& ext : allTypes) {
        if (GetFileTypeTotal(ext) != 0) {
            kept << ext;
        }
    }
    return Apply(allTypes, kept);
}

bool CExtBoxFiller::Apply(const QStringList& allTypes, const QStringList& kept) {
    if (m_box->count() == 0) {
        AddFixedEntries();
    }
    const QSet<QString> seen(kept.cbegin(), kept.cend());
    // Sets ignore order, so the same extensions in another order are no change. m_seen starts
    // empty: a first call without kept types adds just the fixed entries.
    if (seen == m_seen) {
        return false;
    }
    m_seen = seen;
    const QSignalBlocker blockBox(m_box);
    const QSignalBlocker blockEdit(m_box->lineEdit());
    InsertExtensions(kept);
    // Has to run before InsertGroups, since it would remove a group such as "doc;docx", whose
    // value is no single extension.
    RemoveStale(kept);
    InsertGroups(allTypes);
    return true;
}

void CExtBoxFiller::AddFixedEntries() {
    m_box->addItem(QIcon(QStringLiteral(":/ICO/Resources/file.png")), ListText(1246));
    m_box->setItemData(0, QStringLiteral("*"), kComboFilterRole);
    m_box->setItemData(0, ListText(1009), Qt::ToolTipRole);
    m_box->setItemCheckState(0, Qt::Checked);
    m_box->addItem(ListText(1014));
    m_box->setItemData(1, 1, Qt::UserRole);
    m_box->setItemData(1, 1, kComboActionRole);
    m_box->setItemData(1, ListText(1015), Qt::ToolTipRole);
}

void CExtBoxFiller::InsertExtensions(const QStringList& kept) {
    for (int i = 0; i < kept.size(); ++i) {
        const QString& ext = kept.at(i);
        // MatchFixedString ignores case, so "DOC" finds an entry for "doc".
        if (m_box->findData(ext, kComboFilterRole, Qt::MatchFixedString) >= 0) {
            continue;
        }
        // Row 0 is the all entry, hence i + 1; the upper limit keeps the action entry last. With
        // the 2 fixed rows the first extension goes to min(1, 1) = 1, the second to min(2, 2) = 2.
        const int row = qMin(i + 1, m_box->count() - 1);
        m_box->insertItem(row, GetExtIcon(ext),
                          QStringLiteral("%1 [%2]").arg(GetExtTypeName(ext), ext));
        m_box->setItemData(row, ext, kComboFilterRole);
    }
}

// Group entries go too: they are added again from the full list.
void CExtBoxFiller::RemoveStale(const QStringList& kept) {
    // Goes upwards so that a removal does not shift the rows still to be visited. It starts above
    // the action entry and stops below the all entry.
    for (int row = m_box->count() - 2; row >= 1; --row) {
        if (!kept.contains(m_box->itemData(row, kComboFilterRole).toString())) {
            m_box->removeItem(row);
        }
    }
}

void CExtBoxFiller::InsertGroups(const QStringList& allTypes) {
    const QMap<QString, QStringList> groups = GroupExtsByType(allTypes);
    for (auto group = groups.cbegin(); group != groups.cend(); ++group) {
        const QStringList& exts = group.value();
        const QString value = exts.join(QLatin1Char(';'));
        // A group of one extension has the same value as that extension's own entry, so it is not
        // added beside it.
        if (exts.isEmpty() || m_box->findData(value, kComboFilterRole,
                                              Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0) {
            continue;
        }
        QStringList typeNames;
        for (const QString& ext : exts) {
            typeNames << GetExtTypeName(ext);
        }
        // Inserting at row 1 pushes earlier groups down: titles A and B end up with B above A.
        m_box->insertItem(
            1, GetExtIcon(exts.first()),
            QStringLiteral("%1 [%2]").arg(group.key(), exts.join(QStringLiteral("; "))));
        m_box->setItemData(1, value, kComboFilterRole);
        m_box->setItemData(1, QStringLiteral("%1.").arg(typeNames.join(QStringLiteral("; "))),
                           Qt::ToolTipRole);
    }
}
