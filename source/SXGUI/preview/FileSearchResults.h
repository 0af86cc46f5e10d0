// The side pane that lists the hits of the search pattern and one group per find
// of the find bar; its menu copies hits as plain text and clears the find groups.
// Main thread.
#pragma once

#include "preview/FileElementInfo.h"

class CFileSearchResults : public CFileElementInfo {
    Q_OBJECT

public:
    explicit CFileSearchResults(QWidget* parent = nullptr);

    // The plain text Copy puts on the clipboard for item (a group: its rows
    // numbered and tab-separated, one a line).
    QString CopyText(QTreeWidgetItem* item);
    // Removes every group but the first, collapses the rest and asks the viewer to
    // drop its find marks.
    void ClearFindResults();

public Q_SLOTS:
    void onContextMenu(const QPoint& pos) override;
};
