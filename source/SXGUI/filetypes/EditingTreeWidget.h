// A tree that tells its owner when an in-place edit of a row has been committed:
// the library list and both bookmark dialogs rename their rows this way. It never
// emits `editingFinished` itself; its owner forwards the signal of the row editor
// (`CEditingItemDelegate`) through `ForwardEditingFinished`. UI thread.
#pragma once

#include <QTreeWidget>

class CEditingItemDelegate;

class CEditingTreeWidget : public QTreeWidget {
    Q_OBJECT

public:
    explicit CEditingTreeWidget(QWidget* parent = nullptr);

    // Connects the delegate's `editingFinished` to this tree's, with the row of
    // the edited index and its column. The delegate must edit this tree's model.
    void ForwardEditingFinished(CEditingItemDelegate* delegate);

signals:
    void editingFinished(QTreeWidgetItem* pItem, int nCol);
};
