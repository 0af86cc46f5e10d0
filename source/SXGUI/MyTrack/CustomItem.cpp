// A quick-history row's time and delete button; see the header. User-interface thread.
#include "MyTrack/CustomItem.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>

#include "filetypes/ListTexts.h"

namespace {

// The row that last received an enter event.
QPointer<CCustomItem>& HoveredRow() {
    // QPointer turns null when the row is deleted, so a row removed while hovered leaves no
    // dangling pointer.
    static QPointer<CCustomItem> row;
    return row;
}

}  // namespace

CCustomItem::CCustomItem(int id, qint64 time, TimePeriod group, QWidget* parent)
    : QWidget(parent),
      m_id(id),
      m_time(time),
      m_timeLabel(new QLabel(this)),
      m_deleteButton(new QToolButton(this)) {
    // Without tracking, move events come only while a mouse button is pressed, and mouseMoveEvent
    // could not release the old row.
    setMouseTracking(true);
    m_deleteButton->setIcon(QIcon(QStringLiteral(":/ICO/Resources/recycle.png")));
    m_deleteButton->setToolTip(ListText(1451));
    m_deleteButton->setAutoRaise(true);
    m_deleteButton->hide();
    connect(m_deleteButton, &QToolButton::clicked, this, [this] { emit delHistory(m_id); });
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 16, 0);
    layout->addItem(new QSpacerItem(10, 10, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addWidget(m_timeLabel);
    layout->addWidget(m_deleteButton);
    UpdateTimeText(group);
}

bool CCustomItem::IsButtonShown() const {
    // Asks for the button's own hidden flag; isVisible would also be false while the window is not
    // shown.
    return !m_deleteButton->isHidden();
}

void CCustomItem::UpdateTimeText(TimePeriod group) {
    const bool recent = group == TP_TODAY || group == TP_YESTERDAY;
    m_timeLabel->setText(FormatLocalTime(m_time, recent ? "%H:%M" : "%Y/%m/%d %H:%M"));
}

void CCustomItem::ShowButton(bool show) {
    m_timeLabel->setVisible(!show);
    m_deleteButton->setVisible(show);
}

// Checks the real cursor position, so it also covers a row that got no leave event. The pointer is
// kept, and hiding the button twice does no harm.
void CCustomItem::ReleaseHovered() {
    CCustomItem* row = HoveredRow();
    if (row != nullptr && !row->rect().contains(row->mapFromGlobal(QCursor::pos()))) {
        row->ShowButton(false);
    }
}

void CCustomItem::mouseMoveEvent(QMouseEvent* event) {
    ReleaseHovered();
    QWidget::mouseMoveEvent(event);
}

void CCustomItem::enterEvent(QEvent* event) {
    // Must run before HoveredRow is overwritten, or the previous row would be forgotten with its
    // button still showing.
    ReleaseHovered();
    ShowButton(true);
    HoveredRow() = this;
    QWidget::enterEvent(event);
}

void CCustomItem::leaveEvent(QEvent* event) {
    ShowButton(false);
    QWidget::leaveEvent(event);
}
