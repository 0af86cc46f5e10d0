// The combo box with action rows (see QComboBoxEx.h).
#include "filetypes/QComboBoxEx.h"

#include <QAbstractItemView>
#include <QMouseEvent>
#include <QStandardItemModel>

#include "filetypes/CustomComboItem.h"

QComboBoxEx::QComboBoxEx(QWidget* parent)
    : QComboBox(parent), m_closer(this, [this] { hidePopup(); }) {
    view()->viewport()->installEventFilter(this);
}

// A left release on an action row is taken; any other goes on and chooses as usual.
bool QComboBoxEx::OnViewportRelease(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return false;
    }
    const QModelIndex index = view()->indexAt(event->localPos().toPoint());
    auto* model = qobject_cast<QStandardItemModel*>(this->model());
    if (!index.isValid() || model == nullptr) {
        return false;
    }
    QStandardItem* item = model->itemFromIndex(index);
    if (item == nullptr || !item->data(kComboActionRole).isValid()) {
        return false;
    }
    emit msgItemClick(item);
    return true;
}

bool QComboBoxEx::eventFilter(QObject* watched, QEvent* event) {
    if (watched != view()->viewport()) {
        return false;
    }
    if (m_closer.FollowPointer(event)) {
        return true;
    }
    return event->type() == QEvent::MouseButtonRelease &&
           OnViewportRelease(static_cast<QMouseEvent*>(event));
}
