// The waiting spinner (see WaitingSpinnerWidget.h).
#include "preview/WaitingSpinnerWidget.h"

#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cmath>

CWaitingSpinnerWidget::CWaitingSpinnerWidget(QWidget* parent, bool centerOnParent,
                                             bool disableParentWhenSpinning)
    : QWidget(parent),
      m_bCenterOnParent(centerOnParent),
      m_bDisableParentWhenSpinning(disableParentWhenSpinning) {
    // The timer must exist before UpdateTimer sets its interval.
    m_pTimer = new QTimer(this);
    connect(m_pTimer, &QTimer::timeout, this, &CWaitingSpinnerWidget::rotate);
    UpdateSize();
    UpdateTimer();
    hide();
}

CWaitingSpinnerWidget::~CWaitingSpinnerWidget() {
    stop();
}

void CWaitingSpinnerWidget::ApplyDefaultStyle(bool dark) {
    m_nNumberOfLines = 12;
    // The line count may have shrunk, so the counter restarts to stay below it. The sizes are set
    // before UpdateSize, and the line count and speed before UpdateTimer, since those two derive
    // their results from them.
    m_nCurrentCounter = 0;
    m_dRoundness = 70.0;
    m_dMinimumTrailOpacity = 15.0;
    m_dTrailFadePercentage = 70.0;
    m_nLineLength = 10;
    m_nLineWidth = 5;
    m_nInnerRadius = 10;
    UpdateSize();
    m_dRevolutionsPerSecond = 1.0;
    UpdateTimer();
    m_color = dark ? QColor(Qt::white) : QColor(81, 4, 71);
    m_textColor = m_color;
    update();
}

void CWaitingSpinnerWidget::SetText(const QString& text) {
    m_qstrText = text;
    UpdateSize();
}

void CWaitingSpinnerWidget::start() {
    // Placed before it is shown, so it does not appear at an old position first.
    UpdatePosition();
    m_bSpinning = true;
    show();
    if (parentWidget() != nullptr && m_bDisableParentWhenSpinning) {
        parentWidget()->setEnabled(false);
    }
    // A second start() while spinning leaves the counter alone, so the ring does not jump back.
    if (!m_pTimer->isActive()) {
        m_pTimer->start();
        m_nCurrentCounter = 0;
    }
}

void CWaitingSpinnerWidget::stop() {
    m_bSpinning = false;
    hide();
    if (parentWidget() != nullptr && m_bDisableParentWhenSpinning) {
        parentWidget()->setEnabled(true);
    }
    if (m_pTimer->isActive()) {
        m_pTimer->stop();
        m_nCurrentCounter = 0;
    }
}

void CWaitingSpinnerWidget::rotate() {
    ++m_nCurrentCounter;
    if (m_nCurrentCounter >= m_nNumberOfLines) {
        m_nCurrentCounter = 0;
    }
    update();
}

// The ring's square is twice the outer radius: (10 + 10) * 2 = 40. With text 100 pixels wide and a
// font height of 16, the widget becomes 120 wide (1.2 times the text) and 40 + 10 + 16 = 66 high.
void CWaitingSpinnerWidget::UpdateSize() {
    const int side = (m_nInnerRadius + m_nLineLength) * 2;
    m_ringSize = QSize(side, side);
    if (m_qstrText.isEmpty()) {
        setFixedSize(side, side);
        return;
    }
    const QFontMetrics metrics(font());
    const int width = std::max(side, static_cast<int>(1.2 * metrics.horizontalAdvance(m_qstrText)));
    setFixedSize(width, side + side / 4 + metrics.height());
}

// One tick moves the bright line by one place, so a turn takes as many ticks as there are lines:
// 12 lines at 1 turn a second give 83 ms. Both factors must be above zero.
void CWaitingSpinnerWidget::UpdateTimer() {
    m_pTimer->setInterval(static_cast<int>(1000 / (m_nNumberOfLines * m_dRevolutionsPerSecond)));
}

void CWaitingSpinnerWidget::UpdatePosition() {
    if (parentWidget() == nullptr || !m_bCenterOnParent) {
        return;
    }
    move(parentWidget()->width() / 2 - width() / 2, parentWidget()->height() / 2 - height() / 2);
}

QColor CWaitingSpinnerWidget::CurrentLineColor(int line) const {
    int distance = m_nCurrentCounter - line;
    if (distance < 0) {
        distance += m_nNumberOfLines;
    }
    QColor color = m_color;
    if (distance == 0) {
        return color;
    }
    // With 12 lines and a 70 percent trail the threshold is ceil(7.7) = 8; lines further back get
    // the minimum opacity.
    const int threshold =
        static_cast<int>(std::ceil((m_nNumberOfLines - 1) * m_dTrailFadePercentage / 100.0));
    const double minAlpha = m_dMinimumTrailOpacity / 100.0;
    if (distance > threshold) {
        color.setAlphaF(minAlpha);
        return color;
    }
    // Dividing by threshold + 1 keeps the last fading line above the minimum: from 1.0 to 0.15
    // over 9 steps, distance 8 still has about 0.24.
    const double step = (color.alphaF() - minAlpha) / (threshold + 1);
    color.setAlphaF(std::clamp(color.alphaF() - step * distance, 0.0, 1.0));
    return color;
}

void CWaitingSpinnerWidget::paintEvent(QPaintEvent*) {
    // Repeated at each paint, so a spinning widget follows a parent that was resized.
    UpdatePosition();
    QPainter painter(this);
    painter.fillRect(rect(), Qt::transparent);
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (m_nCurrentCounter >= m_nNumberOfLines) {
        m_nCurrentCounter = 0;
    }
    painter.setPen(Qt::NoPen);
    const int offset = m_nInnerRadius + m_nLineLength;
    for (int i = 0; i < m_nNumberOfLines; ++i) {
        // Saved and restored for each line, as the moves and rotations would otherwise add up.
        painter.save();
        painter.translate(offset, offset);
        // Centres the ring when text has widened the widget: width 120 and ring 40 shift it by 40.
        painter.translate((width() - m_ringSize.width()) / 2, 0);
        painter.rotate(i * 360.0 / m_nNumberOfLines);
        painter.translate(m_nInnerRadius, 0);
        painter.setBrush(CurrentLineColor(i));
        painter.drawRoundedRect(QRect(0, -(m_nLineWidth / 2), m_nLineLength, m_nLineWidth),
                                m_dRoundness, m_dRoundness, Qt::RelativeSize);
        painter.restore();
    }
    if (!m_qstrText.isEmpty()) {
        painter.setPen(m_textColor);
        // The strip below the ring is a quarter of the ring's side taller than the text; aligning
        // to the bottom leaves that as the gap.
        painter.drawText(QRect(0, m_ringSize.height(), width(), height() - m_ringSize.height()),
                         Qt::AlignBottom | Qt::AlignHCenter, m_qstrText);
    }
}
