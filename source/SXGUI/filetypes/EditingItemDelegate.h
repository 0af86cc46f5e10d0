// The row editor of the renaming trees: writes the edited text into the model as
// Qt's delegate does, then emits `editingFinished` for that index. An edit the user
// abandons (Escape, focus lost without commit) writes nothing and emits nothing.
// UI thread.
#pragma once

#include <QStyledItemDelegate>

class CEditingItemDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit CEditingItemDelegate(QObject* parent = nullptr);

    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;

signals:
    void editingFinished(const QModelIndex& index) const;
};
