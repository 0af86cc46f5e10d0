// The checkable combo box (see QCheckableComboBox.h).
#include "filetypes/QCheckableComboBox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QStandardItem>
#include <algorithm>

#include "filetypes/CustomComboItem.h"
#include "filetypes/QgsCheckBoxDelegate.h"
#include "filetypes/QgsCheckableItemModel.h"

namespace {

// A row with one of these filters is reported by checkedItems under its display text, since the
// bare wildcard says little to a reader.
bool IsAllRowFilter(const QString& value) {
    return value == QLatin1String("*") || value == QLatin1String("*.*");
}

// The application palette with the button colour as the field's base, so the
// read-only field reads as part of the button.
QPalette ButtonBasePalette() {
    QPalette palette = QApplication::palette();
    for (int group = 0; group < QPalette::NColorGroups; ++group) {
        const auto colorGroup = static_cast<QPalette::ColorGroup>(group);
        palette.setBrush(colorGroup, QPalette::Base, palette.brush(colorGroup, QPalette::Button));
    }
    return palette;
}

}  // namespace

QCheckableComboBox::QCheckableComboBox(QWidget* parent)
    : QComboBox(parent), m_pModel(new QgsCheckableItemModel(this)), m_closer(this, [this] {
          // The flag must go first: while it is set, hidePopup swallows the request and the
          // delayed close would do nothing.
          m_bKeepOpen = false;
          hidePopup();
      }) {
    setModel(m_pModel);
    setItemDelegate(new QgsCheckBoxDelegate(this));
    auto* edit = new QLineEdit(this);
    edit->setReadOnly(true);
    edit->setPalette(ButtonBasePalette());
    setLineEdit(edit);
    edit->installEventFilter(this);
    view()->viewport()->installEventFilter(this);
    // The three model signals keep the field's text in step with the rows, whoever changes them,
    // so code that sets a check state need not refresh the text itself.
    connect(m_pModel, &QAbstractItemModel::rowsInserted, this, &QCheckableComboBox::insertModelRow);
    connect(m_pModel, &QAbstractItemModel::rowsRemoved, this, &QCheckableComboBox::removeModelRow);
    connect(m_pModel, &QAbstractItemModel::dataChanged, this, &QCheckableComboBox::dateChangeModel);
}

QStringList QCheckableComboBox::checkedItems() const {
    QStringList items;
    if (model() == nullptr) {
        return items;
    }
    const QModelIndex start = model()->index(0, modelColumn(), rootModelIndex());
    // The search starts at row 0 with no limit on hits (-1), so the results come in row order.
    const QModelIndexList hits =
        model()->match(start, Qt::CheckStateRole, Qt::Checked, -1, Qt::MatchExactly);
    for (const QModelIndex& hit : hits) {
        const QString value = hit.data(kComboFilterRole).toString();
        items << (IsAllRowFilter(value) ? hit.data(Qt::DisplayRole).toString() : value);
    }
    return items;
}

Qt::CheckState QCheckableComboBox::itemCheckState(int index) const {
    // A row without a check state gives an invalid value, which converts to 0 and so reads as
    // unchecked.
    return static_cast<Qt::CheckState>(itemData(index, Qt::CheckStateRole).toInt());
}

void QCheckableComboBox::setItemCheckState(int index, Qt::CheckState state) {
    setItemData(index, state, Qt::CheckStateRole);
}

void QCheckableComboBox::setSeparator(const QString& separator) {
    if (separator == m_qstrSeparator) {
        return;
    }
    m_qstrSeparator = separator;
    refreshDisplayText();
}

void QCheckableComboBox::setDefaultText(const QString& text) {
    if (text == m_qstrDefaultText) {
        return;
    }
    m_qstrDefaultText = text;
    refreshDisplayText();
}

void QCheckableComboBox::refreshDisplayText() {
    const QStringList items = checkedItems();
    if (items.isEmpty()) {
        setEditText(m_qstrDefaultText);
        return;
    }
    QStringList parts;
    for (const QString& item : items) {
        // One row's filter may hold several parts. With ";" as separator, rows "*.doc;*.docx" and
        // "*.docx;*.xls" show as "*.doc;*.docx;*.xls".
        parts << item.split(m_qstrSeparator, Qt::KeepEmptyParts, Qt::CaseSensitive);
    }
    // Each distinct part once, in the order the rows give them.
    parts.removeDuplicates();
    setEditText(parts.join(m_qstrSeparator));
}

void QCheckableComboBox::refreshCheckedItems() {
    const QStringList items = checkedItems();
    refreshDisplayText();
    emit checkedItemsChanged(items);
}

void QCheckableComboBox::SetAllRows(Qt::CheckState state) {
    {
        // Blocking the box's signals spares listeners a notice per row. The block ends with this
        // scope, so that refreshCheckedItems can emit a single checkedItemsChanged for the whole
        // change.
        const QSignalBlocker blocker(this);
        for (int row = 0; row < count(); ++row) {
            setItemCheckState(row, state);
        }
    }
    refreshCheckedItems();
}

void QCheckableComboBox::selectAllOptions() {
    SetAllRows(Qt::Checked);
}

void QCheckableComboBox::deselectAllOptions() {
    SetAllRows(Qt::Unchecked);
}

void QCheckableComboBox::setCheckedItems(const QStringList& items) {
    QStringList wanted = items;
    QStringList current = checkedItems();
    // Both copies are sorted so that the same set in another order counts as no change and emits
    // nothing.
    wanted.sort(Qt::CaseSensitive);
    current.sort(Qt::CaseSensitive);
    if (wanted == current) {
        return;
    }
    // Clearing already emits checkedItemsChanged once; the refresh at the end emits it again with
    // the final set. Texts that match no row are skipped.
    deselectAllOptions();
    for (const QString& item : items) {
        const int row = findData(item, Qt::DisplayRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (row >= 0) {
            setItemCheckState(row, Qt::Checked);
        }
    }
    refreshCheckedItems();
}

void QCheckableComboBox::insertModelRow(const QModelIndex&, int, int) {
    refreshDisplayText();
}

void QCheckableComboBox::removeModelRow(const QModelIndex&, int, int) {
    refreshDisplayText();
}

void QCheckableComboBox::dateChangeModel(const QModelIndex&, const QModelIndex&) {
    refreshDisplayText();
}

void QCheckableComboBox::resizeEvent(QResizeEvent* event) {
    QComboBox::resizeEvent(event);
    refreshDisplayText();
}

void QCheckableComboBox::hidePopup() {
    // A set flag swallows exactly one close request and is then cleared, so the next request does
    // hide the popup. Mouse handling sets it to keep the list open while several rows are ticked.
    if (!m_bKeepOpen) {
        QComboBox::hidePopup();
    }
    m_bKeepOpen = false;
}

void QCheckableComboBox::UncheckRowsFrom(int first) {
    for (int row = first; row < count(); ++row) {
        setItemCheckState(row, Qt::Unchecked);
    }
}

// The all row is never left unchecked alone, and every ordinary row checked is the
// all row. Runs with the box's own signals blocked; the model's still refresh the text.
void QCheckableComboBox::ApplyClickRules(int row) {
    const QSignalBlocker blocker(this);
    const bool checked = itemCheckState(row) == Qt::Checked;
    // Row 0 is the all row. Checking it clears the others, and checking another row clears it, so
    // the two kinds are not left checked together.
    if (row == 0 && checked) {
        UncheckRowsFrom(1);
    } else if (row != 0 && checked) {
        setItemCheckState(0, Qt::Unchecked);
    }
    const QStringList items = checkedItems();
    // Two rows of the count are not ordinary ones. With 7 rows, 5 checked items mean that every
    // ordinary row is checked, and the choice collapses into the all row.
    if (count() - 2 == items.size()) {
        UncheckRowsFrom(1);
        setItemCheckState(0, Qt::Checked);
    }
    // items was read before the collapse above. It is empty when the click unchecked the last
    // checked row, the all row included, and the all row is then checked again.
    if (items.isEmpty()) {
        setItemCheckState(0, Qt::Checked);
    }
}

// A release in the list; always consumed.
bool QCheckableComboBox::OnViewportRelease(QMouseEvent* event) {
    // Set before any early return, so that a click on a separator, on empty space or with the
    // right button leaves the popup open too.
    m_bKeepOpen = true;
    if (event->button() == Qt::RightButton) {
        return true;
    }
    const QModelIndex index = view()->indexAt(event->localPos().toPoint());
    // The index is invalid below the last row. Qt's combo box marks its separators through the
    // accessible description, so they are recognised by that text.
    if (!index.isValid() || index.model() == nullptr ||
        index.data(Qt::AccessibleDescriptionRole).toString() == QLatin1String("separator")) {
        return true;
    }
    QStandardItem* item = m_pModel->itemFromIndex(index);
    // An action row is never ticked. It resets the choice to the all row and hands its item to the
    // listeners; row 0 must be checked after the clearing, which would otherwise undo it.
    if (index.data(kComboActionRole).isValid()) {
        deselectAllOptions();
        setItemData(0, Qt::Checked, Qt::CheckStateRole);
        emit msgItemClick(item);
        return true;
    }
    const bool wasChecked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    // The new state must be in the model before ApplyClickRules runs, because the rules read it
    // back from the row.
    m_pModel->setData(index, wasChecked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    ApplyClickRules(index.row());
    return true;
}

bool QCheckableComboBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lineEdit()) {
        // The field is read-only, so a left press on it opens the list as the button does. The
        // flag is set first so that the first close request after opening is swallowed.
        if (event->type() == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            m_bKeepOpen = true;
            showPopup();
        }
        return QObject::eventFilter(watched, event);
    }
    if (watched != view()->viewport()) {
        return QObject::eventFilter(watched, event);
    }
    // The closer sees each viewport event before the mouse handling and consumes only a leave; an
    // enter cancels the pending close and carries on below.
    if (m_closer.FollowPointer(event)) {
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        return OnViewportRelease(static_cast<QMouseEvent*>(event));
    }
    // A press only protects the popup from the next close request; the row is toggled on release.
    if (event->type() == QEvent::MouseButtonPress) {
        m_bKeepOpen = true;
    }
    return QObject::eventFilter(watched, event);
}
