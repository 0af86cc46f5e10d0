// The attribute side pane of a file viewer: name/value rows about the shown file
// (its name, folder, size and time of change), read on a worker behind a spinner
// the first time the pane loads. A value that names a file or folder keeps that
// path beside its text; activating the value hands the path to the link policy,
// which asks before anything opens and never starts a program. The pane has no
// context menu. Values are rich text: whatever comes from a file name is escaped.
// User-interface thread, except Stop (any thread).
#pragma once

#include "preview/FileElementInfo.h"

// Role of a value (column 1) that names a file: the exact path it names.
inline constexpr int kAttributeTargetRole = Qt::UserRole + 5;

class CFileAttribute : public CFileElementInfo {
    Q_OBJECT

public:
    explicit CFileAttribute(QWidget* parent = nullptr);

    // Lists file's attributes; a file that does not exist leaves the pane empty.
    // Ends with loadFinish either way.
    void Load(const QString& file) override;

protected Q_SLOTS:
    void onItemActivated(QTreeWidgetItem* item, int column);
};
