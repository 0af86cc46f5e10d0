// A quick-history date header's clear button; see the header. User-interface thread.
#include "MyTrack/CustomTopItem.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include "filetypes/ListTexts.h"

// Shows a clear button only while the pointer is over the header and the group has records. Enter
// and leave events switch it, SetEmpty supplies the state that enterEvent consults, and a click
// emits delHistories with the header's period.
CCustomTopItem::CCustomTopItem(TimePeriod period, QWidget* parent)
    : QWidget(parent), m_period(period), m_clearButton(new QToolButton(this)) {
    m_clearButton->setIcon(QIcon(QStringLiteral(":/ICO/Resources/clear.png")));
    m_clearButton->setToolTip(ListText(1450));
    m_clearButton->setAutoRaise(true);
    m_clearButton->hide();
    connect(m_clearButton, &QToolButton::clicked, this, [this] { emit delHistories(m_period); });
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 16, 0);
    // The empty label takes all spare width and keeps the button at the right edge.
    layout->addWidget(new QLabel(this), 1);
    layout->addWidget(m_clearButton);
}

// Becoming non-empty does not show the button; that waits for the next enter event.
void CCustomTopItem::SetEmpty(bool empty) {
    m_isEmpty = empty;
    if (empty) {
        m_clearButton->hide();
    }
}

bool CCustomTopItem::IsButtonShown() const {
    return !m_clearButton->isHidden();
}

void CCustomTopItem::enterEvent(QEvent* event) {
    m_clearButton->setVisible(!m_isEmpty);
    QWidget::enterEvent(event);
}

void CCustomTopItem::leaveEvent(QEvent* event) {
    m_clearButton->hide();
    QWidget::leaveEvent(event);
}
