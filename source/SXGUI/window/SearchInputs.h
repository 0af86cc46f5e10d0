// The main window's four input boxes (pattern, folder, name, extensions) and its
// search-type box as one search reads and fills them: the filter values a search
// takes ("*" for none), the setters that fill the boxes from outside (command line,
// local JSON-RPC, relays), the search histories, and the tidying of a typed folder.
//
// Entries carry their data in roles: kComboFilterRole (the value a search takes),
// kComboCustomRole (the clear-history row) and those of ComboEntryRoles.h (history
// entry, library id, remote library); the type box holds its type in Qt::UserRole.
// Texts 1253, 1395 and 1246 stand in the folder, name and extension boxes for "no
// restriction". User-interface thread.
#pragma once

#include <QString>

#include "window/ComboEntryRoles.h"

class QCheckableComboBox;
class QComboBox;

class CSearchInputs {
public:
    CSearchInputs(QComboBox* pattern, QComboBox* dir, QComboBox* name, QCheckableComboBox* exts,
                  QComboBox* types);

    // The restrictions a search takes; "*" for none (an empty box then shows its
    // placeholder text). A folder entry past the first two gives its value (a
    // drive's root path) and a folder reached through a second mount is given
    // under its device's main mount point.
    QString FilterDir() const;
    QString FilterName() const;
    QString FilterExts() const;
    // The search box's text, trimmed.
    QString Pattern() const;
    // The library of the folder box's current entry; 0 for the drives.
    quint32 LibraryId() const;
    // The type the type box shows.
    int SearchType() const;

    // False for a pattern that is empty once trimmed.
    bool SetPattern(const QString& pattern);
    // Selects the entry whose value ends with path, or types an existing folder
    // (with a trailing separator); false for anything else.
    bool SetDir(const QString& path);
    // Selects the entry whose value ends with name, or types name; false when empty.
    bool SetName(const QString& name);
    // Checks exactly the extension entries of the ";"-list; false (nothing
    // changes) when none of them is known.
    bool SetExts(const QString& exts);
    // False (nothing changes) for a type the box does not offer.
    bool SetType(int searchType);

    // Records a search in the histories: the pattern first in the search box, the
    // folder first after the fixed folder entries (not "all" nor a volume's root),
    // the name after the name box's first entry; each once, and each box then
    // ends with its clear-history row.
    void AddHistory(const QString& pattern, const QString& dir, const QString& name,
                    int fixedDirItems);

    // Tidies the folder box's typed text: doubled separators become one, an
    // existing folder gets a trailing separator, "." "*" and the placeholder stay.
    // A typed absolute folder that does not exist is replaced by the placeholder
    // and returned (empty when all is well).
    QString TidyFolder();

    // Whether path is the root folder of its storage volume (not a subvolume).
    static bool IsVolumeRootPath(const QString& path);

private:
    static QString FilterOf(QComboBox* box, int placeholderId);
    static int FindValue(QComboBox* box, const QString& value, Qt::MatchFlags flags);
    static void AddHistoryEntry(QComboBox* box, const QString& value, int row);

    QComboBox* m_comboPattern;
    QComboBox* m_comboDir;
    QComboBox* m_comboName;
    QCheckableComboBox* m_comboExt;
    QComboBox* m_comboSearchType;
};
