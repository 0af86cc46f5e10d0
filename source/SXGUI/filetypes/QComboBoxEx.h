// A plain combo box (the main window's search and filter boxes) whose list may
// hold action rows (see CustomComboItem.h): a left click on one emits msgItemClick
// instead of choosing it, and the list stays open. The popup closes 680 ms after
// the pointer leaves the list unless it comes back first. User-interface thread.
#pragma once

#include <QComboBox>

#include "filetypes/PopupCloser.h"

class QStandardItem;

class QComboBoxEx : public QComboBox {
    Q_OBJECT
public:
    explicit QComboBoxEx(QWidget* parent = nullptr);

    bool eventFilter(QObject* watched, QEvent* event) override;

Q_SIGNALS:
    void msgItemClick(QStandardItem* item);

private:
    bool OnViewportRelease(QMouseEvent* event);

    CPopupCloser m_closer;
};
