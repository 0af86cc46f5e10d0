// The marked scroll bar; see the header.
#include "preview/MarkedScrollBar.h"

#include <QPainter>

namespace {
// A mark is this many pixels high and leaves this many free on each side.
constexpr int kMarkHeight = 3;
constexpr int kMarkInset = 3;
}  // namespace

CMarkedScrollBar::CMarkedScrollBar(QWidget* parent) : QScrollBar(Qt::Vertical, parent) {}

int CMarkedScrollBar::MarkTop(int line, int height) const {
    const int lines = total > 0 ? total : 1;
    return margin + static_cast<int>((height - 2.0 * margin) * (double(line) / lines));
}

void CMarkedScrollBar::paintEvent(QPaintEvent* event) {
    QScrollBar::paintEvent(event);
    // A copy, so an owner that changes the marks meanwhile cannot disturb the walk.
    const QMap<int, QList<int>> marks = groupMarks;
    if (marks.isEmpty()) {
        return;
    }
    QPainter painter(this);
    for (auto group = marks.cbegin(); group != marks.cend(); ++group) {
        const QColor color = groupColors.value(group.key());
        if (!color.isValid()) {
            continue;  // a group nobody gave a colour draws nothing
        }
        int lastTop = -1;
        for (const int line : group.value()) {
            const int top = MarkTop(line, height());
            if (top == lastTop) {
                continue;  // the same place again: one fill is enough
            }
            lastTop = top;
            painter.fillRect(kMarkInset, top, width() - 2 * kMarkInset, kMarkHeight, color);
        }
    }
}
