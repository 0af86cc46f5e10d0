// The text viewer's vertical scroll bar: a plain scroll bar that also draws a short
// coloured bar across its groove for each marked line, scaled from `total` lines to
// the bar's height less `margin` at both ends. Marks come in groups, each with its
// own colour, drawn in ascending group number (group 1, the find hits, over group
// 0, the pattern hits). The owner writes the members directly and asks for a
// repaint; adding marks repaints nothing by itself. Main thread.
#pragma once

#include <QColor>
#include <QList>
#include <QMap>
#include <QScrollBar>

class CMarkedScrollBar : public QScrollBar {
    Q_OBJECT

public:
    explicit CMarkedScrollBar(QWidget* parent = nullptr);

    // The y of a mark for line within a bar of height pixels.
    int MarkTop(int line, int height) const;

    int total = 100;
    int margin = 0;
    QMap<int, QColor> groupColors;
    QMap<int, QList<int>> groupMarks;

protected:
    void paintEvent(QPaintEvent* event) override;
};
