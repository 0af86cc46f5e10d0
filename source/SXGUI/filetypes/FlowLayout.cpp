// The flow layout (see FlowLayout.h).
#include "filetypes/FlowLayout.h"

#include <QApplication>
#include <QWidget>

// Negative gaps are stored as given and resolved afresh at each placement, so they follow a later
// change of style or parent. One margin goes to all four sides, which minimumSize relies on.
FlowLayout::FlowLayout(int margin, int hSpacing, int vSpacing)
    : m_hSpacing(hSpacing), m_vSpacing(vSpacing) {
    setContentsMargins(margin, margin, margin, margin);
}

FlowLayout::~FlowLayout() {
    // takeAt gives null once the list is empty, which ends the loop.
    while (QLayoutItem* item = takeAt(0)) {
        delete item;
    }
}

void FlowLayout::addItem(QLayoutItem* item) {
    m_items.append(item);
}

Qt::Orientations FlowLayout::expandingDirections() const {
    return {};
}

QSize FlowLayout::minimumSize() const {
    // Width and height grow separately: items of 40x20 and 60x10 give 60x20, and a margin of 5
    // makes that 70x30.
    QSize size(-1, -1);
    for (const QLayoutItem* item : m_items) {
        size = size.expandedTo(item->minimumSize());
    }
    const int m = contentsMargins().left();
    return size + QSize(2 * m, 2 * m);
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    placeItems(rect, false);
}

QLayoutItem* FlowLayout::itemAt(int index) const {
    return index >= 0 && index < m_items.size() ? m_items[index] : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
    // The item leaves the list here, so the destructor no longer deletes it and the caller owns
    // it.
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

int FlowLayout::count() const {
    return m_items.size();
}

bool FlowLayout::hasHeightForWidth() const {
    return true;
}

int FlowLayout::heightForWidth(int width) const {
    // placeItems never uses the rectangle's bottom edge, so a height of 0 is enough for measuring.
    return placeItems(QRect(0, 0, width, 0), true);
}

QSize FlowLayout::sizeHint() const {
    return minimumSize();
}

int FlowLayout::horizontalGap() const {
    return m_hSpacing >= 0 ? m_hSpacing : parentSpacing(QStyle::PM_LayoutHorizontalSpacing);
}

int FlowLayout::verticalGap() const {
    return m_vSpacing >= 0 ? m_vSpacing : parentSpacing(QStyle::PM_LayoutVerticalSpacing);
}

int FlowLayout::parentSpacing(QStyle::PixelMetric pm) const {
    QObject* owner = parent();
    // Without a parent the result is -1, which makes placeItems ask the style for a push-button
    // spacing.
    if (owner == nullptr) {
        return -1;
    }
    if (owner->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(owner);
        return widget->style()->pixelMetric(pm, nullptr, widget);
    }
    return static_cast<QLayout*>(owner)->spacing();
}

int FlowLayout::placeItems(const QRect& rect, bool measureOnly) const {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    getContentsMargins(&left, &top, &right, &bottom);
    const QRect area = rect.adjusted(left, top, -right, -bottom);
    int x = area.x();
    int y = area.y();
    int lineHeight = 0;
    for (QLayoutItem* item : m_items) {
        // Items without a widget take the application's style for the fallback gaps.
        const QStyle* style =
            item->widget() != nullptr ? item->widget()->style() : QApplication::style();
        int hGap = horizontalGap();
        if (hGap == -1) {
            hGap = style->layoutSpacing(QSizePolicy::PushButton, QSizePolicy::PushButton,
                                        Qt::Horizontal);
        }
        int vGap = verticalGap();
        if (vGap == -1) {
            vGap = style->layoutSpacing(QSizePolicy::PushButton, QSizePolicy::PushButton,
                                        Qt::Vertical);
        }
        const QSize hint = item->sizeHint();
        int nextX = x + hint.width() + hGap;
        // nextX - hGap is the column just past the item. In an area of columns 0 to 99 with a gap
        // of 6, items 40 wide start at 0 and 46; a third would reach 132, so it wraps. While
        // lineHeight is 0, nothing with a height stands on the line and no wrap happens.
        if (nextX - hGap > area.right() && lineHeight > 0) {
            x = area.x();
            y = y + lineHeight + vGap;
            nextX = x + hint.width() + hGap;
            lineHeight = 0;
        }
        if (!measureOnly) {
            item->setGeometry(QRect(QPoint(x, y), hint));
        }
        x = nextX;
        lineHeight = qMax(lineHeight, hint.height());
    }
    return y + lineHeight - rect.y() + bottom;
}
