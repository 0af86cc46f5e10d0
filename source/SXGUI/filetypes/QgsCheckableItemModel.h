// The row model of QCheckableComboBox: every row is user-checkable and answers
// Qt::Unchecked when no state was stored, except action rows (a valid
// Qt::UserRole + 1) and separator rows (Qt::AccessibleDescriptionRole
// "separator"), which answer no check state and so show no check box. Every
// setData reports a change of that row, so the box's text follows each one.
// User-interface thread.
#pragma once

#include <QStandardItemModel>

class QgsCheckableItemModel : public QStandardItemModel {
    Q_OBJECT
public:
    explicit QgsCheckableItemModel(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

Q_SIGNALS:
    void itemCheckStateChanged(const QModelIndex& index);
};
