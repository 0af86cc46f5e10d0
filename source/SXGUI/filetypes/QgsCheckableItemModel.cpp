// The checkable row model (see QgsCheckableItemModel.h).
#include "filetypes/QgsCheckableItemModel.h"

#include "filetypes/CustomComboItem.h"

// Layers the check-box rules over the standard one-column item storage: flags offers the box, data
// decides whether a row answers a state, and setData announces writes.
QgsCheckableItemModel::QgsCheckableItemModel(QObject* parent) : QStandardItemModel(0, 1, parent) {}

Qt::ItemFlags QgsCheckableItemModel::flags(const QModelIndex& index) const {
    return QStandardItemModel::flags(index) | Qt::ItemIsUserCheckable;
}

QVariant QgsCheckableItemModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::CheckStateRole || !index.isValid()) {
        return QStandardItemModel::data(index, role);
    }
    if (QStandardItemModel::data(index, kComboActionRole).isValid() ||
        QStandardItemModel::data(index, Qt::AccessibleDescriptionRole).toString() ==
            QLatin1String("separator")) {
        return QVariant();
    }
    const QVariant value = QStandardItemModel::data(index, role);
    // Without this default an unset row would give an invalid variant, for which the standard
    // delegate draws no box.
    return value.isValid() ? value : QVariant(Qt::Unchecked);
}

bool QgsCheckableItemModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    const bool stored = QStandardItemModel::setData(index, value, role);
    if (stored && role == Qt::CheckStateRole) {
        emit itemCheckStateChanged(index);
    }
    // Sent even when nothing was stored; a slot that calls setData unconditionally from here would
    // recurse.
    emit dataChanged(index, index);
    return stored;
}
