// A combo box whose list rows carry check boxes, so that several rows can be
// checked in one visit of the list; its read-only text shows the filter values of
// the checked rows, each distinct part once, joined by the separator (";"), or the
// default text when nothing is checked. The main window's file-type filter: row 0
// is the all row (filter value "*"), the rows after it are type groups (their
// extension lists), the last row is the action row (see CustomComboItem.h).
//
// Click rules in the list (the all row is never left unchecked alone, and checking
// every ordinary row turns into the all row): a click toggles the row; checking the
// all row unchecks the others; checking another row unchecks the all row; when
// every ordinary row is checked, or none is, the all row alone is checked. A click
// on the action row checks the all row alone and emits msgItemClick. The popup
// stays open while the pointer is inside it and closes 680 ms after it leaves.
// The check states live only in the rows. User-interface thread.
#pragma once

#include <QComboBox>
#include <QStringList>

#include "filetypes/PopupCloser.h"

class QStandardItem;
class QgsCheckableItemModel;

class QCheckableComboBox : public QComboBox {
    Q_OBJECT
    Q_PROPERTY(QString separator READ separator WRITE setSeparator)
    Q_PROPERTY(QString defaultText READ defaultText WRITE setDefaultText)
    Q_PROPERTY(QStringList checkedItems READ checkedItems WRITE setCheckedItems)
public:
    explicit QCheckableComboBox(QWidget* parent = nullptr);

    // The filter values of the checked rows in row order (an all row gives its text).
    QStringList checkedItems() const;
    Qt::CheckState itemCheckState(int index) const;
    void setItemCheckState(int index, Qt::CheckState state);
    QString separator() const { return m_qstrSeparator; }
    void setSeparator(const QString& separator);
    QString defaultText() const { return m_qstrDefaultText; }
    void setDefaultText(const QString& text);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void hidePopup() override;

Q_SIGNALS:
    void msgItemClick(QStandardItem* item);
    void checkedItemsChanged(const QStringList& items);

public Q_SLOTS:
    // Checks exactly the rows whose texts are given; nothing when that set is checked.
    void setCheckedItems(const QStringList& items);

protected Q_SLOTS:
    void selectAllOptions();
    void deselectAllOptions();
    void insertModelRow(const QModelIndex& parent, int first, int last);
    void removeModelRow(const QModelIndex& parent, int first, int last);
    void dateChangeModel(const QModelIndex& topLeft, const QModelIndex& bottomRight);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refreshDisplayText();
    void refreshCheckedItems();
    void SetAllRows(Qt::CheckState state);
    void UncheckRowsFrom(int first);
    bool OnViewportRelease(QMouseEvent* event);
    void ApplyClickRules(int row);

    QgsCheckableItemModel* m_pModel;
    QString m_qstrSeparator = QStringLiteral(";");
    QString m_qstrDefaultText;
    // The next hide request is swallowed once: a click in the list keeps it open.
    bool m_bKeepOpen = false;
    CPopupCloser m_closer;
};
